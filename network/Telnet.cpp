#include "Telnet.h"

using namespace telnet;

TelnetBytes TelnetEscape(const uint8_t* data, size_t size) {
    TelnetBytes out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(data[i]);
        if (data[i] == kIac) out.push_back(kIac);
    }
    return out;
}

TelnetBytes TelnetNegotiation(uint8_t verb, uint8_t option) {
    return {kIac, verb, option};
}

// The command byte is escaped together with the payload, the framing is not: option 44, command 1
// and payload {0, 255} give 255 250 44 1 0 255 255 255 240.
TelnetBytes TelnetSubnegotiation(uint8_t option, uint8_t command, const TelnetBytes& payload) {
    TelnetBytes out = {kIac, kSb, option};
    const TelnetBytes body = [&] {
        TelnetBytes b = {command};
        b.insert(b.end(), payload.begin(), payload.end());
        return TelnetEscape(b.data(), b.size());
    }();
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

void DecodeTelnet(TelnetDecoder& d, const uint8_t* bytes, size_t size, TelnetBytes& data,
                  std::vector<TelnetEvent>& events) {
    using State = TelnetDecoder::State;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        switch (d.state) {
            case State::Data:
                if (b == kIac) {
                    d.state = State::Iac;
                } else {
                    data.push_back(b);
                }
                break;
            case State::Iac:
                if (b == kIac) {
                    data.push_back(kIac);
                    d.state = State::Data;
                } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
                    d.verb = b;
                    d.state = State::Negotiation;
                } else if (b == kSb) {
                    d.state = State::SbOption;
                } else {
                    // NOP, Data Mark, Go Ahead, AYT, ...; an SE outside a
                    // subnegotiation too. None carries data.
                    events.push_back({TelnetEvent::Kind::Command, b, 0, {}});
                    d.state = State::Data;
                }
                break;
            case State::Negotiation:
                events.push_back({TelnetEvent::Kind::Negotiation, d.verb, b, {}});
                d.state = State::Data;
                break;
            case State::SbOption:
                d.pending = {TelnetEvent::Kind::Subnegotiation, 0, b, {}};
                d.state = State::SbData;
                break;
            case State::SbData:
                if (b == kIac) {
                    d.state = State::SbIac;
                } else if (d.pending.payload.size() < kMaxSubnegotiation) {
                    d.pending.payload.push_back(b);
                }
                break;
            case State::SbIac:
                if (b == kIac) {
                    if (d.pending.payload.size() < kMaxSubnegotiation) d.pending.payload.push_back(kIac);
                    d.state = State::SbData;
                } else {
                    // IAC SE ends it; any other command ends it too (RFC 855
                    // leaves no other), and is then read as itself.
                    events.push_back(d.pending);
                    d.pending.payload.clear();
                    d.state = State::Data;
                    if (b != kSe) {
                        d.state = State::Iac;
                        --i;  // the same byte again, after an IAC
                    }
                }
                break;
        }
    }
}
