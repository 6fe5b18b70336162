// The log file on POSIX, where a file or a folder in use can be renamed or
// removed: the next line goes to a new file at the name, never to one that
// no name leads to any more.

#include "log/LogFile.h"
#include "platform/Platform.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& file) {
    return ReadSmallFile(file, 1 << 20).value_or("<no file>");
}

TEST(LogFilePosix, AFileOrFolderMovedAwayIsMadeAgainForTheNextLine) {
    TempDir dir;
    const std::string logs = dir.file("logs");
    const std::string file = logs + "/" + LogFile::FileName("2024-03-09");
    LogFile::Options options;
    options.today = [] { return std::string("2024-03-09"); };
    const struct {
        const char* what;
        std::function<void()> move;
        std::string left;  // what is left where the open file went
    } cases[] = {
        {"renamed, as a log rotation does", [&] { fs::rename(file, dir.file("rotated.log")); },
         dir.file("rotated.log")},
        {"the folder removed", [&] { fs::remove_all(logs); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            LogFile log(logs, options);
            log.Append("2024-03-09 10:00:00 first");
            ASSERT_TRUE(Eventually([&] { return Read(file) == "2024-03-09 10:00:00 first\n"; }));
            c.move();
            log.Append("2024-03-09 10:00:01 second");
        }
        EXPECT_EQ(Read(file), "2024-03-09 10:00:01 second\n");
        if (!c.left.empty()) {
            EXPECT_EQ(Read(c.left), "2024-03-09 10:00:00 first\n");
        }
        fs::remove(file);
    }
}

}  // namespace
