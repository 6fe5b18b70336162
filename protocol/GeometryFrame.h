#pragma once

#include <array>
#include <cstdint>

// The LED picture panel's geometry frame: one rectangle (scaler or cut) in
// 11 bytes, FF 0B op, then x, y, width, height, two bytes each.

constexpr uint8_t kOpScaler = 0x33;
constexpr uint8_t kOpCut = 0x34;

// The two bytes of a value: high = v / 256 truncated toward zero, low = the
// remainder, each sent as its low 8 bits (-1 gives 00 FF, 2016 gives 07 E0).
std::array<uint8_t, 2> GeometryValueBytes(int32_t value);

using GeometryFrameBytes = std::array<uint8_t, 11>;
GeometryFrameBytes GeometryFrame(uint8_t op, int32_t x, int32_t y, int32_t width, int32_t height);
