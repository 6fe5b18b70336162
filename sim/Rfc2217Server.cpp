#include "Rfc2217Server.h"

using namespace telnet;

namespace {

void Append(TelnetBytes& to, const TelnetBytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

char ParityLetter(uint8_t value) {
    switch (value) {
        case 1:
            return 'N';
        case 2:
            return 'O';
        case 3:
            return 'E';
        case 4:
            return 'M';
        case 5:
            return 'S';
        default:
            return '?';
    }
}

const char* FlowName(uint8_t value) {
    switch (value) {
        case 1:
            return "none";
        case 2:
            return "XON/XOFF";
        case 3:
            return "RTS/CTS";
        default:
            return nullptr;  // the other values ask about or set single lines
    }
}

}  // namespace

bool Rfc2217Server::Receive(const uint8_t* bytes, size_t size, TelnetBytes& data, TelnetBytes& reply) {
    std::vector<TelnetEvent> events;
    DecodeTelnet(m_decoder, bytes, size, data, events);
    bool changed = false;
    for (const TelnetEvent& event : events) {
        if (event.kind == TelnetEvent::Kind::Negotiation) {
            OnNegotiation(event.verb, event.option, reply);
        } else if (event.kind == TelnetEvent::Kind::Subnegotiation && event.option == kOptionComPort &&
                   !event.payload.empty()) {
            // OnComPort stands on the left of ||, so it runs even when an earlier event has
            // already changed a setting.
            changed = OnComPort(event.payload, reply) || changed;
        }
    }
    return changed;
}

void Rfc2217Server::OnNegotiation(uint8_t verb, uint8_t option, TelnetBytes& reply) {
    // Each option is answered once, so that two sides never answer each
    // other's answers for ever (RFC 854).
    if (verb == kWill || verb == kWont) {
        // The client's own options: COM-PORT-OPTION and BINARY are welcome.
        const bool take = verb == kWill && (option == kOptionComPort || option == kOptionBinary);
        if (m_agreedTheirs.insert(option).second)
            Append(reply, TelnetNegotiation(take ? kDo : kDont, option));
    } else if (verb == kDo || verb == kDont) {
        const bool take = verb == kDo && option == kOptionBinary;
        if (m_agreedOurs.insert(option).second)
            Append(reply, TelnetNegotiation(take ? kWill : kWont, option));
    }
}

bool Rfc2217Server::OnComPort(const TelnetBytes& payload, TelnetBytes& reply) {
    const uint8_t command = payload[0];
    const TelnetBytes value(payload.begin() + 1, payload.end());
    const LineSettings before = m_settings;
    switch (command) {
        case kSetBaudRate:
            if (value.size() != 4) return false;
            m_settings.baud = static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
                              static_cast<uint32_t>(value[2]) << 8 | value[3];
            break;
        case kSetDataSize:
            if (value.size() != 1) return false;
            if (value[0] >= 5 && value[0] <= 8) m_settings.dataBits = value[0];
            break;
        case kSetParity:
            if (value.size() != 1) return false;
            if (ParityLetter(value[0]) != '?') m_settings.parity = ParityLetter(value[0]);
            break;
        case kSetStopSize:
            if (value.size() != 1) return false;
            if (value[0] == 1 || value[0] == 2) m_settings.stopBits = value[0];
            break;
        case kSetControl:
            if (value.size() != 1) return false;
            if (FlowName(value[0])) m_settings.flow = FlowName(value[0]);
            break;
        default:
            return false;  // signature, break, purge, ...: nothing an emulator keeps
    }
    // The reply carries what the line now has (a value of 0 asks for it).
    Append(reply, TelnetSubnegotiation(kOptionComPort, static_cast<uint8_t>(command + kServerReply), value));
    return m_settings != before;
}
