// The log file's writer: each line byte for byte in the file of its stamp's
// day, appended after a restart; a folder that cannot be written is told
// once and gets nothing; a failure later is told once, and the lines that
// waited follow when writing works again; lines beyond the bound are
// counted in the file where they are missing.

#include "log/LogFile.h"
#include "platform/Platform.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writers whose today is 2024-03-09, whose failed writes are tried again
// at once, and whose reports are kept.
class LogFileTest : public ::testing::Test {
protected:
    std::unique_ptr<LogFile> open(const std::string& folder, size_t bound = 10000) {
        LogFile::Options options;
        options.bound = bound;
        options.retryMs = 10;
        options.today = [] { return std::string("2024-03-09"); };
        options.leftOutText = [](uint64_t count) { return std::to_string(count) + " left out"; };
        options.report = [this](const std::string& file, bool writable) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back((writable ? "writable " : "unwritable ") + file);
        };
        return std::make_unique<LogFile>(folder, std::move(options));
    }
    std::vector<std::string> reports() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    void clearReports() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
    }
    // A writer of `bound` lines whose folder was a regular file while
    // numbered(1) … numbered(count) were appended: the first `bound` of them
    // wait, the others were dropped; the folder can be made now.
    std::unique_ptr<LogFile> overfilled(size_t bound, int count) {
        dir.writeFile("logs", "not a folder: nothing is written, so lines wait");
        auto log = open(logs, bound);
        for (int k = 1; k <= count; ++k) log->Append(numbered(k));
        EXPECT_TRUE(Eventually([&] { return !reports().empty(); }));
        fs::remove(logs);
        return log;
    }
    static std::string numbered(int k) {
        return "2024-03-09 10:00:0" + std::to_string(k) + " line " + std::to_string(k);
    }
    static std::string fileOf(const std::string& folder, const std::string& date) {
        return folder + "/" + LogFile::FileName(date);
    }
    static std::string read(const std::string& file) {
        return ReadSmallFile(file, 1 << 20).value_or("<no file>");
    }

    TempDir dir;
    const std::string logs = dir.file("logs");

private:
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

const std::string kEnd = kLineEnding;

TEST_F(LogFileTest, LinesGoOutByteForByteInTheFolderItMakesAndARestartAppends) {
    const std::string folder = dir.file("日志");  // UTF-8, as lcdwall.ini gives it
    open(folder).reset();                         // started and ended without a line: today's file, empty
    EXPECT_EQ(read(fileOf(folder, "2024-03-09")), "");
    {
        auto log = open(folder);
        log->Append("2024-03-09 10:00:00 CMD: 33 56 31 32 2E ");
        log->Append("2024-03-09 10:00:01 路由记录 C:\\lcdwall\\routing.txt 无法写入");
        log->Append("2024-03-09 10:00:02 a line\nthat the window shows as three\r\nlines");
        log->Append("2024-03-09 10:00:03 ");
    }
    {
        auto log = open(folder);
        log->Append("2024-03-09 10:00:04 after a restart");
    }
    EXPECT_EQ(read(fileOf(folder, "2024-03-09")),
              "2024-03-09 10:00:00 CMD: 33 56 31 32 2E " + kEnd +
                  "2024-03-09 10:00:01 路由记录 C:\\lcdwall\\routing.txt 无法写入" + kEnd +
                  "2024-03-09 10:00:02 a line" + kEnd + "that the window shows as three" + kEnd + "lines" +
                  kEnd + "2024-03-09 10:00:03 " + kEnd + "2024-03-09 10:00:04 after a restart" + kEnd);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(LogFileTest, ALineGoesToTheFileOfItsOwnStampsDay) {
    {
        auto log = open(logs);
        log->Append("2024-03-09 23:59:59 before midnight");
        log->Append("2024-03-10 00:00:00 after midnight\nits second line");
        log->Append("(a line without a stamp: the day of the line before)");
        log->Append("2024-03-09 23:59:59 stamped before midnight, written after");
        log->Append("2024-03-10 00:00:01 back on the new day");
    }
    EXPECT_EQ(read(fileOf(logs, "2024-03-09")),
              "2024-03-09 23:59:59 before midnight" + kEnd +
                  "2024-03-09 23:59:59 stamped before midnight, written after" + kEnd);
    EXPECT_EQ(read(fileOf(logs, "2024-03-10")), "2024-03-10 00:00:00 after midnight" + kEnd +
                                                    "its second line" + kEnd +
                                                    "(a line without a stamp: the day of the line before)" +
                                                    kEnd + "2024-03-10 00:00:01 back on the new day" + kEnd);
}

TEST_F(LogFileTest, AFolderThatCannotBeWrittenIsToldOnceAndGetsNothing) {
    dir.writeFile("file", "a regular file");
    const struct {
        const char* what;
        std::string folder;
    } cases[] = {
        {"a folder under a regular file", dir.file("file/logs")},
        {"a folder whose parent is missing: only the folder itself is made", dir.file("missing/logs")},
        {"a regular file where the folder should be", dir.file("file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = open(c.folder);
        for (int k = 0; k < 3; ++k) log->Append("2024-03-09 10:00:0" + std::to_string(k) + " lost");
        EXPECT_TRUE(Eventually([&] { return !reports().empty(); }));
        log.reset();
        EXPECT_EQ(reports(), std::vector<std::string>{"unwritable " + fileOf(c.folder, "2024-03-09")});
        EXPECT_FALSE(PathExists(fileOf(c.folder, "2024-03-09")));
        EXPECT_FALSE(PathExists(dir.file("missing")));
        EXPECT_EQ(read(dir.file("file")), "a regular file");
        clearReports();
    }
}

TEST_F(LogFileTest, AFailureLaterIsToldOnceAndTheLinesThatWaitedFollowWhenItWorksAgain) {
    auto log = open(logs);
    log->Append("2024-03-09 23:59:59 written");
    dir.makeDirs("logs/lcdwall-2024-03-10.log");  // a folder where the new day's file goes
    log->Append("2024-03-10 00:00:00 waits");
    log->Append("2024-03-10 00:00:01 waits too");
    const std::string newDay = fileOf(logs, "2024-03-10");
    ASSERT_TRUE(Eventually([&] { return !reports().empty(); }));
    fs::remove(newDay);
    ASSERT_TRUE(Eventually([&] { return reports().size() == 2; }));
    log.reset();
    EXPECT_EQ(reports(), (std::vector<std::string>{"unwritable " + newDay, "writable " + newDay}));
    EXPECT_EQ(read(fileOf(logs, "2024-03-09")), "2024-03-09 23:59:59 written" + kEnd);
    EXPECT_EQ(read(newDay), "2024-03-10 00:00:00 waits" + kEnd + "2024-03-10 00:00:01 waits too" + kEnd);
}

TEST_F(LogFileTest, LinesBeyondTheBoundAreCountedWhereTheyAreMissing) {
    auto log = overfilled(3, 7);
    const std::string file = fileOf(logs, "2024-03-09");
    const std::string waited = numbered(1) + kEnd + numbered(2) + kEnd + numbered(3) + kEnd;
    ASSERT_TRUE(Eventually([&] { return read(file) == waited; })) << read(file);
    // The next line finds room: the count goes before it, stamped as the
    // first line that was dropped.
    log->Append(numbered(8));
    log->Append(numbered(9));
    log.reset();
    EXPECT_EQ(read(file),
              waited + "2024-03-09 10:00:04 4 left out" + kEnd + numbered(8) + kEnd + numbered(9) + kEnd);
}

TEST_F(LogFileTest, LinesStillDroppedWhenItEndsAreCountedAtTheEnd) {
    overfilled(2, 4).reset();
    EXPECT_EQ(read(fileOf(logs, "2024-03-09")),
              numbered(1) + kEnd + numbered(2) + kEnd + "2024-03-09 10:00:03 2 left out" + kEnd);
}

}  // namespace
