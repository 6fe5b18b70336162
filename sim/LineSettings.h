#pragma once

#include <cstdint>
#include <string>

// The line settings the emulator was given: by the program that drives its
// pseudo-terminal (a serial device server such as ser2net), or by an RFC 2217
// client. 0 for what is not known.
struct LineSettings {
    uint32_t baud = 0;
    int dataBits = 0;
    char parity = '?';  // 'N', 'O', 'E', 'M', 'S'
    int stopBits = 0;
    std::string flow;  // "none", "XON/XOFF", "RTS/CTS", ... ; empty: not known

    bool operator==(const LineSettings& o) const {
        return baud == o.baud && dataBits == o.dataBits && parity == o.parity && stopBits == o.stopBits &&
               flow == o.flow;
    }
    bool operator!=(const LineSettings& o) const { return !(*this == o); }
};

// "9600 baud, 8N1, flow control none"
std::string LineSettingsText(const LineSettings& settings);
// {"event":"line","baud":9600,"data_bits":8,"parity":"N","stop_bits":1,"flow":"none"}
std::string LineSettingsJson(const LineSettings& settings, const std::string& time);
