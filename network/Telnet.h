#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Telnet (RFC 854) as a serial device server speaks it for RFC 2217: plain
// functions, bytes in and bytes and events out, with no socket.

namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionComPort = 44;

// The COM port option's commands (RFC 2217); the server answers each with
// its code + 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kServerReply = 100;

constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopSizeOne = 1;
constexpr uint8_t kControlNoFlow = 1;

}  // namespace telnet

using TelnetBytes = std::vector<uint8_t>;

// `data` as Telnet carries it: each 0xFF doubled.
TelnetBytes TelnetEscape(const uint8_t* data, size_t size);
// IAC verb option (verb: WILL, WONT, DO, DONT).
TelnetBytes TelnetNegotiation(uint8_t verb, uint8_t option);
// IAC SB option command payload IAC SE, 0xFF in the payload doubled.
TelnetBytes TelnetSubnegotiation(uint8_t option, uint8_t command, const TelnetBytes& payload);

// What the other side said besides data.
struct TelnetEvent {
    enum class Kind { Negotiation, Subnegotiation, Command };
    Kind kind;
    uint8_t verb = 0;     // Negotiation: WILL/WONT/DO/DONT; Command: the command byte (NOP, AYT, ...)
    uint8_t option = 0;   // Negotiation and Subnegotiation
    TelnetBytes payload;  // Subnegotiation: the bytes after the option, undoubled
    bool operator==(const TelnetEvent& other) const {
        return kind == other.kind && verb == other.verb && option == other.option && payload == other.payload;
    }
};

// The decoder's place between two reads: a command may be cut anywhere.
struct TelnetDecoder {
    enum class State { Data, Iac, Negotiation, SbOption, SbData, SbIac };
    State state = State::Data;
    uint8_t verb = 0;
    TelnetEvent pending{TelnetEvent::Kind::Subnegotiation, 0, 0, {}};
};

// A subnegotiation longer than this is cut: nothing we take part in is long.
constexpr size_t kMaxSubnegotiation = 64;

// Reads `size` received bytes: the data (0xFF undoubled) goes to `data`,
// what else the other side said to `events`, in order.
void DecodeTelnet(TelnetDecoder& decoder, const uint8_t* bytes, size_t size, TelnetBytes& data,
                  std::vector<TelnetEvent>& events);
