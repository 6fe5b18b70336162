// The settings through the Windows profile functions.

#include "settings/Settings.h"

#include "WinTempFile.h"

#include <gtest/gtest.h>

namespace {

// The object only makes up a name and no file exists yet, so these values are the defaults, and
// reading must not create the file.
TEST(SettingsWin, DefaultsWithoutAFileAndNoFileCreated) {
    WinTempFile file;
    const PanelSettings s = ReadPanelSettings(file.path());
    EXPECT_EQ(s.languageIndex, 1);
    EXPECT_EQ(s.titleChinese, "矩阵控制软件");
    EXPECT_EQ(s.titleEnglish, "LCD Wall Control");
    EXPECT_FALSE(file.exists());
}

TEST(SettingsWin, ReadsTheLanguageAndACodePage936Title) {
    struct Case {
        const char* value;
        uint8_t language;
    };
    const Case cases[] = {{"0", 0},   {"0x1", 1}, {"$1", 1},         {"256", 0},
                          {"abc", 1}, {"", 1},    {"99999999999", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WinTempFile file;
        file.write(std::string("[Normal]\r\nLanguage_Select=") + c.value +
                   "\r\nTitle=\xBE\xD8\xD5\xF3\xBF\xD8\xD6\xC6\xC8\xED\xBC\xFE\r\nTitle_English=\r\n");
        const PanelSettings s = ReadPanelSettings(file.path());
        EXPECT_EQ(s.languageIndex, c.language);
        EXPECT_EQ(s.titleChinese, "矩阵控制软件");
        EXPECT_EQ(s.titleEnglish, "");
    }
}

TEST(SettingsWin, LongTitlesAreCutAt2047Bytes) {
    WinTempFile file;
    file.write("[Normal]\r\nTitle_English=" + std::string(3000, 'a') + "\r\n");
    EXPECT_EQ(ReadPanelSettings(file.path()).titleEnglish, std::string(2047, 'a'));
}

TEST(SettingsWin, TheFirstWriteCreatesTheFileAndOthersKeepItsLines) {
    WinTempFile file;
    ASSERT_TRUE(WriteLanguageSetting(file.path(), 0));
    EXPECT_EQ(ReadPanelSettings(file.path()).languageIndex, 0);
    EXPECT_NE(file.read().find("[Normal]"), std::string::npos);

    // This replaces the whole file, so the next write meets an existing [Normal] behind another
    // section, whose lines must stay byte for byte.
    file.write("[Other]\r\nA=1\r\n[Normal]\r\nLanguage_Select=0\r\n");
    ASSERT_TRUE(WriteLanguageSetting(file.path(), 1));
    EXPECT_EQ(ReadPanelSettings(file.path()).languageIndex, 1);
    EXPECT_NE(file.read().find("[Other]\r\nA=1\r\n"), std::string::npos);
}

}  // namespace
