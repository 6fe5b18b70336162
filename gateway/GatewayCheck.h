#pragma once

#include "Gateway.h"

#include <string>
#include <vector>

// What a gateway with these folders would do, and every problem of its
// files, without opening the port or listening: the answer to --check.
struct GatewayCheck {
    std::vector<std::string>
        plan;  // "port: COM9 = /dev/ttyUSB0, kept open", "control server: 127.0.0.1:4001"
    std::vector<std::string> problems;  // each in a line of its own; none: the files are good
};

// In the language of `languageIndex` where a line is one the log also has.
GatewayCheck CheckGateway(const GatewayPaths& paths, uint8_t languageIndex);
