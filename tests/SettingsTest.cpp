#include "platform/Platform.h"
#include "settings/Profile.h"
#include "settings/Settings.h"
#include "text/TextEncoding.h"
#include "text/TitleText.h"

#include "support/BomProfiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Six characters at two bytes each. The bytes are not valid UTF-8, which is what sends them down
// the code page 936 path.
const std::string kGbkTitle = "\xBE\xD8\xD5\xF3\xBF\xD8\xD6\xC6\xC8\xED\xBC\xFE";  // 矩阵控制软件

class SettingsTest : public ::testing::Test {
protected:
    std::string path() const { return dir.file("ZKP_Cfg.ini"); }
    void write(const std::string& bytes) const { dir.writeFile("ZKP_Cfg.ini", bytes); }
    // Reads through links and in binary mode, so CR LF and byte order marks are compared as
    // stored. A file that cannot be opened gives an empty string, not an error.
    std::string contents() const {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Follows links, so a dangling link counts as not existing.
    bool exists() const { return std::filesystem::exists(path()); }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        // The order in which a folder is iterated is unspecified, so the names are sorted before
        // they are compared. The sort goes by byte value: "ZKP_Cfg.ini" comes before "sub" because
        // capitals sort first.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Uses lstat, so a link is described itself and not what it points to. If the call fails, the
    // test is marked failed and a zeroed struct comes back.
    struct stat status(const std::string& file) const {
        struct stat st {};
        EXPECT_EQ(lstat(file.c_str(), &st), 0) << file;
        return st;
    }
    // Serves as the check that a file was refused: the reader reports no error, it just hands back
    // the defaults.
    void expectDefaults() const {
        const PanelSettings s = ReadPanelSettings(path());
        EXPECT_EQ(s.languageIndex, 1);
        EXPECT_EQ(s.titleChinese, "矩阵控制软件");
        EXPECT_EQ(s.titleEnglish, "LCD Wall Control");
    }

    TempDir dir;
};

// Comparing entries() with this list also catches a temporary file left in the folder.
const std::vector<std::string> kOnlyTheSettingsFile = {"ZKP_Cfg.ini"};

TEST_F(SettingsTest, WithoutAFileEverySettingHasItsDefault) {
    // The reader must not create the file as a side effect, hence the exists() check after the
    // defaults.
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
    const Case cases[] = {{"0", 0},    {"1", 1},   {"0x1", 1}, {"$1", 1},          {"256", 0},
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
    // A key that is present with an empty value stays empty; the default is only for a missing
    // key.
    EXPECT_EQ(s.titleChinese, "");
    EXPECT_EQ(s.titleEnglish, "Hall A");

    // A file from a Chinese Windows holds its title in code page 936.
    write("[Normal]\r\nTitle=" + kGbkTitle + "\r\nTitle_English=\xE5\xA4\xA7\xE5\x8E\x85\r\n");
    // The two titles in this file use different encodings, so the choice between UTF-8 and code
    // page 936 has to be made for each value and not once for the file.
    s = ReadPanelSettings(path());
    EXPECT_EQ(s.titleChinese, "矩阵控制软件");
    EXPECT_EQ(s.titleEnglish, "大厅");
}

TEST_F(SettingsTest, LongTitlesAreCutAt2047Bytes) {
    write("[Normal]\nTitle_English=" + std::string(3000, 'a') + "\n");
    // The cut is already there in the raw profile read, before the title is turned into display
    // text.
    EXPECT_EQ(ProfileReadString(path(), "Normal", "Title_English", ""), std::string(2047, 'a'));
    EXPECT_EQ(ReadPanelSettings(path()).titleEnglish, std::string(2047, 'a'));

    // 2047 bytes split the 683rd three-byte character: the title keeps 682.
    std::string chinese;
    for (int i = 0; i < 1000; ++i) chinese += "矩";
    write("[Normal]\nTitle=" + chinese + "\n");
    // 2047 / 3 is 682 with one byte over, so 2046 bytes remain. That odd byte has to go: left in
    // place, it would make the whole value invalid UTF-8.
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
    EXPECT_EQ(Cp936ToUtf8("A\xFF"
                          "B"),
              "A\xEF\xBF\xBD"
              "B");
}

TEST_F(SettingsTest, TheFirstWriteCreatesTheFile) {
    ASSERT_TRUE(WriteLanguageSetting(path(), 0));
    // A new file gets its section header and CR LF line ends. The second write replaces the value
    // in place and adds no second key.
    EXPECT_EQ(contents(), "[Normal]\r\nLanguage_Select=0\r\n");
    ASSERT_TRUE(WriteLanguageSetting(path(), 1));
    EXPECT_EQ(contents(), "[Normal]\r\nLanguage_Select=1\r\n");
    EXPECT_EQ(ReadPanelSettings(path()).languageIndex, 1);
}

TEST_F(SettingsTest, AWriteKeepsEveryOtherByte) {
    // Section and key are in another case than the writer uses, there are spaces around the equals
    // sign, lines end in LF, and the title is not UTF-8. A writer that normalised or re-encoded
    // any of this would fail the comparison.
    const std::string before =
        "; wall in hall A\n[Display]\nRows=3\n\n[normal]\nTitle=" + kGbkTitle + "\nLANGUAGE_SELECT = 1\n";
    write(before);
    // 0640 differs from what a newly created file usually gets, so a replacement that lost the old
    // mode would show.
    chmod(path().c_str(), 0640);
    ASSERT_TRUE(WriteLanguageSetting(path(), 0));
    std::string expected = before;
    // The text ends in "1\n", so the byte at size() - 2 is the digit of the value.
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
    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave the real one stale.
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(contents(), "[Normal]\nLanguage_Select=0\n");
}

TEST_F(SettingsTest, AReadOnlyFileOrFolderIsLeftAsItWas) {
    write("[Normal]\nLanguage_Select=1\n");
    chmod(path().c_str(), 0444);
    // Replacing a file by rename needs write permission on the folder only, so the system would
    // allow it here. The refusal has to come from the mode of the file itself.
    EXPECT_FALSE(WriteLanguageSetting(path(), 0));
    EXPECT_EQ(contents(), "[Normal]\nLanguage_Select=1\n");

    chmod(path().c_str(), 0644);
    std::filesystem::remove(path());
    // Now the file is gone and the folder is read-only, so there is nowhere to create it.
    chmod(dir.path().c_str(), 0555);
    EXPECT_FALSE(WriteLanguageSetting(path(), 0));
    EXPECT_FALSE(exists());
    chmod(dir.path().c_str(), 0755);
}

TEST_F(SettingsTest, OnlyARegularFileIsReadOrWritten) {
    // A plain open() of a FIFO without a writer waits for ever, and a plain
    // read() of /dev/zero never ends; a folder is no file either.
    struct Case {
        const char* what;
        // Builds the odd entry at the path it is given. It runs after sub has been created, since
        // some cases put a FIFO there or link to it.
        std::function<void(const std::string&)> make;
    };
    const std::string sub = dir.file("sub");
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a link to a FIFO",
         [&](const std::string& p) {
             ASSERT_EQ(mkfifo((sub + "/fifo").c_str(), 0644), 0);
             std::filesystem::create_symlink(sub + "/fifo", p);
         }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a link to a folder", [&](const std::string& p) { std::filesystem::create_symlink(sub, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directory(sub);
        c.make(path());
        // Taken before the read and the write, so that the entry can be shown to be the same one
        // afterwards.
        const struct stat before = status(path());

        expectDefaults();
        EXPECT_FALSE(WriteLanguageSetting(path(), 0));
        const struct stat after = status(path());
        // The same inode and file type mean the entry was not replaced by a regular file, which a
        // rename over it would have done.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(entries(), (std::vector<std::string>{"ZKP_Cfg.ini", "sub"}));

        // remove_all deletes a link and not its target, so /dev/zero and sub are not touched by
        // this call.
        std::filesystem::remove_all(path());
        std::filesystem::remove_all(sub);
    }
}

TEST_F(SettingsTest, AFileBeyondTheSizeLimitIsNeitherReadNorWritten) {
    const std::string head = "[Normal]\r\nLanguage_Select=0\r\n";
    // Sparse: the rest of the file reads as NUL bytes.
    const auto makeFile = [&](uint64_t size) {
        // The head is written first and truncate then stretches the file to the wanted size, so
        // the key sits at the start and the padding takes hardly any disk space.
        write(head);
        ASSERT_EQ(truncate(path().c_str(), static_cast<off_t>(size)), 0);
    };

    // The limit is inclusive: a file of exactly this size is still read. Replacing "0" with "10"
    // adds one byte and would make it limit + 1, so that write is refused and the size stays.
    makeFile(kProfileSizeLimit);
    EXPECT_EQ(ProfileReadString(path(), "Normal", "Language_Select", ""), "0");
    // A write that would take it beyond the limit fails.
    EXPECT_FALSE(ProfileWriteString(path(), "Normal", "Language_Select", "10"));
    EXPECT_EQ(status(path()).st_size, static_cast<off_t>(kProfileSizeLimit));

    makeFile(kProfileSizeLimit + 1);
    // The file says language 0 and the default is 1, so getting the defaults proves that the
    // content was not used.
    expectDefaults();
    EXPECT_FALSE(WriteLanguageSetting(path(), 1));
    EXPECT_EQ(status(path()).st_size, static_cast<off_t>(kProfileSizeLimit + 1));
    std::ifstream in(path(), std::ios::binary);
    // Comparing the first bytes is enough to see that the value was not edited, without loading
    // the whole file.
    std::string start(head.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head);
    EXPECT_EQ(entries(), kOnlyTheSettingsFile);
}

// A write goes to ZKP_Cfg.ini.tmp and renames it; one killed in between
// leaves that file behind, in whatever state.
TEST_F(SettingsTest, AWriteAfterOneCutShortByACrashLeavesOnlyTheSettingsFile) {
    // A second folder, so that the link targets do not appear in entries().
    TempDir elsewhere;
    elsewhere.writeFile("keep.ini", "[Normal]\nLanguage_Select=1\n");
    const std::string temp = path() + ".tmp";
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    // Each leftover would trip a plain open for writing in its own way: a read-only file refuses
    // it, a link leads the bytes to another file, a dangling link creates its target, and a FIFO
    // blocks until a reader comes.
    const Case cases[] = {
        {"half written", [&] { dir.writeFile("ZKP_Cfg.ini.tmp", "[Normal]\r\nLangu"); }},
        {"read-only",
         [&] {
             dir.writeFile("ZKP_Cfg.ini.tmp", "[Normal]\r\nLanguage_Select=1\r\n");
             chmod(temp.c_str(), 0444);
         }},
        {"a link to another file, which is not written through",
         [&] { std::filesystem::create_symlink(elsewhere.file("keep.ini"), temp); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(elsewhere.file("gone.ini"), temp); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(temp.c_str(), 0644), 0); }},
    };
    // Both starting points matter: with no settings file the write creates one with CR LF,
    // otherwise it edits the old text and keeps its LF ends and the title.
    for (const bool fileExists : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (fileExists ? ", settings file there" : ", no settings file yet"));
            std::filesystem::remove(path());
            if (fileExists) write("[Normal]\nLanguage_Select=1\nTitle=x\n");
            c.leave();

            ASSERT_TRUE(WriteLanguageSetting(path(), 0));
            EXPECT_EQ(contents(), fileExists ? "[Normal]\nLanguage_Select=0\nTitle=x\n"
                                             : "[Normal]\r\nLanguage_Select=0\r\n");
            EXPECT_EQ(entries(), kOnlyTheSettingsFile);
            // Nor is one left by a write that succeeds.
            ASSERT_TRUE(WriteLanguageSetting(path(), 1));
            EXPECT_EQ(entries(), kOnlyTheSettingsFile);
        }
    }
    // The old value 1 shows that the link at the temporary name was removed or replaced, not
    // written through. Likewise the dangling link must not have brought its target into being.
    EXPECT_EQ(ProfileReadString(elsewhere.file("keep.ini"), "Normal", "Language_Select", ""), "1");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("gone.ini")));
}

// Panels sharing a folder write at the same time: each write reads, edits
// and replaces the file, and none may fail or undo another's.
TEST_F(SettingsTest, WritersAtTheSameTimeTakeTurns) {
    const int writers = 3;
    const int writes = 30;
    std::vector<pid_t> children;
    // There is no settings file at the start, so the children also compete to create it.
    for (int w = 0; w < writers; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            for (int i = 1; i <= writes; ++i) {
                // Each child has a key of its own. If two writers read the same old text, the
                // later one would put back the other's earlier number, and the loss would show in
                // the final values.
                failed +=
                    !ProfileWriteString(path(), "Normal", "Writer" + std::to_string(w), std::to_string(i));
            }
            // The exit status carries the count of failures; at most 30, it fits the eight bits
            // available. _exit skips destructors and exit handlers, so the child does not tear
            // down the fixture that the parent still uses.
            _exit(failed);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "failed writes: " << WEXITSTATUS(status);
    }
    for (int w = 0; w < writers; ++w) {
        // The last number written by each child is 30, and it must have survived the other
        // writers.
        EXPECT_EQ(ProfileReadString(path(), "Normal", "Writer" + std::to_string(w), ""),
                  std::to_string(writes));
    }
    EXPECT_EQ(entries(), kOnlyTheSettingsFile);
}

TEST_F(SettingsTest, AHardLinkedFileIsWrittenInPlace) {
    dir.writeFile("shared/ZKP_Cfg.ini", "[Normal]\nLanguage_Select=1\nTitle=x\n");
    ASSERT_EQ(link(dir.file("shared/ZKP_Cfg.ini").c_str(), path().c_str()), 0);
    // Renaming a new file over one name would give that name a new inode and leave the other name
    // with the old text. An unchanged inode and a link count of 2 rule that out.
    const ino_t inode = status(path()).st_ino;
    struct Case {
        const char* value;
        const char* after;
    };
    // Longer and shorter than before: no old byte is left at the end.
    const Case cases[] = {{"100", "[Normal]\nLanguage_Select=100\nTitle=x\n"},
                          {"0", "[Normal]\nLanguage_Select=0\nTitle=x\n"}};
    // The second case starts from the result of the first: the value grows from 1 to 100, then
    // shrinks to 0, which makes the file two bytes shorter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(ProfileWriteString(path(), "Normal", "Language_Select", c.value));
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(ProfileReadString(dir.file("shared/ZKP_Cfg.ini"), "Normal", "Language_Select", ""),
                  c.value);
        EXPECT_EQ(status(path()).st_ino, inode);
        EXPECT_EQ(status(path()).st_nlink, 2u);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"ZKP_Cfg.ini", "shared"}));
}

TEST_F(SettingsTest, AWriteGoesThroughSymbolicLinksAndKeepsThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
        const char* real;                                        // the file written, under the folder
        bool realExists;
    };
    const Case cases[] = {
        {"a relative link", {{"ZKP_Cfg.ini", "real/settings.ini"}}, "real/settings.ini", true},
        {"a chain of links",
         {{"ZKP_Cfg.ini", dir.file("real/middle.ini")}, {"real/middle.ini", "../real/settings.ini"}},
         "real/settings.ini",
         true},
        {"a dangling link: the file it names is made",
         {{"ZKP_Cfg.ini", dir.file("real/settings.ini")}},
         "real/settings.ini",
         false},
        {"a dangling relative link", {{"ZKP_Cfg.ini", "real/settings.ini"}}, "real/settings.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.makeDirs("real");
        if (c.realExists) dir.writeFile(c.real, "[Normal]\nLanguage_Select=1\n");
        for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir.file(name));

        ASSERT_TRUE(WriteLanguageSetting(path(), 0));
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
            EXPECT_EQ(std::filesystem::read_symlink(dir.file(name)).string(), target) << name;
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(c.real))));
        EXPECT_EQ(contents(),
                  c.realExists ? "[Normal]\nLanguage_Select=0\n" : "[Normal]\r\nLanguage_Select=0\r\n");
        EXPECT_EQ(ReadPanelSettings(path()).languageIndex, 0);

        std::filesystem::remove(path());
        std::filesystem::remove_all(dir.file("real"));
        EXPECT_EQ(entries(), std::vector<std::string>{});
    }

    // A link to a folder that does not exist: nothing is made.
    std::filesystem::create_symlink(dir.file("gone/settings.ini"), path());
    EXPECT_FALSE(WriteLanguageSetting(path(), 0));
    EXPECT_EQ(entries(), kOnlyTheSettingsFile);
    // A loop of links.
    std::filesystem::create_symlink(path(), dir.file("loop"));
    std::filesystem::remove(path());
    std::filesystem::create_symlink(dir.file("loop"), path());
    expectDefaults();
    EXPECT_FALSE(WriteLanguageSetting(path(), 0));
}

TEST_F(SettingsTest, AWriteKeepsTheModeAndTheOwner) {
    // Root can give the file to anyone; anyone else keeps it their own.
    const bool root = geteuid() == 0;
    // chown accepts numbers that belong to no account, so root can use 4321 without such a user
    // existing.
    const uid_t owner = root ? 4321 : geteuid();
    const gid_t group = root ? 4321 : getegid();
    // With a umask of 022 a new file asked for as 0664 comes out as 0644, so the writer cannot
    // rely on the mode given at creation. 02660 adds the set-group-ID bit, which is why the check
    // masks with 07777.
    for (const mode_t mode : {0640, 0600, 0664, 0604, 02660}) {
        SCOPED_TRACE(mode);
        write("[Normal]\r\nLanguage_Select=1\r\n");
        ASSERT_EQ(chown(path().c_str(), owner, group), 0);
        // The mode is set after the owner because chown may clear the set-ID bits.
        ASSERT_EQ(chmod(path().c_str(), mode), 0);

        ASSERT_TRUE(WriteLanguageSetting(path(), 0));
        EXPECT_EQ(contents(), "[Normal]\r\nLanguage_Select=0\r\n");
        const struct stat st = status(path());
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(entries(), kOnlyTheSettingsFile);
    }
}

// Someone else's file that we may write but not give back to its owner
// (we are not root) is written in place rather than made ours.
TEST_F(SettingsTest, AnotherUsersFileIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    write("[Normal]\r\nLanguage_Select=1\r\nTitle=x\r\n");
    ASSERT_EQ(chown(path().c_str(), 4321, 4321), 0);
    ASSERT_EQ(chmod(path().c_str(), 0666), 0);
    // With the folder open to everyone, the other user could also rename a new file into place.
    // The unchanged inode then shows that writing in place was chosen and not forced.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const ino_t inode = status(path()).st_ino;

    // Root is given up in a child, since the parent could not get it back and needs it for the
    // rest of the run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nobody
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        // Exit code 0 means written, 1 that the write failed, and 2 that the user could not be
        // changed. Groups go before the user ID, because after setuid the process may no longer
        // change them.
        _exit(dropped ? (WriteLanguageSetting(path(), 0) ? 0 : 1) : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(contents(), "[Normal]\r\nLanguage_Select=0\r\nTitle=x\r\n");
    // The local int status hides the fixture's method, hence this->.
    const struct stat st = this->status(path());
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4321u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(entries(), kOnlyTheSettingsFile);
}

TEST_F(SettingsTest, AFileWithAByteOrderMarkIsReadAndWrittenInItsEncoding) {
    for (const bom::Case& c : bom::Cases()) {
        SCOPED_TRACE(c.what);
        write(c.file);
        // A case without a value expects the key not to be found, so the read must return the
        // fallback text.
        EXPECT_EQ(ProfileReadString(path(), "Normal", c.key, "<missing>"), c.value.value_or("<missing>"));
        ASSERT_TRUE(WriteLanguageSetting(path(), 0));
        EXPECT_EQ(contents(), c.afterWrite);
    }
}

TEST_F(SettingsTest, TitlesFromAFileWithAByteOrderMark) {
    struct Case {
        const char* what;
        // A std::string because UTF-16 text holds zero bytes, at which a plain C string would end.
        std::string file;
        const char* title;
    };
    const Case cases[] = {
        {"UTF-16 LE", bom::Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\nTitle=矩阵\r\nTitle_English=Hall\r\n"),
         "矩阵"},
        {"UTF-16 BE", bom::Utf16Be(u"[Normal]\nLanguage_Select=0\nTitle=矩阵\nTitle_English=Hall"), "矩阵"},
        {"UTF-8", bom::Utf8("[Normal]\r\nLanguage_Select=0\r\nTitle=矩阵\r\nTitle_English=Hall\r\n"), "矩阵"},
        // Without the mark these would be taken for code page 936 bytes.
        {"a Greek letter alone",
         bom::Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\nTitle=Ω\r\nTitle_English=Hall"), "Ω"},
        {"a lone surrogate",
         bom::Utf16Le(u"[Normal]\r\nLanguage_Select=0\r\nTitle=" + std::u16string(bom::kLoneSurrogate) +
                      u"b\r\nTitle_English=Hall"),
         "\xEF\xBF\xBD"
         "b"},
        // Bytes that are no UTF-8 are code page 936 as ever.
        {"code page 936 behind a UTF-8 mark",
         bom::Utf8("[Normal]\r\nLanguage_Select=0\r\nTitle=\xBE\xD8\xD5\xF3\r\nTitle_English=Hall\r\n"),
         "矩阵"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        const PanelSettings s = ReadPanelSettings(path());
        // Neither 0 nor "Hall" is a default, so these checks fail if the file was not decoded at
        // all.
        EXPECT_EQ(s.languageIndex, 0);
        EXPECT_EQ(s.titleChinese, c.title);
        EXPECT_EQ(s.titleEnglish, "Hall");
    }
}

}  // namespace

namespace {

// An installed copy's files: $XDG_CONFIG_HOME/lcdwall when that is an
// absolute path, else ~/.config/lcdwall, as the base directory rules say.
TEST(UserFilesFolderPosix, FollowsXdgConfigHomeAndHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because setenv and unsetenv may invalidate what getenv returned. Afterwards
    // the old pointers are only tested for null, to tell an unset variable from an empty one.
    const std::string config = savedConfig ? savedConfig : "";
    const std::string home = savedHome ? savedHome : "";
    struct Case {
        const char* config;  // nullptr: unset
        const char* home;
        std::string folder;
    };
    // A relative or empty XDG_CONFIG_HOME is treated like an unset one. With no usable HOME
    // either, the result is empty and not a path such as "/.config/lcdwall".
    const Case cases[] = {
        {"/srv/conf", "/home/op", "/srv/conf/lcdwall"},
        {"relative/conf", "/home/op", "/home/op/.config/lcdwall"},
        {nullptr, "/home/op", "/home/op/.config/lcdwall"},
        {"", "/home/op", "/home/op/.config/lcdwall"},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(unset)");
        if (c.config) {
            setenv("XDG_CONFIG_HOME", c.config, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        setenv("HOME", c.home, 1);
        EXPECT_EQ(UserFilesFolder(), c.folder);
    }
    // Later tests run in the same process, so a variable that was unset before is unset again and
    // not left empty.
    savedConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
