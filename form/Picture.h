#pragma once

#include <cstdint>
#include <vector>

// A decoded picture: rows from the top, three bytes (red, green, blue) per
// pixel, no padding between rows.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
