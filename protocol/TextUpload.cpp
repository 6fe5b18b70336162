/*
 * Cuts a text into numbered 14-byte frames by way of a hex string: TextToHexUnits limits the text
 * and spells it low byte first, HexToBytes turns the digits back into bytes, and TextFrames deals
 * those out ten at a time.
 */
#include "TextUpload.h"

#include <algorithm>
#include <cstdio>

std::string TextToHexUnits(const std::u16string& text) {
    size_t units = std::min(text.size(), kMaxTextUnits);
    if (units < text.size() && units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) {
        --units;  // keep the pair together: leave out its first half too
    }
    std::string hex;
    for (size_t i = 0; i < units; ++i) {
        // Four digits and the terminating NUL; a 16-bit unit never needs more.
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(text[i]));
        hex.append(digits + 2, 2);  // low byte
        hex.append(digits, 2);      // high byte
    }
    return hex;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 16;
}

int HexToBytes(const std::string& hex, uint8_t* buffer) {
    int count = 0;
    size_t pos = 0;
    while (pos < hex.size()) {
        const char high = hex[pos++];
        if (high == ' ') continue;
        if (pos == hex.size()) break;
        const char low = hex[pos++];
        buffer[count++] = static_cast<uint8_t>(16 * HexDigitValue(high) + HexDigitValue(low));
    }
    return count;
}

std::vector<TextFrameBytes> TextFrames(const std::u16string& text) {
    const std::string hex = TextToHexUnits(text);
    // The ten spare FF bytes fill up the last frame and keep its ten-byte copy inside the buffer.
    std::vector<uint8_t> bytes(hex.size() / 2 + 10, 0xFF);
    const int n = HexToBytes(hex, bytes.data());
    // Rounded up: the longest text, 99 units or 198 bytes, makes 20 frames, so the number fits its
    // byte.
    const int frameCount = n / 10 + (n % 10 != 0 ? 1 : 0);

    std::vector<TextFrameBytes> frames;
    for (int k = 1; k <= frameCount; ++k) {
        TextFrameBytes frame = {0xFF, 0x0E, 0x2A, static_cast<uint8_t>(k)};
        std::copy_n(bytes.begin() + 10 * (k - 1), 10, frame.begin() + 4);
        frames.push_back(frame);
    }
    return frames;
}
