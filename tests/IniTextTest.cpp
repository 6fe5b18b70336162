#include "settings/IniText.h"
#include "settings/ProfileEncoding.h"

#include "support/BomProfiles.h"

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
        // nullopt means that the key was not found, an empty string that it is there with nothing
        // after the equals sign. The window shows the difference: an empty title replaces the
        // default one, a missing title does not.
        std::optional<std::string> value;
    };
    // Blanks are trimmed around section, key and value but kept inside, so "\t a b \t" reads as "a
    // b". Quotes go only as a matching pair around the whole value; a lone quote is no pair and
    // stays.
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
    // The counterpart to the row with two brackets: the same text yields its value when asked for
    // under the full name, "Nor]mal".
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
        {"LF endings stay LF", "[Normal]\nLanguage_Select=1\nTitle=x\n",
         "[Normal]\nLanguage_Select=0\nTitle=x\n"},
        {"only the first of repeated keys", "[Normal]\nLanguage_Select=1\nLanguage_Select=1\n",
         "[Normal]\nLanguage_Select=0\nLanguage_Select=1\n"},
        {"a key without value gets one", "[Normal]\n  Language_Select\nB=1\n",
         "[Normal]\n  Language_Select=0\nB=1\n"},
        {"a missing key goes after the section's last line",
         "[Normal]\r\nTitle=x\r\n; end\r\n\r\n[Other]\r\nA=1\r\n",
         "[Normal]\r\nTitle=x\r\n; end\r\nLanguage_Select=0\r\n\r\n[Other]\r\nA=1\r\n"},
        {"into an empty section", "[Normal]\n[Other]\n", "[Normal]\r\nLanguage_Select=0\n[Other]\n"},
        {"at the end without a last line break", "[Normal]\nTitle=x",
         "[Normal]\nTitle=x\r\nLanguage_Select=0\r\n"},
        {"a missing section goes at the end", "[Other]\r\nA=1\r\n",
         "[Other]\r\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n"},
        {"after a last line without a break", "[Other]\nA=1",
         "[Other]\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n"},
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
        {"0", 0},
        {"1", 1},
        {"0x1", 1},
        {"0X1f", 31},
        {"$1", 1},
        {"$ff", 255},
        {"256", 256},
        {"  7", 7},
        {"+7", 7},
        {"-1", -1},
        {"-$10", -16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1},
        {"abc", d},
        {"", d},
        {"0x", d},
        {"$", d},
        {"-", d},
        {"12abc", d},
        {"2147483648", d},
        {"99999999999", d},
        {"0x100000000", d},
        {"1.5", d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWholeNumber(c.text, d), c.value);
    }
}

// What Windows does with these files is in support/BomProfiles.h, checked
// against Wine there and against our file layer in SettingsTest.cpp; these
// are the files where our layer keeps bytes that Windows would rewrite.
TEST(ProfileEncoding, AnEditKeepsEveryOtherByteInTheFilesOwnEncoding) {
    using bom::Utf16Be;
    using bom::Utf16Le;
    using bom::Utf8;
    const std::u16string lowThenHigh = {0xDC00, 0xD800};
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // Text with a NUL is joined from pieces, since a literal converted to a string would end at
    // the NUL. substr(2) cuts off the two bytes of the UTF-16 mark; what remains has a NUL beside
    // each letter, so no section [Normal] is found and one is appended in single bytes. The same
    // happens behind an incomplete mark.
    const Case cases[] = {
        // Windows writes every line anew: CR LF, no blanks, no empty lines.
        {"UTF-16: LF endings, blanks, an empty line and a comment stay",
         Utf16Le(u"; c\n[Other]\nA = 1\n\n[Normal]\n Language_Select = 1 \nB=2\n"),
         Utf16Le(u"; c\n[Other]\nA = 1\n\n[Normal]\n Language_Select = 0\nB=2\n")},
        {"UTF-16 BE: a new key after a last line without a break", Utf16Be(u"[Normal]\r\nTitle=x"),
         Utf16Be(u"[Normal]\r\nTitle=x\r\nLanguage_Select=0\r\n")},
        {"UTF-8 with a mark: LF endings stay", Utf8("[Normal]\nLanguage_Select=1\nTitle=x\n"),
         Utf8("[Normal]\nLanguage_Select=0\nTitle=x\n")},
        // Windows makes each byte that is no UTF-8 into U+FFFD (EF BF BD).
        {"UTF-8 with a mark: bytes that are no UTF-8 stay",
         Utf8("[Normal]\r\nTitle=\xBE\xD8\r\nLanguage_Select=1\r\n"),
         Utf8("[Normal]\r\nTitle=\xBE\xD8\r\nLanguage_Select=0\r\n")},
        {"UTF-16: surrogates out of order stay", Utf16Le(u"[Normal]\r\nTitle=" + lowThenHigh + u"\r\n"),
         Utf16Le(u"[Normal]\r\nTitle=" + lowThenHigh + u"\r\nLanguage_Select=0\r\n")},
        {"UTF-16: a NUL character stays", Utf16Le(std::u16string(u"[Normal]\r\nTitle=a") + u'\0' + u"b\r\n"),
         Utf16Le(std::u16string(u"[Normal]\r\nTitle=a") + u'\0' + u"b\r\nLanguage_Select=0\r\n")},
        // A trailing odd byte is a character of its own. (Wine reads it with
        // the byte after the end of its buffer, so what it makes of it varies;
        // ours is what it makes when that byte is zero.)
        {"UTF-16: a trailing odd byte becomes a whole character",
         Utf16Le(u"[Normal]\r\nLanguage_Select=1\r\n") + "A", Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\nA")},
        // Without a whole mark a file is plain bytes, NULs and all.
        {"UTF-16 without a mark is plain bytes", Utf16Le(u"[Other]\r\n").substr(2),
         Utf16Le(u"[Other]\r\n").substr(2) + "\r\n[Normal]\r\nLanguage_Select=0\r\n"},
        {"half a mark is plain bytes", "\xFF", "\xFF\r\n[Normal]\r\nLanguage_Select=0\r\n"},
        {"two thirds of the UTF-8 mark are plain bytes", "\xEF\xBB",
         "\xEF\xBB\r\n[Normal]\r\nLanguage_Select=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UpdateProfile(c.before, "Normal", "Language_Select", "0"), c.after);
    }
}

TEST(ProfileEncoding, ValuesComeBackInUtf8) {
    using bom::Utf16Be;
    using bom::Utf16Le;
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"a title in code page 936 behind a UTF-8 mark comes as it is (the display decodes it)",
         bom::Utf8("[Normal]\r\nTitle=\xBE\xD8\r\n"), "\xBE\xD8"},
        {"a lone low surrogate", Utf16Le(u"[Normal]\r\nTitle=a" + std::u16string(1, 0xDC00) + u"b\r\n"),
         "a\xEF\xBF\xBD"
         "b"},
        {"surrogates out of order, each", Utf16Be(u"[Normal]\r\nTitle=" + std::u16string{0xDC00, 0xD800}),
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a high surrogate cut off by the end", Utf16Le(u"[Normal]\r\nTitle=" + std::u16string(1, 0xD834)),
         "\xEF\xBF\xBD"},
        {"a trailing odd byte is the character of its code, also big-endian",
         Utf16Be(u"[Normal]\r\nTitle=x") + "\xE9", "x\xC3\xA9"},
        {"a key in a non-ASCII section", Utf16Le(u"[设置]\r\nTitle=y\r\n[Normal]\r\nTitle=x\r\n"), "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LookupInProfile(c.file, "Normal", "Title"), c.title);
    }
    EXPECT_EQ(LookupInProfile(bom::Utf16Le(u"[设置]\r\n键=值\r\n"), "设置", "键"), "值");
}

TEST(ProfileEncoding, AFileWithAMarkComesBackByteForByte) {
    using bom::Utf16Be;
    using bom::Utf16Le;
    // The hard cases for a round trip. In DC00 D800 DC00 D800 the middle two form a pair and the
    // outer two stand alone. 7F, 80, 7FF and 800 lie where UTF-8 changes from one byte to two and
    // from two to three. FEFF inside the text must not be taken for a mark. The last file starts
    // with FF FF, which is no mark, so it counts as plain bytes.
    const std::string files[] = {
        Utf16Le(u"[Normal]\r\nTitle=矩阵𝄞\r\n"),
        Utf16Be(u"[Normal]\r\nTitle=矩阵𝄞\r\n"),
        Utf16Le(std::u16string{0xD800}),
        Utf16Le(std::u16string{0xDC00, 0xD800, 0xDC00, 0xD800}),
        Utf16Be(std::u16string{0xDBFF, 0xDFFF, 0xDBFF}),
        Utf16Le(std::u16string{0, 0xFFFF, 0xFEFF, 0x7F, 0x80, 0x7FF, 0x800}),
        bom::Utf8("\xFF\xC0\xAF\xED\xA0\x80 [Normal]"),
        "\xFF\xFF\xFE",
    };
    for (const std::string& file : files) {
        // PrintToString escapes the bytes, so that a failure message stays readable.
        SCOPED_TRACE(::testing::PrintToString(file));
        const ProfileText text = DecodeProfile(file);
        EXPECT_EQ(EncodeProfile(text.encoding, text.text), file);
    }
    // Fixes what the decoded text looks like, which the round trip alone would not: ordinary
    // UTF-8, with a surrogate pair joined into one character of four bytes.
    EXPECT_EQ(DecodeProfile(Utf16Be(u"矩𝄞")).text, "矩𝄞");
}

TEST(ProfileEncoding, AValueThatIsNoUtf8GoesToUtf16AsReplacementCharacters) {
    struct Case {
        const char* what;
        std::string value;
        std::u16string written;
    };
    const Case cases[] = {
        {"UTF-8", "矩𝄞", u"矩𝄞"},
        {"a byte that starts no character",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"an overlong form, byte by byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"a character cut short", "a\xE7\x9F", u"a\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UpdateProfile(bom::Utf16Le(u"[Normal]\r\n"), "Normal", "Title", c.value),
                  bom::Utf16Le(u"[Normal]\r\nTitle=" + c.written + u"\r\n"));
    }
}

}  // namespace

namespace {

// Shapes that once made a read scan the rest of the file from every line.
TEST(IniLookupAll, FindsEveryKeyInOnePassOverAnyShapeOfFile) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "[\na\n";
    text +=
        "[Normal]\r\nTitle=x\r\n;Language_Select=5\r\nLanguage_Select=1\r\nTitle=y\r\n[Other]\r\nTitle_"
        "English=z\r\n";
    const auto values = IniLookupAll(text, "normal", {"Language_Select", "Title", "Title_English"});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], "1");
    EXPECT_EQ(values[1], "x");  // the first of a key counts
    EXPECT_EQ(values[2], std::nullopt);
    const std::string updated = IniUpdate(text, "Normal", "Title_English", "w");
    const std::string tail = "Title=y\r\nTitle_English=w\r\n[Other]\r\nTitle_English=z\r\n";
    ASSERT_GE(updated.size(), tail.size());
    EXPECT_EQ(updated.substr(updated.size() - tail.size()), tail);
    EXPECT_EQ(updated.size(), text.size() + 17);
}

}  // namespace
