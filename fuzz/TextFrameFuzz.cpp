// libFuzzer target for the text message upload (TextFrames, TextToHexUnits,
// HexToBytes). The input, read as UTF-16LE, is the text to send; read as
// characters, the hex text to convert; read as bytes, what to spell in hex.
//
//   - the frames are FF 0E 2A n with n counting from 1, then ten bytes: the
//     sent code units, low byte first, from the start, and FF after them;
//   - all of a text of at most kMaxTextUnits code units is sent; of a longer
//     one kMaxTextUnits, or one fewer where the cut would split a surrogate
//     pair (a lone high surrogate there may be left out too), never more;
//   - the hex of the sent units is four lowercase digits per unit, which
//     HexToBytes turns back into their bytes;
//   - HexToBytes writes at most hex.size() / 2 bytes, whatever the text, and
//     reads hex pairs of either case with blanks before them as their bytes.

#include "FuzzCheck.h"
#include "protocol/TextUpload.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The frames that carry the first `units` code units of `text`.
std::vector<TextFrameBytes> FramesOf(const std::u16string& text, size_t units) {
    std::vector<uint8_t> payload;
    for (size_t i = 0; i < units; ++i) {
        payload.push_back(static_cast<uint8_t>(text[i] & 0xFF));
        payload.push_back(static_cast<uint8_t>(text[i] >> 8));
    }
    std::vector<TextFrameBytes> frames;
    for (size_t at = 0; at < payload.size(); at += 10) {
        TextFrameBytes frame;
        frame.fill(0xFF);
        frame[1] = 0x0E;
        frame[2] = 0x2A;
        frame[3] = static_cast<uint8_t>(frames.size() + 1);
        for (size_t k = 0; k < 10 && at + k < payload.size(); ++k) frame[4 + k] = payload[at + k];
        frames.push_back(frame);
    }
    return frames;
}

std::string FramesHex(const std::vector<TextFrameBytes>& frames) {
    std::string hex;
    for (const TextFrameBytes& f : frames) hex += Hex(std::vector<uint8_t>(f.begin(), f.end())) + " ";
    return hex;
}

void CheckFrames(const std::u16string& text) {
    // How many code units may be sent.
    std::vector<size_t> allowed;
    if (text.size() <= kMaxTextUnits) {
        allowed = {text.size()};
    } else if (IsHighSurrogate(text[kMaxTextUnits - 1]) && IsLowSurrogate(text[kMaxTextUnits])) {
        allowed = {kMaxTextUnits - 1};
    } else if (IsHighSurrogate(text[kMaxTextUnits - 1])) {
        allowed = {kMaxTextUnits - 1, kMaxTextUnits};
    } else {
        allowed = {kMaxTextUnits};
    }

    const std::vector<TextFrameBytes> frames = TextFrames(text);
    const std::string hex = TextToHexUnits(text);
    bool matches = false;
    for (const size_t units : allowed) {
        if (frames == FramesOf(text, units) && hex.size() == 4 * units) matches = true;
    }
    std::vector<uint8_t> units;  // the whole text, low byte first
    for (const char16_t u : text) {
        units.push_back(static_cast<uint8_t>(u & 0xFF));
        units.push_back(static_cast<uint8_t>(u >> 8));
    }
    FUZZ_CHECK(matches, "text (UTF-16LE)", Hex(units), "frames", FramesHex(frames), "hex", hex);

    FUZZ_CHECK(hex.find_first_not_of("0123456789abcdef") == std::string::npos, "hex", hex);
    std::vector<uint8_t> buffer(hex.size() / 2);
    const int n = HexToBytes(hex, buffer.data());
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) == hex.size() / 2 && units.size() >= buffer.size() &&
                   std::equal(buffer.begin(), buffer.end(), units.begin()),
               "hex", hex, "bytes", Hex(buffer));
}

void CheckHexToBytes(const std::string& hex) {
    // Exactly the room the header promises, on the heap where ASan sees
    // every byte beyond it.
    const size_t room = hex.size() / 2;
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[room]);
    const int n = HexToBytes(hex, buffer.get());
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) <= room, "hex", hex, "count", std::to_string(n));
}

// The bytes spelled in hex, each digit's case and a blank before each pair
// chosen by the bytes' own bits.
void CheckSpelledBytes(const std::vector<uint8_t>& bytes) {
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    std::string hex;
    for (const uint8_t b : bytes) {
        if (b & 0x01) hex += ' ';
        if (b & 0x02) hex += ' ';
        hex += (b & 0x10 ? upper : lower)[b >> 4];
        hex += (b & 0x04 ? upper : lower)[b & 15];
    }
    std::vector<uint8_t> buffer(hex.size() / 2 + 1);
    const int n = HexToBytes(hex, buffer.data());
    buffer.resize(n < 0 ? 0 : static_cast<size_t>(n));
    FUZZ_CHECK(buffer == bytes, "hex", hex, "bytes", Hex(buffer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    CheckFrames(text);
    CheckHexToBytes(std::string(reinterpret_cast<const char*>(data), size));
    CheckSpelledBytes(std::vector<uint8_t>(data, data + size));
    return 0;
}
