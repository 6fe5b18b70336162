/*
 * Builds the 11-byte geometry frame, writing each of the four values as two bytes behind a
 * three-byte header.
 */
#include "GeometryFrame.h"

std::array<uint8_t, 2> GeometryValueBytes(int32_t value) {
    const int32_t high = value / 256;
    // low takes the sign of value: -257 gives high -1 and low -1, sent as FF FF.
    const int32_t low = value - 256 * high;
    return {static_cast<uint8_t>(high & 0xFF), static_cast<uint8_t>(low & 0xFF)};
}

GeometryFrameBytes GeometryFrame(uint8_t op, int32_t x, int32_t y, int32_t width, int32_t height) {
    GeometryFrameBytes frame = {0xFF, 0x0B, op};
    int at = 3;
    for (const int32_t value : {x, y, width, height}) {
        const auto bytes = GeometryValueBytes(value);
        frame[at++] = bytes[0];
        frame[at++] = bytes[1];
    }
    return frame;
}
