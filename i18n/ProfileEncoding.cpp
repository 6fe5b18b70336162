/*
 * Turns the raw bytes of a settings file into text that the Ini functions can search and edit, and
 * back into bytes of the same encoding. DecodeProfile picks the encoding from the mark at the
 * start and removes the mark; EncodeProfile is its counterpart and puts it back. UTF-16 content
 * passes through as UTF-8, with unpaired surrogates kept as three-byte sequences so that an update
 * can write them out again unchanged. Lookups replace those sequences with U+FFFD before a value
 * leaves, while updates keep them.
 */
#include "ProfileEncoding.h"

#include "IniText.h"

#include <cstdint>

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";

// `size` must be the length of `mark` without its ending zero, since compare() takes the mark up
// to that zero.
bool StartsWith(const std::string& bytes, const char* mark, size_t size) {
    return bytes.size() >= size && bytes.compare(0, size, mark) == 0;
}

// Past the end the answer is 0, which is neither a lead nor a continuation byte, so callers may
// look ahead without checking the length first.
unsigned ByteAt(const std::string& bytes, size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Any code up to U+10FFFF, surrogates included, in the UTF-8 pattern of its size.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: 0x20AC >> 12 is 2, the middle six bits are 0x02
        // and the last six 0x2C.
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

// The code of the character at `i` and its length in bytes; a surrogate's
// three bytes count as a character (they come from a UTF-16 file). Zero
// length when no character starts at `i`.
uint32_t NextCode(const std::string& text, size_t i, size_t& length) {
    const unsigned c = ByteAt(text, i);
    length = 0;
    uint32_t code;
    size_t extra;
    if (c < 0x80) {
        length = 1;
        // `code` and `extra` are still unset here; an ASCII byte is its own code.
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, code = c & 0x07;
    } else {
        // Continuation bytes 80..BF start nothing, C0 and C1 could only begin overlong forms, and
        // F5 and above would exceed U+10FFFF. `length` stays 0, which is how the caller tells this
        // from a real zero character.
        return 0;
    }
    // i + extra is the index of the last byte needed, so a sequence cut off by the end of the text
    // is refused.
    if (i + extra >= text.size()) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned cont = ByteAt(text, i + k);
        if ((cont & 0xC0) != 0x80) return 0;
        code = (code << 6) | (cont & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80 for code 0, and codes above U+10FFFF. Unlike
    // IsValidUtf8, it lets D800..DFFF through, because DecodeUtf16 produces them.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) return 0;
    length = extra + 1;
    return code;
}

// `unit` must fit in 16 bits; EncodeUtf16 splits larger codes into two units first.
void AppendUnit(std::string& out, uint32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// Expects the two-byte mark still in front and starts behind it. An unpaired surrogate is not an
// error: it goes through AppendUtf8 as a code of its own, and EncodeUtf16 turns it back into the
// same unit.
std::string DecodeUtf16(const std::string& bytes, bool bigEndian) {
    // A trailing odd byte is the character of its own code, in either byte order.
    const auto unitAt = [&](size_t i) {
        if (i + 1 == bytes.size()) return ByteAt(bytes, i);
        return bigEndian ? (ByteAt(bytes, i) << 8 | ByteAt(bytes, i + 1))
                         : (ByteAt(bytes, i + 1) << 8 | ByteAt(bytes, i));
    };
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 2 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
            // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600. The extra step of `i` below skips the low half.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

// Writes the mark first, then each character as one unit or a surrogate pair. The text may hold
// bytes that form no UTF-8, for instance in a value just inserted.
std::string EncodeUtf16(const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? kUtf16BeMark : kUtf16LeMark;
    out.reserve(2 + 2 * text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t length;
        uint32_t code = NextCode(text, i, length);
        if (length == 0) {
            // One bad byte becomes one U+FFFD and only that byte is skipped, so reading resumes at
            // the next one and the loop always moves on.
            code = 0xFFFD;
            length = 1;
        }
        i += length;
        if (code >= 0x10000) {
            // The reverse of the pairing in DecodeUtf16: 0x1F600 less 0x10000 is 0xF600, whose
            // upper ten bits give D83D and lower ten DE00.
            AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10), bigEndian);
            AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUnit(out, code, bigEndian);
        }
    }
    return out;
}

}  // namespace

ProfileText DecodeProfile(const std::string& bytes) {
    // The UTF-8 mark first: FF FE could never start it.
    if (StartsWith(bytes, kUtf8Mark, 3)) return {ProfileEncoding::Utf8Bom, bytes.substr(3)};
    if (StartsWith(bytes, kUtf16LeMark, 2)) return {ProfileEncoding::Utf16Le, DecodeUtf16(bytes, false)};
    if (StartsWith(bytes, kUtf16BeMark, 2)) return {ProfileEncoding::Utf16Be, DecodeUtf16(bytes, true)};
    // Without a mark the bytes are passed on unconverted, whatever their code page.
    return {ProfileEncoding::Plain, bytes};
}

std::string EncodeProfile(ProfileEncoding encoding, const std::string& text) {
    switch (encoding) {
        case ProfileEncoding::Utf8Bom:
            return kUtf8Mark + text;
        case ProfileEncoding::Utf16Le:
            return EncodeUtf16(text, false);
        case ProfileEncoding::Utf16Be:
            return EncodeUtf16(text, true);
        case ProfileEncoding::Plain:
            break;
    }
    // Plain text had no mark and gets none, so it goes back byte for byte.
    return text;
}

std::string WithoutLoneSurrogates(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // ED A0..BF xx spells D800..DFFF; ED is never a continuation byte.
        if (ByteAt(text, i) == 0xED && (ByteAt(text, i + 1) & 0xE0) == 0xA0 &&
            (ByteAt(text, i + 2) & 0xC0) == 0x80) {
            // U+FFFD also takes three bytes, so the length does not change. ED A0 80 (D800) is
            // replaced, while ED 9F BF (U+D7FF) fails the A0..BF test and is copied.
            out += "\xEF\xBF\xBD";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Decodes the file once for all the keys. `encoding` may be null when the caller does not need it.
std::vector<std::optional<std::string>> LookupAllInProfile(const std::string& bytes, const std::string& section,
                                                           const std::vector<std::string>& keys,
                                                           ProfileEncoding* encoding) {
    const ProfileText text = DecodeProfile(bytes);
    if (encoding) *encoding = text.encoding;
    std::vector<std::optional<std::string>> values = IniLookupAll(text.text, section, keys);
    for (std::optional<std::string>& value : values) {
        // Only text decoded from UTF-16 is cleaned. In a plain file the same three bytes may
        // belong to another code page, where ED A0 is a GBK character, and must stay as they are.
        if (value && (text.encoding == ProfileEncoding::Utf16Le || text.encoding == ProfileEncoding::Utf16Be)) {
            value = WithoutLoneSurrogates(*value);
        }
    }
    return values;
}

std::optional<std::string> LookupInProfile(const std::string& bytes, const std::string& section,
                                           const std::string& key) {
    // front() relies on one result coming back for the one key asked.
    return LookupAllInProfile(bytes, section, {key}, nullptr).front();
}

// Edits the decoded text and returns the whole new file in the encoding it came in. In a UTF-16
// file, `value` is read as UTF-8, and bytes that do not fit become U+FFFD.
std::string UpdateProfile(const std::string& bytes, const std::string& section, const std::string& key,
                          const std::string& value) {
    const ProfileText text = DecodeProfile(bytes);
    return EncodeProfile(text.encoding, IniUpdate(text.text, section, key, value));
}
