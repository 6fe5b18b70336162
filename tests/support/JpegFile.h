#pragma once

#include <array>
#include <cstdint>
#include <string>

// Writes a JPEG of one colour, width × height, with libjpeg.
void WriteJpeg(const std::string& path, int width, int height, std::array<uint8_t, 3> rgb);
