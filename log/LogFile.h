#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The activity log kept on disk when lcdwall.ini asks for it:
//   [Log]
//   Folder=logs        absolute, or from the program's folder
// The folder of Folder= in the settings file at `settingsPath` (UTF-8, a
// relative one taken from `programFolder`); empty when none is given.
std::string LogFolderSetting(const std::string& settingsPath, const std::string& programFolder);

// Writes each line of the activity log to <folder>/lcdwall-YYYY-MM-DD.log,
// as the window shows it: UTF-8, each line ended by kLineEnding (a line
// holding "\n" is several lines, as in the window), added at the file's end
// and handed to the system as it comes. A line goes to the file of the date
// its own "yyyy-mm-dd hh:nn:ss " stamp starts with, so a line stamped on a
// new day starts that day's file; a line without a date goes where the line
// before it went. The folder itself is made when it is missing, the folders
// on the way to it are not.
//
// The files are written on a thread of the writer's own, so that a slow or
// stalled disk never holds up the thread that appends: at most `bound` lines
// wait to be written, and further ones are dropped until there is room
// again; a line in the file then says how many are missing there. A line
// that cannot be written (no folder, a full disk, a file that is not one)
// waits and is tried again every `retryMs`; `report` says once that writing
// failed, and once that it works again.
class LogFile {
public:
    struct Options {
        size_t bound = 10000;    // lines waiting at most (2 at the least)
        int retryMs = 1000;      // between tries while writing fails
        int closeWaitMs = 2000;  // how long the destructor waits for waiting lines
        // Today's local date as "yyyy-mm-dd", for the file opened at the
        // start (which shows at once whether the folder can be written);
        // none: the system's clock.
        std::function<std::string()> today;
        // The text of the line that stands for `count` dropped lines, after
        // the first dropped line's stamp; called on the thread that appends.
        std::function<std::string(uint64_t count)> leftOutText;
        // Called on the writer's thread with the file's path when writing
        // fails (`writable` false) and when it works again; it must not
        // wait for the thread that appends (it posts, as CallSoon does).
        std::function<void(const std::string& file, bool writable)> report;
    };

    // Starts the writer's thread, which opens today's file at once.
    LogFile(const std::string& folder, Options options);
    // Writes the waiting lines, waiting closeWaitMs at most: a thread still
    // held by the disk then is left to end on its own, and reports nothing.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Queues a log line, time stamp first, for writing; never waits for the
    // disk.
    void Append(const std::string& line);

    // "lcdwall-2024-05-01.log" for "2024-05-01".
    static std::string FileName(const std::string& date);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
