#pragma once

#include "i18n/Texts.h"
#include "listeners/Listener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A kind of listener the gateway can run: its section of lcdwall.ini, the
// port it takes when Listen= names none (0: Listen= must), its log lines,
// and how one is made. A new listener is a folder of its own and one row of
// ListenerKinds().
struct ListenerKind {
    const char* section;
    uint16_t defaultPort;
    Text listening;   // "… listening on %1"
    Text notStarted;  // "… not started: %1"
    // `seed` tells one installation from another (the machine's name and
    // the configuration folder).
    std::unique_ptr<Listener> (*make)(ListenerHost& host, const std::string& seed);
};

const std::vector<ListenerKind>& ListenerKinds();
