#include "i18n/Profile.h"
#include "i18n/Settings.h"
#include "i18n/TextEncoding.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kGbkTitle = "\xBE\xD8\xD5\xF3\xBF\xD8\xD6\xC6\xC8\xED\xBC\xFE";  // 矩阵控制软件

class SettingsTest : public ::testing::Test {
protected:
    std::string path() const { return dir.file("ZKP_Cfg.ini"); }
    void write(const std::string& bytes) const { dir.writeFile("ZKP_Cfg.ini", bytes); }
    std::string contents() const {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists() const { return std::filesystem::exists(path()); }

    TempDir dir;
};

TEST_F(SettingsTest, WithoutAFileEverySettingHasItsDefault) {
    const PanelSettings s = ReadPanelSettings(path());
    EXPECT_EQ(s.languageIndex, 1);
    EXPECT_EQ(s.titleChinese, "矩阵控制软件");
    EXPECT_EQ(s.titleEnglish, "LCD Wall Control");
    EXPECT_FALSE(exists());

    // A folder where the file should be cannot be read either.
    dir.makeDirs("ZKP_Cfg.ini");
    EXPECT_EQ(ReadPanelSettings(path()).languageIndex, 1);
}

TEST_F(SettingsTest, LanguageTakesTheLow8BitsOfTheNumber) {
    struct Case {
        const char* value;
        uint8_t language;
    };
    const Case cases[] = {{"0", 0},   {"1", 1},   {"0x1", 1}, {"$1", 1},          {"256", 0},
                          {"-1", 255}, {"abc", 1}, {"", 1},    {"99999999999", 1}, {"2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        write(std::string("[Normal]\r\nLanguage_Select=") + c.value + "\r\n");
        EXPECT_EQ(ReadPanelSettings(path()).languageIndex, c.language);
    }
}

TEST_F(SettingsTest, TitlesAreReadAsTheyAreWritten) {
    write("[Normal]\nTitle=\nTitle_English=Hall A\n");
    PanelSettings s = ReadPanelSettings(path());
    EXPECT_EQ(s.titleChinese, "");
    EXPECT_EQ(s.titleEnglish, "Hall A");

    // A file from a Chinese Windows holds its title in code page 936.
    write("[Normal]\r\nTitle=" + kGbkTitle + "\r\nTitle_English=\xE5\xA4\xA7\xE5\x8E\x85\r\n");
    s = ReadPanelSettings(path());
    EXPECT_EQ(s.titleChinese, "矩阵控制软件");
    EXPECT_EQ(s.titleEnglish, "大厅");
}

TEST_F(SettingsTest, LongTitlesAreCutAt2047Bytes) {
    write("[Normal]\nTitle_English=" + std::string(3000, 'a') + "\n");
    EXPECT_EQ(ProfileReadString(path(), "Normal", "Title_English", ""), std::string(2047, 'a'));
    EXPECT_EQ(ReadPanelSettings(path()).titleEnglish, std::string(2047, 'a'));

    // 2047 bytes split the 683rd three-byte character: the title keeps 682.
    std::string chinese;
    for (int i = 0; i < 1000; ++i) chinese += "矩";
    write("[Normal]\nTitle=" + chinese + "\n");
    EXPECT_EQ(ReadPanelSettings(path()).titleChinese, chinese.substr(0, 682 * 3));
}

TEST(TextEncoding, DecodesCodePage936WhenTheBytesAreNoUtf8) {
    EXPECT_TRUE(IsValidUtf8("矩阵 LCD"));
    EXPECT_FALSE(IsValidUtf8(kGbkTitle));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE7\x9F"));      // cut short
    EXPECT_EQ(DisplayText(kGbkTitle), "矩阵控制软件");
    EXPECT_EQ(DisplayText("矩阵"), "矩阵");
    EXPECT_EQ(Cp936ToUtf8("A\xFF" "B"), "A\xEF\xBF\xBD" "B");
}

TEST_F(SettingsTest, TheFirstWriteCreatesTheFile) {
    ASSERT_TRUE(WriteLanguageSetting(path(), 0));
    EXPECT_EQ(contents(), "[Normal]\r\nLanguage_Select=0\r\n");
    ASSERT_TRUE(WriteLanguageSetting(path(), 1));
    EXPECT_EQ(contents(), "[Normal]\r\nLanguage_Select=1\r\n");
    EXPECT_EQ(ReadPanelSettings(path()).languageIndex, 1);
}

TEST_F(SettingsTest, AWriteKeepsEveryOtherByte) {
    const std::string before =
        "; wall in hall A\n[Display]\nRows=3\n\n[normal]\nTitle=" + kGbkTitle + "\nLANGUAGE_SELECT = 1\n";
    write(before);
    chmod(path().c_str(), 0640);
    ASSERT_TRUE(WriteLanguageSetting(path(), 0));
    std::string expected = before;
    expected.replace(expected.size() - 2, 1, "0");
    EXPECT_EQ(contents(), expected);
    struct stat st {};
    stat(path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing is left behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(SettingsTest, AWriteFollowsALink) {
    dir.writeFile("real/ZKP_Cfg.ini", "[Normal]\nLanguage_Select=1\n");
    dir.symlink(dir.file("real/ZKP_Cfg.ini"), "ZKP_Cfg.ini");
    ASSERT_TRUE(WriteLanguageSetting(path(), 0));
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(contents(), "[Normal]\nLanguage_Select=0\n");
}

TEST_F(SettingsTest, AReadOnlyFileOrFolderIsLeftAsItWas) {
    write("[Normal]\nLanguage_Select=1\n");
    chmod(path().c_str(), 0444);
    EXPECT_FALSE(WriteLanguageSetting(path(), 0));
    EXPECT_EQ(contents(), "[Normal]\nLanguage_Select=1\n");

    chmod(path().c_str(), 0644);
    std::filesystem::remove(path());
    chmod(dir.path().c_str(), 0555);
    EXPECT_FALSE(WriteLanguageSetting(path(), 0));
    EXPECT_FALSE(exists());
    chmod(dir.path().c_str(), 0755);
}

}  // namespace
