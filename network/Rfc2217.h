#pragma once

#include "Telnet.h"

#include <cstdint>
#include <set>

// The client's side of RFC 2217, without a socket: the opening it sends,
// the answers it gives, and what the server's replies mean. The client
// offers and asks for BINARY both ways and offers COM-PORT-OPTION; once the
// server takes the option it sets the line (baud rate, 8 data bits, no
// parity, one stop bit, no flow control) and checks each reply (code + 100)
// against what it asked. Options it does not want it refuses, once, as
// RFC 854 asks.
class Rfc2217Client {
public:
    enum class Outcome {
        Negotiating,
        Ready,           // every option and setting confirmed
        OptionRefused,   // the server refused BINARY or COM-PORT-OPTION
        SettingRefused,  // the server set a value other than the one asked
    };

    explicit Rfc2217Client(uint32_t baud) : m_baud(baud) {}

    // The bytes that open the negotiation.
    TelnetBytes Start();
    // Reads received bytes: the data (0xFF undoubled) goes to `data`; the
    // answers to send go to `reply`.
    void Receive(const uint8_t* bytes, size_t size, TelnetBytes& data, TelnetBytes& reply);
    Outcome outcome() const { return m_outcome; }

    // The bytes that carry `size` bytes of data.
    static TelnetBytes Data(const uint8_t* bytes, size_t size) { return TelnetEscape(bytes, size); }

private:
    void OnNegotiation(uint8_t verb, uint8_t option, TelnetBytes& reply);
    void OnSubnegotiation(const TelnetEvent& event);
    TelnetBytes Settings() const;
    void Fail(Outcome outcome);
    void CheckReady();

    uint32_t m_baud;
    TelnetDecoder m_decoder;
    Outcome m_outcome = Outcome::Negotiating;
    bool m_weBinary = false;    // the server said DO BINARY
    bool m_weComPort = false;   // the server said DO COM-PORT-OPTION
    bool m_theyBinary = false;  // the server said WILL BINARY
    bool m_settingsSent = false;
    std::set<uint8_t> m_confirmed;      // the settings' reply codes that matched
    std::set<uint8_t> m_refusedOurs;    // options we said WONT to
    std::set<uint8_t> m_refusedTheirs;  // options we said DONT to
};
