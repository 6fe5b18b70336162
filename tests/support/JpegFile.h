#pragma once

#include <array>
#include <cstdint>
#include <string>

// Writes a JPEG of one colour, width × height, with libjpeg: baseline, or
// progressive with every component at full resolution (4:4:4).
void WriteJpeg(const std::string& path, int width, int height, std::array<uint8_t, 3> rgb,
               bool progressive = false);

// Rewrites the size that the file's frame header declares, leaving the
// picture data as it is: a small file that claims to be a huge picture.
void PatchJpegSize(const std::string& path, int width, int height);
