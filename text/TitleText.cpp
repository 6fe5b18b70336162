#include "TitleText.h"

#include "TextEncoding.h"

#include <cstdint>

namespace {

// The code points of valid UTF-8.
std::u32string Utf8CodePoints(const std::string& bytes) {
    std::u32string points;
    for (size_t i = 0; i < bytes.size();) {
        size_t length;
        points.push_back(NextUtf8Code(bytes, i, length));
        i += length > 0 ? length : 1;
    }
    return points;
}

enum class Script { Common, Latin, Greek, Cyrillic, Hebrew, Arabic, Thai, Implausible };

// The script a code point of a title belongs to, as far as the choice of
// reading cares: the letters of the alphabets that titles are written in,
// CJK, and common punctuation and symbols. The rest (archaic and phonetic
// letters, combining marks, Armenian, Hebrew, ...) are what code page 936
// bytes look like when read as UTF-8.
Script ScriptOf(char32_t c) {
    struct Range {
        char32_t first, last;
        Script script;
    };
    static const Range kRanges[] = {
        {0x20, 0x7E, Script::Common},
        {0x09, 0x09, Script::Common},
        {0xA0, 0xBF, Script::Common},
        {0xC0, 0xFF, Script::Latin},  // Latin-1 letters
        {0x100, 0x17F, Script::Latin},
        {0x1CD, 0x1DC, Script::Latin},  // Latin Extended-A, pinyin
        {0x218, 0x21B, Script::Latin},
        {0x386, 0x3CE, Script::Greek},  // Romanian; modern Greek
        {0x1E00, 0x1EFF, Script::Latin},
        {0x5D0, 0x5EA, Script::Hebrew},  // Vietnamese; Hebrew letters
        {0x620, 0x64A, Script::Arabic},
        {0x660, 0x669, Script::Arabic},  // Arabic letters, digits
        {0xE01, 0xE5B, Script::Thai},
        {0x400, 0x45F, Script::Cyrillic},
        {0x2000, 0x206F, Script::Common},  // punctuation
        {0x20A0, 0x20CF, Script::Common},
        {0x2100, 0x21FF, Script::Common},  // currency, letterlike, arrows
        {0x2460, 0x27BF, Script::Common},
        {0x3000, 0x30FF, Script::Common},  // symbols; CJK punctuation, kana
        {0x3400, 0x4DBF, Script::Common},
        {0x4E00, 0x9FFF, Script::Common},  // CJK ideographs
        {0xAC00, 0xD7AF, Script::Common},
        {0xF900, 0xFAFF, Script::Common},  // Hangul; CJK compatibility
        {0xFE30, 0xFE4F, Script::Common},
        {0xFF00, 0xFFEF, Script::Common},  // CJK forms; full width
        {0x1F300, 0x1FAFF, Script::Common},
        {0x20000, 0x2FA1F, Script::Common},  // emoji; CJK extensions
    };
    for (const Range& r : kRanges) {
        if (c >= r.first && c <= r.last) return r.script;
    }
    return Script::Implausible;
}

bool IsAsciiLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUpper(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE) || (c >= 0x386 && c <= 0x3AB) ||
           (c >= 0x400 && c <= 0x42F) || (c >= 0x100 && c <= 0x17F && c % 2 == 0);
}

// Text of one plausible script: no code point a title would not hold, at
// most one alphabet beside ASCII and CJK, and that alphabet written as
// words are ("Café", "Müller", "Москва", "大屏 LCD"). Code page 936 bytes
// read as UTF-8 give short runs of letters of mixed case from odd corners
// of the alphabets ("κΡ" for 魏巍, "¬ΰ" for 卢伟).
bool IsPlausibleText(const std::u32string& text) {
    Script alphabet = Script::Common;
    bool anyAsciiLetter = false;
    for (const char32_t c : text) {
        const Script script = ScriptOf(c);
        if (script == Script::Implausible) return false;
        anyAsciiLetter = anyAsciiLetter || IsAsciiLetter(c);
        if (script == Script::Common) continue;
        if (alphabet != Script::Common && alphabet != script) return false;
        alphabet = script;
    }
    // Accented Latin letters stand among plain ones.
    if (alphabet == Script::Latin) return anyAsciiLetter;
    if (alphabet == Script::Common) return true;
    // Greek, Cyrillic, Hebrew, Arabic, Thai: words of three letters or more;
    // those with capitals in lower case, upper case, or with a capital first.
    for (size_t i = 0; i < text.size();) {
        if (ScriptOf(text[i]) != alphabet) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && ScriptOf(text[end]) == alphabet) ++end;
        const size_t length = end - i;
        size_t uppers = 0;
        for (size_t k = i; k < end; ++k) uppers += IsUpper(text[k]) ? 1 : 0;
        const bool caseOk = uppers == 0 || uppers == length || (uppers == 1 && IsUpper(text[i]));
        if (length < 3 || !caseOk) return false;
        i = end;
    }
    return true;
}

}  // namespace

std::string DisplayText(const std::string& bytes) {
    if (!IsValidUtf8(bytes)) return Cp936ToUtf8(bytes);
    // Valid UTF-8 may still be code page 936 text from a Chinese Windows
    // that happens to form UTF-8 ("系统" is CF B5 CD B3, which UTF-8 reads as
    // two archaic Greek letters): such a reading is of no plausible script.
    if (IsPlausibleText(Utf8CodePoints(bytes)) || !IsCompleteCp936(bytes)) return bytes;
    // The GBK reading must itself be whole text: no byte pair without a
    // character (the user-defined area), else the UTF-8 stands.
    const std::string gbk = Cp936ToUtf8(bytes);
    if (gbk.find("\xEF\xBF\xBD") != std::string::npos && bytes.find("\xEF\xBF\xBD") == std::string::npos)
        return bytes;
    return gbk;
}
