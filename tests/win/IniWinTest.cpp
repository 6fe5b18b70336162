// Our INI layer against the Windows profile functions, on the same files:
// both read the same, and each reads what the other wrote; on files with a
// byte-order mark, also the same bytes after a write.

#include "platform/Wide.h"
#include "settings/IniText.h"
#include "settings/ProfileEncoding.h"

#include "WinTempFile.h"
#include "support/BomProfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

const char* const kMissing = "<missing>";

// Asks Windows for a key of [Normal] through the A function, which gives the value in the ANSI
// code page. The path must be a full one, since Windows looks for a bare file name in its own
// folder. The buffer holds 2047 characters and the closing zero; a longer value would be cut.
std::string ProfileRead(const std::string& path, const char* key) {
    char buffer[2048];
    GetPrivateProfileStringA("Normal", key, kMissing, buffer, sizeof buffer, path.c_str());
    return buffer;
}

// The W function, whose value is not converted to the ANSI code page, in
// UTF-8: what our layer gives for a file with a byte-order mark.
std::string ProfileReadUtf8(const std::string& path, const char* key) {
    // Widens byte by byte, which is right for ASCII alone, so the key and the path must be ASCII.
    const auto wide = [](const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); };
    wchar_t buffer[2048];
    // The size counts characters, not bytes, hence the division. The result is the number of
    // characters copied without the closing zero, so the string is built with exactly that length.
    const DWORD n = GetPrivateProfileStringW(L"Normal", wide(key).c_str(), wide(kMissing).c_str(), buffer,
                                             sizeof buffer / sizeof buffer[0], wide(path).c_str());
    return Narrow(std::wstring(buffer, n));
}

// Takes the file's contents, where ProfileRead takes its path.
std::string OurRead(const std::string& file, const char* key) {
    return LookupInProfile(file, "Normal", key).value_or(kMissing);
}

// No expected values are written down: Windows is the reference, and our layer must give the same
// answer. Windows reads the text from a temporary file, while our layer gets the same bytes from
// memory.
TEST(IniAgainstProfileFunctions, BothReadTheSame) {
    struct Case {
        const char* what;
        std::string text;
        const char* key;
    };
    // Each entry varies the file's form around one lookup. For "repeated keys", say, the test
    // doesn't name the winner, only that both sides choose the same one. The substr(2) in the case
    // without a mark cuts off the two bytes of the UTF-16 mark and leaves the text as it is.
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
        {"UTF-16 LE with its mark", bom::Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\n"), "Language_Select"},
        {"UTF-16 BE with its mark", bom::Utf16Be(u"[Normal]\r\nLanguage_Select=0\r\n"), "Language_Select"},
        {"UTF-8 with its mark", bom::Utf8("[Normal]\r\nLanguage_Select=0\r\n"), "Language_Select"},
        {"UTF-16 LE, LF endings and blanks",
         bom::Utf16Le(u"[Other]\nTitle=1\n\n [ normal ]\n  Title = a b \n"), "Title"},
        {"UTF-16 LE, quotes and a comment", bom::Utf16Le(u"[Normal]\r\n;Title=a\r\nTitle='b'\r\n"), "Title"},
        {"UTF-16 LE without a mark", bom::Utf16Le(u"[Normal]\r\nTitle=x\r\n").substr(2), "Title"},
        {"UTF-8 with its mark, a second mark", bom::Utf8(bom::Utf8("[Normal]\r\nTitle=x\r\n")), "Title"},
        {"a mark after blanks", " \xEF\xBB\xBF[Normal]\r\nTitle=x\r\n", "Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinTempFile file;
        file.write(c.text);
        // EXPECT lets the remaining cases run after a mismatch, and the trace above names the one
        // that failed.
        EXPECT_EQ(OurRead(c.text, c.key), ProfileRead(file.path(), c.key));
    }
}

// Values beyond ASCII from files with a mark, compared in UTF-8.
TEST(IniAgainstProfileFunctions, BothReadTheSameCharactersFromUnicodeFiles) {
    // Goes at the very end of a file below, so that the text stops in the middle of a surrogate
    // pair.
    const std::u16string lone = bom::kLoneSurrogate;
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"a lone low surrogate", bom::Utf16Le(u"[Normal]\r\nTitle=a" + std::u16string(1, 0xDC00) + u"b\r\n")},
        {"surrogates out of order",
         bom::Utf16Be(u"[Normal]\r\nTitle=" + std::u16string{0xDC00, 0xD800} + u"\r\n")},
        {"a high surrogate cut off by the end", bom::Utf16Le(u"[Normal]\r\nTitle=x" + lone)},
        {"a section named in Chinese before",
         bom::Utf16Le(u"[设置]\r\nTitle=y\r\n[Normal]\r\nTitle=矩阵\r\n")},
        {"quotes around Chinese", bom::Utf16Be(u"[Normal]\n  Title = \"矩阵 𝄞\"  \n")},
        {"a UTF-8 title with LF endings", bom::Utf8("[Normal]\nTitle=Ωmega 大厅\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinTempFile file;
        file.write(c.file);
        // The W function is needed here: on the way through the ANSI code page, characters that it
        // lacks would be lost before the comparison.
        EXPECT_EQ(ProfileReadUtf8(file.path(), "Title"), OurRead(c.file, "Title"));
    }
}

// Checks both sides against the values and bytes recorded in bom::Cases(), not just against each
// other, so a mistake that both shared would show as well. The reads come first because the write
// changes the file on disk.
TEST(IniAgainstProfileFunctions, FilesWithAByteOrderMarkReadAndWriteTheSame) {
    for (const bom::Case& c : bom::Cases()) {
        SCOPED_TRACE(c.what);
        WinTempFile file;
        file.write(c.file);
        EXPECT_EQ(ProfileReadUtf8(file.path(), c.key), c.value.value_or(kMissing));
        // Compares the optional itself, so an absent key is told from a value that happens to read
        // like kMissing.
        EXPECT_EQ(LookupInProfile(c.file, "Normal", c.key), c.value);

        // Windows changes the file in place. UpdateProfile further down starts from the untouched
        // c.file in memory, so both writes have the same starting point.
        ASSERT_TRUE(WritePrivateProfileStringA("Normal", "Language_Select", "0", file.path().c_str()));
        EXPECT_EQ(file.read(), c.afterWrite);
        EXPECT_EQ(UpdateProfile(c.file, "Normal", "Language_Select", "0"), c.afterWrite);
    }
}

// Writes the same key from each side in turn and reads it with the other. The bytes may differ
// between the two, so the values are compared: the new one, and the one in [Other] that the write
// must not disturb.
TEST(IniAgainstProfileFunctions, EachReadsWhatTheOtherWrote) {
    // The starts cover an empty file, a key to replace, a missing section, and a key to add to a
    // section that another one follows. The last three do the same with byte-order marks.
    const std::string starts[] = {
        "",
        "[Normal]\r\nLanguage_Select=1\r\nTitle=x\r\n",
        "[Other]\r\nA=1\r\n",
        "[Normal]\r\nTitle=x\r\n\r\n[Other]\r\nA=1\r\n",
        // Files that Windows writes back with other line ends and blanks than ours.
        bom::Utf16Le(u"[Other]\n A = 1 \n\n[Normal]\nLanguage_Select=1"),
        bom::Utf16Be(u"; wall\n[Normal]\n\n[Other]\nA=1\n"),
        bom::Utf8("[Normal]\nTitle=\xBE\xD8\n[Other]\nA=1"),
    };
    for (const std::string& start : starts) {
        // Shows the text with its control characters escaped, so line ends and marks can be read
        // in a failure message.
        SCOPED_TRACE(::testing::PrintToString(start));
        // Windows writes, we read.
        WinTempFile byWindows;
        byWindows.write(start);
        // ASSERT, since the checks below mean nothing if the write failed.
        ASSERT_TRUE(WritePrivateProfileStringA("Normal", "Language_Select", "0", byWindows.path().c_str()));
        EXPECT_EQ(OurRead(byWindows.read(), "Language_Select"), "0");
        // Where the start has no [Other], as in the empty one, both lookups come back without a
        // value and still match.
        EXPECT_EQ(LookupInProfile(byWindows.read(), "Other", "A"), LookupInProfile(start, "Other", "A"));
        // The write must keep the encoding: a UTF-16 file must not come back as plain bytes.
        EXPECT_EQ(DecodeProfile(byWindows.read()).encoding, DecodeProfile(start).encoding);

        // We write, Windows reads.
        WinTempFile byUs;
        // UpdateProfile returns the whole new contents, which are put on disk for Windows to read.
        byUs.write(UpdateProfile(start, "Normal", "Language_Select", "0"));
        EXPECT_EQ(ProfileRead(byUs.path(), "Language_Select"), "0");
        // Room enough for "<missing>", nine characters and the closing zero, and for the "1" in
        // the files above.
        char other[16];
        GetPrivateProfileStringA("Other", "A", kMissing, other, sizeof other, byUs.path().c_str());
        EXPECT_EQ(std::string(other), LookupInProfile(start, "Other", "A").value_or(kMissing));
    }
}

}  // namespace
