#include "i18n/IniText.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

TEST(IniLookup, ReadsAsTheProfileFunctionsDo) {
    struct Case {
        const char* what;
        std::string text;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"CR LF endings", "[Normal]\r\nLanguage_Select=0\r\n", "Language_Select", "0"},
        {"LF endings", "[Normal]\nLanguage_Select=0\n", "Language_Select", "0"},
        {"CR endings and no last line break", "[Normal]\rTitle=x", "Title", "x"},
        {"blanks and tabs around everything", "  [ Normal ]\t\n\t Title \t=\t a b \t\n", "Title", "a b"},
        {"names without regard to case", "[NORMAL]\ntitle=x\n", "TITLE", "x"},
        {"double quotes stripped", "[Normal]\nTitle=\"a b\"\n", "Title", "a b"},
        {"single quotes stripped", "[Normal]\nTitle='a'\n", "Title", "a"},
        {"quotes that do not match stay", "[Normal]\nTitle=\"a'\n", "Title", "\"a'"},
        {"a lone quote stays", "[Normal]\nTitle=\"\n", "Title", "\""},
        {"an empty value is empty, not missing", "[Normal]\nTitle=\n", "Title", ""},
        {"a line without = has no value", "[Normal]\nTitle\n", "Title", std::nullopt},
        {"the first of repeated keys wins", "[Normal]\nTitle=a\nTitle=b\n", "Title", "a"},
        {"only the first section of a name counts", "[Normal]\nA=1\n[Normal]\nTitle=b\n", "Title",
         std::nullopt},
        {"a key in another section", "[Other]\nTitle=a\n", "Title", std::nullopt},
        {"a key before any section", "Title=a\n[Normal]\n", "Title", std::nullopt},
        {"a comment line", "[Normal]\n;Title=a\n", "Title", std::nullopt},
        {"# is no comment", "[Normal]\n#Title=a\n", "#Title", "a"},
        {"text after a value is part of it", "[Normal]\nTitle=a ; b\n", "Title", "a ; b"},
        {"the value splits at the first =", "[Normal]\nTitle=a=b\n", "Title", "a=b"},
        {"the section name ends at the last ]", "[Nor]mal]\nTitle=a\n", "Title", std::nullopt},
        {"an empty file", "", "Title", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniLookup(c.text, "Normal", c.key), c.value);
    }
    EXPECT_EQ(IniLookup("[Nor]mal]\nTitle=a\n", "Nor]mal", "Title"), "a");
}

TEST(IniUpdate, ChangesOnlyWhatItMust) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"no file yet", "", "[Normal]\r\nLanguage_Select=0\r\n"},
        {"the value changes in place, every other byte stays",
         "; settings\r\n[Other]\r\nA=1\r\n\r\n[Normal]\r\nTitle=x\r\nlanguage_select = 1 \r\nB=2\r\n",
         "; settings\r\n[Other]\r\nA=1\r\n\r\n[Normal]\r\nTitle=x\r\nlanguage_select = 0\r\nB=2\r\n"},
        {"LF endings stay LF", "[Normal]\nLanguage_Select=1\nTitle=x\n", "[Normal]\nLanguage_Select=0\nTitle=x\n"},
        {"only the first of repeated keys", "[Normal]\nLanguage_Select=1\nLanguage_Select=1\n",
         "[Normal]\nLanguage_Select=0\nLanguage_Select=1\n"},
        {"a key without value gets one", "[Normal]\n  Language_Select\nB=1\n", "[Normal]\n  Language_Select=0\nB=1\n"},
        {"a missing key goes after the section's last line",
         "[Normal]\r\nTitle=x\r\n; end\r\n\r\n[Other]\r\nA=1\r\n",
         "[Normal]\r\nTitle=x\r\n; end\r\nLanguage_Select=0\r\n\r\n[Other]\r\nA=1\r\n"},
        {"into an empty section", "[Normal]\n[Other]\n", "[Normal]\r\nLanguage_Select=0\n[Other]\n"},
        {"at the end without a last line break", "[Normal]\nTitle=x", "[Normal]\nTitle=x\r\nLanguage_Select=0\r\n"},
        {"a missing section goes at the end", "[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n"},
        {"after a last line without a break", "[Other]\nA=1", "[Other]\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniUpdate(c.before, "Normal", "Language_Select", "0"), c.after);
    }
}

TEST(ParseWholeNumber, ReadsDecimalAndHexadecimalWithin32Bits) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const int32_t d = 1;  // the fallback
    const Case cases[] = {
        {"0", 0},           {"1", 1},           {"0x1", 1},         {"0X1f", 31},
        {"$1", 1},          {"$ff", 255},       {"256", 256},       {"  7", 7},
        {"+7", 7},          {"-1", -1},         {"-$10", -16},      {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"0xFFFFFFFF", -1}, {"abc", d},  {"", d},
        {"0x", d},          {"$", d},           {"-", d},           {"12abc", d},
        {"2147483648", d},  {"99999999999", d}, {"0x100000000", d}, {"1.5", d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWholeNumber(c.text, d), c.value);
    }
}

}  // namespace
