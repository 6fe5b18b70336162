#include "Rfc2217.h"

using namespace telnet;

namespace {

TelnetBytes& operator+=(TelnetBytes& to, const TelnetBytes& more) {
    to.insert(to.end(), more.begin(), more.end());
    return to;
}

TelnetBytes BigEndian(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Three places depend on this count: the commands Settings() sends, the reply codes
// OnSubnegotiation() accepts and the confirmations CheckReady() waits for.
constexpr uint8_t kSettingsCount = 5;

}  // namespace

TelnetBytes Rfc2217Client::Start() {
    TelnetBytes out = TelnetNegotiation(kWill, kOptionComPort);
    // Telnet agrees on binary for each direction separately, hence a WILL for our bytes and a DO
    // for the server's.
    out += TelnetNegotiation(kWill, kOptionBinary);
    out += TelnetNegotiation(kDo, kOptionBinary);
    return out;
}

// Only the baud rate varies. OnSubnegotiation() compares the replies with the same values, so a
// change here has to be made there too.
TelnetBytes Rfc2217Client::Settings() const {
    TelnetBytes out = TelnetSubnegotiation(kOptionComPort, kSetBaudRate, BigEndian(m_baud));
    out += TelnetSubnegotiation(kOptionComPort, kSetDataSize, {8});
    out += TelnetSubnegotiation(kOptionComPort, kSetParity, {kParityNone});
    out += TelnetSubnegotiation(kOptionComPort, kSetStopSize, {kStopSizeOne});
    out += TelnetSubnegotiation(kOptionComPort, kSetControl, {kControlNoFlow});
    return out;
}

void Rfc2217Client::Receive(const uint8_t* bytes, size_t size, TelnetBytes& data, TelnetBytes& reply) {
    std::vector<TelnetEvent> events;
    DecodeTelnet(m_decoder, bytes, size, data, events);
    for (const TelnetEvent& event : events) {
        if (event.kind == TelnetEvent::Kind::Negotiation) {
            OnNegotiation(event.verb, event.option, reply);
        } else if (event.kind == TelnetEvent::Kind::Subnegotiation && event.option == kOptionComPort) {
            OnSubnegotiation(event);
        }
        // Other commands (NOP, AYT, ...) and other subnegotiations ask
        // nothing of a client that takes part in no other option.
    }
    // Done after the loop, so that a refusal in the same piece of the stream stops the settings
    // from being sent. The flag keeps a repeated DO from sending them again.
    if (m_weComPort && !m_settingsSent && m_outcome == Outcome::Negotiating) {
        reply += Settings();
        m_settingsSent = true;
    }
    CheckReady();
}

void Rfc2217Client::OnNegotiation(uint8_t verb, uint8_t option, TelnetBytes& reply) {
    const bool wanted = option == kOptionBinary || option == kOptionComPort;
    switch (verb) {
        case kDo:  // the server asks us to use an option
            if (option == kOptionBinary) {
                m_weBinary = true;  // our WILL was sent at the start: no answer
            } else if (option == kOptionComPort) {
                m_weComPort = true;
            } else if (m_refusedOurs.insert(option).second) {
                reply += TelnetNegotiation(kWont, option);
            }
            break;
        case kDont:
            // An option we never took needs no answer (RFC 1143).
            if (wanted) Fail(Outcome::OptionRefused);
            break;
        case kWill:  // the server offers an option of its own
            if (option == kOptionBinary) {
                m_theyBinary = true;  // our DO was sent at the start
            } else if (m_refusedTheirs.insert(option).second) {
                reply += TelnetNegotiation(kDont, option);
            }
            break;
        case kWont:
            if (option == kOptionBinary) Fail(Outcome::OptionRefused);
            break;
        default:
            break;
    }
}

void Rfc2217Client::OnSubnegotiation(const TelnetEvent& event) {
    if (event.payload.empty()) return;
    const uint8_t code = event.payload[0];
    if (code <= kServerReply || code > kServerReply + kSettingsCount) return;  // notifications and the like
    const TelnetBytes value(event.payload.begin() + 1, event.payload.end());
    TelnetBytes asked;
    switch (code - kServerReply) {
        case kSetBaudRate:
            asked = BigEndian(m_baud);
            break;
        case kSetDataSize:
            asked = {8};
            break;
        case kSetParity:
            asked = {kParityNone};
            break;
        case kSetStopSize:
            asked = {kStopSizeOne};
            break;
        case kSetControl:
            asked = {kControlNoFlow};
            break;
        default:
            return;
    }
    if (value == asked) {
        m_confirmed.insert(code);
    } else {
        Fail(Outcome::SettingRefused);
    }
}

void Rfc2217Client::Fail(Outcome outcome) {
    // The first result stands: a later failure changes neither an earlier one nor Ready.
    if (m_outcome == Outcome::Negotiating) m_outcome = outcome;
}

void Rfc2217Client::CheckReady() {
    // The server may answer in any order, so all conditions are tested anew after each piece
    // received.
    if (m_outcome == Outcome::Negotiating && m_weBinary && m_weComPort && m_theyBinary &&
        m_confirmed.size() == kSettingsCount) {
        m_outcome = Outcome::Ready;
    }
}
