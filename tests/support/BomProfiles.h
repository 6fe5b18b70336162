#pragma once

// Settings files that start with a byte-order mark, with what a read gives
// and the exact bytes after a write, as Windows' profile functions (Wine
// here) make them: tests/win/IniWinTest.cpp checks these against them, and
// tests/SettingsTest.cpp checks our POSIX layer against the same table.
// Every file has CR LF line ends and no blanks around '=': for other files
// Windows rewrites every line, where our layer keeps every byte it need not
// change (tests/IniTextTest.cpp).

#include <optional>
#include <string>
#include <vector>

namespace bom {

// A file's bytes: the mark and then the text in the mark's encoding.
inline std::string Utf16Le(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (const char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

inline std::string Utf16Be(const std::u16string& text) {
    std::string out = "\xFE\xFF";
    for (const char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

inline std::string Utf8(const std::string& text) {
    return "\xEF\xBB\xBF" + text;
}

const char16_t kLoneSurrogate[] = {0xD800, 0};

struct Case {
    const char* what;
    std::string file;
    const char* key;                   // read from [Normal]
    std::optional<std::string> value;  // in UTF-8; nullopt: not there
    std::string afterWrite;            // after Language_Select=0 is written to [Normal]
};

inline std::vector<Case> Cases() {
    const std::u16string lone = kLoneSurrogate;
    return {
        {"UTF-16 LE", Utf16Le(u"[Normal]\r\nLanguage_Select=1\r\nTitle=x\r\n"), "Language_Select", "1",
         Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\nTitle=x\r\n")},
        {"UTF-16 LE, a Chinese title", Utf16Le(u"[Normal]\r\nLanguage_Select=1\r\nTitle=矩阵\r\n"), "Title",
         "矩阵", Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\nTitle=矩阵\r\n")},
        {"UTF-16 LE, a title beyond 16 bits (a surrogate pair)", Utf16Le(u"[Normal]\r\nTitle=𝄞\r\n"), "Title",
         "𝄞", Utf16Le(u"[Normal]\r\nTitle=𝄞\r\nLanguage_Select=0\r\n")},
        {"UTF-16 LE, a lone surrogate in the title",
         Utf16Le(u"[Normal]\r\nTitle=" + lone + u"\r\nLanguage_Select=1\r\n"), "Title", "\xEF\xBF\xBD",
         Utf16Le(u"[Normal]\r\nTitle=" + lone + u"\r\nLanguage_Select=0\r\n")},
        {"UTF-16 LE, names in another case", Utf16Le(u"[NORMAL]\r\nlanguage_select=1\r\n"), "Language_Select",
         "1", Utf16Le(u"[NORMAL]\r\nlanguage_select=0\r\n")},
        {"UTF-16 LE, no [Normal]", Utf16Le(u"[Other]\r\nA=1\r\n"), "Language_Select", std::nullopt,
         Utf16Le(u"[Other]\r\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n")},
        {"UTF-16 LE, no Language_Select", Utf16Le(u"[Normal]\r\nTitle=x\r\n"), "Language_Select",
         std::nullopt, Utf16Le(u"[Normal]\r\nTitle=x\r\nLanguage_Select=0\r\n")},
        {"UTF-16 LE, the mark alone", Utf16Le(u""), "Language_Select", std::nullopt,
         Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\n")},
        {"UTF-16 BE", Utf16Be(u"[Normal]\r\nLanguage_Select=1\r\nTitle=x\r\n"), "Language_Select", "1",
         Utf16Be(u"[Normal]\r\nLanguage_Select=0\r\nTitle=x\r\n")},
        {"UTF-16 BE, a Chinese title", Utf16Be(u"[Normal]\r\nTitle=矩阵\r\nLanguage_Select=1\r\n"), "Title",
         "矩阵", Utf16Be(u"[Normal]\r\nTitle=矩阵\r\nLanguage_Select=0\r\n")},
        {"UTF-16 BE, no [Normal]", Utf16Be(u"[Other]\r\nA=1\r\n"), "Language_Select", std::nullopt,
         Utf16Be(u"[Other]\r\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n")},
        {"UTF-8 with a mark", Utf8("[Normal]\r\nLanguage_Select=1\r\nTitle=x\r\n"), "Language_Select", "1",
         Utf8("[Normal]\r\nLanguage_Select=0\r\nTitle=x\r\n")},
        {"UTF-8 with a mark, a Chinese title", Utf8("[Normal]\r\nLanguage_Select=1\r\nTitle=矩阵\r\n"),
         "Title", "矩阵", Utf8("[Normal]\r\nLanguage_Select=0\r\nTitle=矩阵\r\n")},
        {"UTF-8 with a mark, no [Normal]", Utf8("[Other]\r\nA=1\r\n"), "Language_Select", std::nullopt,
         Utf8("[Other]\r\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n")},
        {"UTF-8 with a mark, the mark alone", Utf8(""), "Language_Select", std::nullopt,
         Utf8("[Normal]\r\nLanguage_Select=0\r\n")},
    };
}

}  // namespace bom
