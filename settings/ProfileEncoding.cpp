#include "ProfileEncoding.h"

#include "IniText.h"
#include "text/TextEncoding.h"

#include <cstdint>

namespace {

// The marks hold no zero byte, so they can be used as C strings when they start an output string.
const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";

bool StartsWith(const std::string& bytes, const char* mark, size_t size) {
    return bytes.size() >= size && bytes.compare(0, size, mark) == 0;
}

// Gives 0 past the end, which lets WithoutLoneSurrogates look two bytes ahead without a bounds
// check: 0 passes neither of its tests.
unsigned ByteAt(const std::string& bytes, size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
}

bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// `unit` must fit in 16 bits; EncodeUtf16 splits larger codes before calling.
void AppendUnit(std::string& out, uint32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

std::string DecodeUtf16(const std::string& bytes, bool bigEndian) {
    // A trailing odd byte is the character of its own code, in either byte order.
    const auto unitAt = [&](size_t i) {
        if (i + 1 == bytes.size()) return ByteAt(bytes, i);
        return bigEndian ? (ByteAt(bytes, i) << 8 | ByteAt(bytes, i + 1))
                         : (ByteAt(bytes, i + 1) << 8 | ByteAt(bytes, i));
    };
    std::string text;
    text.reserve(bytes.size());
    // Starts at 2 to skip the mark.
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 2 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

std::string EncodeUtf16(const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? kUtf16BeMark : kUtf16LeMark;
    // An upper bound: a UTF-8 byte yields at most one unit, since a code that needs two units
    // takes four bytes.
    out.reserve(2 + 2 * text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t length;
        uint32_t code = NextUtf8Code(text, i, length);
        // No character starts here; stepping over one byte keeps the loop moving.
        if (length == 0) {
            code = 0xFFFD;
            length = 1;
        }
        i += length;
        if (code >= 0x10000) {
            // The reverse of the decoding: 1F600 less 10000 is F600, whose upper bits 3D give D83D
            // and lower ten bits 200 give DE00.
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
    return text;
}

std::string WithoutLoneSurrogates(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // ED 9F BF (D7FF) stays, because 9F & E0 is 80, not A0. A replacement is three bytes for
    // three, so the length never changes.
    for (size_t i = 0; i < text.size(); ++i) {
        // ED A0..BF xx spells D800..DFFF; ED is never a continuation byte.
        if (ByteAt(text, i) == 0xED && (ByteAt(text, i + 1) & 0xE0) == 0xA0 &&
            (ByteAt(text, i + 2) & 0xC0) == 0x80) {
            out += "\xEF\xBF\xBD";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::optional<std::string>> LookupAllInProfile(const std::string& bytes,
                                                           const std::string& section,
                                                           const std::vector<std::string>& keys,
                                                           ProfileEncoding* encoding) {
    const ProfileText text = DecodeProfile(bytes);
    if (encoding) *encoding = text.encoding;
    std::vector<std::optional<std::string>> values = IniLookupAll(text.text, section, keys);
    for (std::optional<std::string>& value : values) {
        if (value &&
            (text.encoding == ProfileEncoding::Utf16Le || text.encoding == ProfileEncoding::Utf16Be)) {
            value = WithoutLoneSurrogates(*value);
        }
    }
    return values;
}

std::optional<std::string> LookupInProfile(const std::string& bytes, const std::string& section,
                                           const std::string& key) {
    // One key in gives one result out, so front() is valid even when nothing matched.
    return LookupAllInProfile(bytes, section, {key}, nullptr).front();
}

std::string UpdateProfile(const std::string& bytes, const std::string& section, const std::string& key,
                          const std::string& value) {
    const ProfileText text = DecodeProfile(bytes);
    // Lone surrogates are not replaced on this path; doing so would alter lines other than the one
    // being set. Empty `bytes` decode as Plain, so a new file gets no mark.
    return EncodeProfile(text.encoding, IniUpdate(text.text, section, key, value));
}
