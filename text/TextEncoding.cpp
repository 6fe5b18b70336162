/*
 * Converts between Unicode codes, UTF-8 and UTF-16, and tests bytes for whole code page 936
 * characters. NextUtf8Code decodes one character and reports failure through a length of 0;
 * IsValidUtf8 walks a string with it and adds the ban on surrogates. Utf16ToUtf8 joins surrogate
 * pairs and leaves the byte patterns to AppendUtf8.
 */
#include "TextEncoding.h"

#include <cstdint>

uint32_t NextUtf8Code(const std::string& text, size_t i, size_t& length) {
    const unsigned c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    length = 0;
    uint32_t code;
    size_t extra;
    if (c < 0x80) {
        length = 1;
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 are left out because they could only start overlong forms of ASCII, so
        // two-byte codes need no check afterwards.
        extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, code = c & 0x07;
    } else {
        return 0;
    }
    // The last byte needed is at i + extra, so that index must lie inside the text.
    if (i + extra >= text.size()) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto cont = static_cast<unsigned char>(text[i + k]);
        if ((cont & 0xC0) != 0x80) return 0;
        // Each step adds six bits: E4 BD A0 gives 0x4, then 0x13D, then 0x4F60.
        code = (code << 6) | (cont & 0x3F);
    }
    // No overlong forms, nothing beyond U+10FFFF.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) return 0;
    // Set only after every check, so each refusal above leaves the length at 0.
    length = extra + 1;
    return code;
}

bool IsValidUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t length;
        const uint32_t code = NextUtf8Code(bytes, i, length);
        if (length == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Any code up to U+10FFFF, surrogates included, in the UTF-8 pattern of its size.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool IsCompleteCp936(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) continue;
        if (c == 0x80) continue;  // the euro sign
        if (c == 0xFF || i + 1 == bytes.size()) return false;
        // The trail byte is consumed here, since one such as 0x41 would otherwise be read as a
        // character of its own.
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}
