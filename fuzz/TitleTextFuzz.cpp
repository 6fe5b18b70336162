// libFuzzer target for the titles' decoding (IsValidUtf8, IsCompleteCp936,
// Cp936ToUtf8, DisplayText). The input is the bytes of a title as the
// settings file holds them; it also picks the characters of a Chinese title.
//
//   - IsValidUtf8 agrees with the well-formed byte sequences of the Unicode
//     standard (its table 3-7, checked here by ranges of their own);
//   - DisplayText and Cp936ToUtf8 give well-formed UTF-8 for any bytes;
//   - bytes that are not UTF-8 are shown as code page 936; valid UTF-8 is
//     shown unchanged, or as code page 936 only when its bytes also form
//     whole code page 936 characters;
//   - a UTF-8 title of ASCII and Chinese characters is shown as written;
//   - what iconv writes for a text in code page 936 forms whole characters,
//     and reads back as a text that iconv writes the same bytes for (one-way
//     mappings aside, the same text);
//   - bytes below 0x80 are ASCII in code page 936 too.

#include "FuzzCheck.h"
#include "text/TextEncoding.h"
#include "text/TitleText.h"

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// Well-formed UTF-8 by the standard's table: each row is a first byte range
// and the ranges of the bytes that must follow it.
bool WellFormedUtf8(const std::string& text) {
    struct Row {
        uint8_t first[2];
        uint8_t next[3][2];
        int length;
    };
    static const Row rows[] = {
        {{0x00, 0x7F}, {}, 1},
        {{0xC2, 0xDF}, {{0x80, 0xBF}}, 2},
        {{0xE0, 0xE0}, {{0xA0, 0xBF}, {0x80, 0xBF}}, 3},
        {{0xE1, 0xEC}, {{0x80, 0xBF}, {0x80, 0xBF}}, 3},
        {{0xED, 0xED}, {{0x80, 0x9F}, {0x80, 0xBF}}, 3},
        {{0xEE, 0xEF}, {{0x80, 0xBF}, {0x80, 0xBF}}, 3},
        {{0xF0, 0xF0}, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
        {{0xF1, 0xF3}, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
        {{0xF4, 0xF4}, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
    };
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        const Row* row = nullptr;
        for (const Row& r : rows) {
            if (byte(i) >= r.first[0] && byte(i) <= r.first[1]) row = &r;
        }
        if (!row || text.size() - i < static_cast<size_t>(row->length)) return false;
        for (int k = 1; k < row->length; ++k) {
            if (byte(i + k) < row->next[k - 1][0] || byte(i + k) > row->next[k - 1][1]) return false;
        }
        i += static_cast<size_t>(row->length);
    }
    return true;
}

// The text in code page 936, by iconv; nullopt when a character has no
// code there.
std::optional<std::string> ToCp936(const std::string& utf8) {
    static const iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) __builtin_trap();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// A title of printable ASCII and CJK unified ideographs (U+4E00-U+9FA5, all
// of which code page 936 has), one character per input byte pair.
std::string ChineseTitle(const uint8_t* data, size_t size) {
    std::string utf8;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const unsigned pick = data[i] | data[i + 1] << 8;
        if (pick % 4 == 0) {
            utf8 += static_cast<char>(0x20 + pick / 4 % 0x5F);
        } else {
            const unsigned c = 0x4E00 + pick % (0x9FA5 - 0x4E00 + 1);
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const bool valid = IsValidUtf8(bytes);
    FUZZ_CHECK(valid == WellFormedUtf8(bytes), "bytes", bytes, "IsValidUtf8", valid ? "true" : "false");

    const std::string shown = DisplayText(bytes);
    FUZZ_CHECK(WellFormedUtf8(shown), "bytes", bytes, "shown", shown);
    const std::string decoded = Cp936ToUtf8(bytes);
    FUZZ_CHECK(WellFormedUtf8(decoded), "bytes", bytes, "decoded", decoded);
    if (valid) {
        FUZZ_CHECK(shown == bytes || (IsCompleteCp936(bytes) && shown == decoded), "bytes", bytes, "shown",
                   shown, "decoded", decoded);
    } else {
        FUZZ_CHECK(shown == decoded, "bytes", bytes, "shown", shown, "decoded", decoded);
    }

    std::string ascii;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) ascii += c;
    }
    FUZZ_CHECK(Cp936ToUtf8(ascii) == ascii, "ascii", ascii, "decoded", Cp936ToUtf8(ascii));

    const std::string chinese = ChineseTitle(data, size);
    FUZZ_CHECK(DisplayText(chinese) == chinese, "title", chinese, "shown", DisplayText(chinese));

    for (const std::string& text : {bytes, chinese}) {
        if (!IsValidUtf8(text)) continue;
        if (const std::optional<std::string> gbk = ToCp936(text)) {
            FUZZ_CHECK(IsCompleteCp936(*gbk), "text", text, "cp936", *gbk);
            const std::string back = Cp936ToUtf8(*gbk);
            FUZZ_CHECK(ToCp936(back) == gbk, "text", text, "cp936", *gbk, "decoded", back);
        }
    }
    return 0;
}
