#pragma once

#include <cstdint>
#include <string>

// The log's echo of a routing or scene command: "CMD: ", then each byte as
// two uppercase hex digits and a blank. At most 15 bytes are shown.
std::string CommandEcho(const uint8_t* data, int length);
