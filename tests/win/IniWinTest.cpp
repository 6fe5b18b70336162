// Our INI layer against the Windows profile functions, on the same files:
// both read the same, and each reads what the other wrote.

#include "i18n/IniText.h"

#include "WinTempFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

const char* const kMissing = "<missing>";

std::string ProfileRead(const std::string& path, const char* key) {
    char buffer[2048];
    GetPrivateProfileStringA("Normal", key, kMissing, buffer, sizeof buffer, path.c_str());
    return buffer;
}

std::string OurRead(const std::string& text, const char* key) {
    return IniLookup(text, "Normal", key).value_or(kMissing);
}

TEST(IniAgainstProfileFunctions, BothReadTheSame) {
    struct Case {
        const char* what;
        std::string text;
        const char* key;
    };
    const Case cases[] = {
        {"CR LF endings", "[Normal]\r\nLanguage_Select=0\r\n", "Language_Select"},
        {"LF endings", "[Normal]\nLanguage_Select=0\n", "Language_Select"},
        {"no last line break", "[Normal]\r\nTitle=x", "Title"},
        {"blanks around the equals sign", "[Normal]\r\n  Title  =  a b  \r\n", "Title"},
        {"names in another case", "[NORMAL]\r\ntitle=x\r\n", "TITLE"},
        {"double quotes", "[Normal]\r\nTitle=\"a b\"\r\n", "Title"},
        {"single quotes", "[Normal]\r\nTitle='a'\r\n", "Title"},
        {"quotes that do not match", "[Normal]\r\nTitle=\"a'\r\n", "Title"},
        {"an empty value", "[Normal]\r\nTitle=\r\n", "Title"},
        {"repeated keys", "[Normal]\r\nTitle=a\r\nTitle=b\r\n", "Title"},
        {"a key in another section", "[Other]\r\nTitle=a\r\n", "Title"},
        {"a comment line", "[Normal]\r\n;Title=a\r\n", "Title"},
        {"text after the value", "[Normal]\r\nTitle=a ; b\r\n", "Title"},
        {"the first equals sign splits", "[Normal]\r\nTitle=a=b\r\n", "Title"},
        {"code page 936 bytes", "[Normal]\r\nTitle=\xBE\xD8\xD5\xF3\r\n", "Title"},
        {"hexadecimal language", "[Normal]\r\nLanguage_Select=0x1\r\n", "Language_Select"},
        {"other sections around", "[A]\r\nTitle=1\r\n[Normal]\r\nTitle=2\r\n[B]\r\nTitle=3\r\n", "Title"},
        {"an empty file", "", "Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinTempFile file;
        file.write(c.text);
        EXPECT_EQ(OurRead(c.text, c.key), ProfileRead(file.path(), c.key));
    }
}

TEST(IniAgainstProfileFunctions, EachReadsWhatTheOtherWrote) {
    const char* const starts[] = {
        "",
        "[Normal]\r\nLanguage_Select=1\r\nTitle=x\r\n",
        "[Other]\r\nA=1\r\n",
        "[Normal]\r\nTitle=x\r\n\r\n[Other]\r\nA=1\r\n",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        // Windows writes, we read.
        WinTempFile byWindows;
        byWindows.write(start);
        ASSERT_TRUE(WritePrivateProfileStringA("Normal", "Language_Select", "0", byWindows.path().c_str()));
        EXPECT_EQ(OurRead(byWindows.read(), "Language_Select"), "0");
        EXPECT_EQ(IniLookup(byWindows.read(), "Other", "A"), IniLookup(start, "Other", "A"));

        // We write, Windows reads.
        WinTempFile byUs;
        byUs.write(IniUpdate(start, "Normal", "Language_Select", "0"));
        EXPECT_EQ(ProfileRead(byUs.path(), "Language_Select"), "0");
        char other[16];
        GetPrivateProfileStringA("Other", "A", kMissing, other, sizeof other, byUs.path().c_str());
        EXPECT_EQ(std::string(other), IniLookup(start, "Other", "A").value_or(kMissing));
    }
}

}  // namespace
