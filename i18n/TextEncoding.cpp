/*
 * Decides whether bytes are strict UTF-8 and, if not, has them converted from code page 936 for
 * display.
 */
#include "TextEncoding.h"

#include <cstdint>

bool IsValidUtf8(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, code = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence must lie within the text; a character cut short at the end
        // makes the whole text invalid.
        if (i + extra >= bytes.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(bytes[i + k]);
            if ((cont & 0xC0) != 0x80) return false;
            code = (code << 6) | (cont & 0x3F);
        }
        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The choice is made for the text as a whole: a single invalid byte sends all of it through the
// code page 936 conversion.
std::string DisplayText(const std::string& bytes) {
    return IsValidUtf8(bytes) ? bytes : Cp936ToUtf8(bytes);
}
