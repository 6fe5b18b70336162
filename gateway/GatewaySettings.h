#pragma once

#include "listeners/ListenSettings.h"

#include <cstdint>
#include <map>
#include <string>

struct ListenerKind;

// The gateway's part of lcdwall.ini (read, never written):
//   [Port]
//   Port=COM9            the port the service keeps open (COM9 or 9); the window ignores it
//   Reconnect=yes        a lost port is opened again (the window: for the next client command)
//   [Log]
//   Folder=logs          the log on disk, from the configuration folder when relative
//   [Control], [Videohub], …   each listener's ListenSettings
// [Control] Reconnect= and [Videohub] Reconnect=, where Reconnect= was kept
// before, still count when their listener is enabled.
struct GatewaySettings {
    int port = 0;          // [Port] Port=, 0: none
    std::string portText;  // as given, printable ASCII, cut short; kept when it names no port
    bool badPort = false;  // Port= is given but names no COM number 1–256
    bool reconnect = false;
    std::string logFolder;                            // empty: no log file
    std::map<std::string, ListenSettings> listeners;  // by section; a section without Listen= is not enabled

    // Whether a problem leaves something of the file unused.
    bool HasProblem() const;
};

// The settings of the lcdwall.ini in `configFolder` for the listeners of
// `kinds`; a missing file gives the defaults, without a problem, the log
// file in `logFolder` (empty: none) among them.
GatewaySettings ReadGatewaySettings(const std::string& configFolder, const std::vector<ListenerKind>& kinds,
                                    const std::string& logFolder = {});

// Why a listener's settings are refused, in the language of
// `languageIndex` ("Listen=here is not [HOST:]PORT with a numeric address");
// empty when they are not.
std::string ListenProblemText(const ListenSettings& settings, uint8_t languageIndex);

// The COM number `text` names: "COM9" (any case) or "9", 1–256; 0 for none.
int PortNumberOf(const std::string& text);
