#pragma once

#include "LineSettings.h"

#include "network/Telnet.h"

#include <set>

// The server's side of RFC 2217 as a serial device server plays it: it
// takes COM-PORT-OPTION and BINARY, refuses other options once, and answers
// each line setting with its code + 100 and the value it now has.
class Rfc2217Server {
public:
    // Reads received bytes: the data (0xFF undoubled) goes to `data`, the
    // answers to send to `reply`. True when the line settings changed.
    bool Receive(const uint8_t* bytes, size_t size, TelnetBytes& data, TelnetBytes& reply);
    const LineSettings& settings() const { return m_settings; }

private:
    void OnNegotiation(uint8_t verb, uint8_t option, TelnetBytes& reply);
    bool OnComPort(const TelnetBytes& payload, TelnetBytes& reply);

    TelnetDecoder m_decoder;
    LineSettings m_settings;
    std::set<uint8_t> m_agreedOurs;    // options we said WILL or WONT to
    std::set<uint8_t> m_agreedTheirs;  // options we said DO or DONT to
};
