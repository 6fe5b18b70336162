#include "LogFile.h"

#include "platform/Platform.h"
#include "settings/Profile.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>

namespace {

// "yyyy-mm-dd" at the start of `line`.
bool StartsWithDate(const std::string& line) {
    if (line.size() < 10) return false;
    for (size_t k = 0; k < 10; ++k) {
        const bool digit = line[k] >= '0' && line[k] <= '9';
        if ((k == 4 || k == 7) ? line[k] != '-' : !digit) return false;
    }
    return true;
}

// The line's "yyyy-mm-dd hh:nn:ss " stamp; empty when it has no date.
std::string StampOf(const std::string& line) {
    return StartsWithDate(line) ? line.substr(0, 20) : std::string();
}

// The line's bytes in the file: split where the window's log splits it (at
// "\n", a "\r" before it dropped), each piece ended by the system's ending.
std::string FileText(const std::string& line) {
    std::string text;
    text.reserve(line.size() + 2);
    for (size_t start = 0;;) {
        const size_t end = line.find('\n', start);
        std::string_view piece(line.data() + start, (end == std::string::npos ? line.size() : end) - start);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        text.append(piece).append(kLineEnding);
        if (end == std::string::npos) return text;
        start = end + 1;
    }
}

}  // namespace

std::string LogFolderSetting(const std::string& settingsPath, const std::string& programFolder) {
    bool utf8 = false;
    const std::string folder =
        SettingsText(ProfileReadStrings(settingsPath, "Log", {"Folder"}, {""}, utf8)[0], utf8);
    if (folder.empty() || IsAbsolutePath(folder)) return folder;
    return programFolder + "/" + folder;
}

std::string LogFile::FileName(const std::string& date) {
    return "lcdwall-" + date + ".log";
}

// What the two threads share; the writer's thread keeps it alive for as
// long as it runs, which may be longer than the LogFile.
struct LogFile::State {
    State(const std::string& logFolder, Options logOptions)
        : folder(logFolder), options(std::move(logOptions)) {}

    void Run();
    // Writes `line`'s text from byte `written` on; false, with `written`
    // moved past what went, when the rest could not be written.
    bool Write(const std::string& line, size_t& written);
    bool OpenDay(const std::string& day);
    // Queues the line that says how many lines were dropped, if any were.
    void QueueLeftOut();

    const std::string folder;
    std::mutex mutex;
    std::condition_variable wake;      // lines came, or the writer is to stop
    std::condition_variable finished;  // the writer's thread ended
    // Under the mutex. The front line is the one being written: it leaves
    // the queue once it is.
    Options options;  // `report` is cleared when nobody may be told any more
    std::deque<std::string> queue;
    uint64_t dropped = 0;
    std::string droppedStamp;  // the first dropped line's
    bool stop = false;
    bool done = false;

    // The writer's thread's own.
    AppendFile file;
    std::string fileDate;  // the open file's day
    std::string date;      // the last line's day
    std::string path;      // the file last opened or tried
};

void LogFile::State::QueueLeftOut() {
    if (dropped == 0) return;
    const std::string text = options.leftOutText
                                 ? options.leftOutText(dropped)
                                 : std::to_string(dropped) + " lines of the log are missing here";
    queue.push_back(droppedStamp + text);
    dropped = 0;
}

bool LogFile::State::OpenDay(const std::string& day) {
    path = folder + "/" + FileName(day);
    fileDate = day;
    return MakeFolder(folder) && file.Open(path);
}

bool LogFile::State::Write(const std::string& line, size_t& written) {
    if (StartsWithDate(line)) date = line.substr(0, 10);
    // A file someone removed or renamed is left for a new one at its name.
    if (file.IsOpen() && (fileDate != date || !file.StillAtPath())) file.Close();
    if (!file.IsOpen() && !OpenDay(date)) return false;
    const std::string text = FileText(line);
    written += file.Write(text.data() + written, text.size() - written);
    if (written == text.size()) return true;
    file.Close();
    return false;
}

void LogFile::State::Run() {
    date = options.today ? options.today() : LocalTimeText().substr(0, 10);
    bool writable = OpenDay(date);
    std::unique_lock<std::mutex> lock(mutex);
    if (!writable && options.report) options.report(path, false);
    size_t written = 0;  // bytes of the front line that went
    for (;;) {
        wake.wait(lock, [this] { return !queue.empty() || stop; });
        if (queue.empty()) break;
        // Appends leave the front line where it is.
        const std::string& line = queue.front();
        lock.unlock();
        const bool ok = Write(line, written);
        lock.lock();
        if (ok) {
            queue.pop_front();
            written = 0;
        }
        if (ok != writable) {
            writable = ok;
            if (options.report) options.report(path, ok);
        }
        if (ok) continue;
        if (stop) break;
        wake.wait_for(lock, std::chrono::milliseconds(options.retryMs), [this] { return stop; });
    }
    done = true;
    finished.notify_all();
}

LogFile::LogFile(const std::string& folder, Options options)
    : m_state(std::make_shared<State>(folder, std::move(options))),
      m_thread([state = m_state] { state->Run(); }) {}

LogFile::~LogFile() {
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.QueueLeftOut();
    s.stop = true;
    s.wake.notify_all();
    const bool ended =
        s.finished.wait_for(lock, std::chrono::milliseconds(s.options.closeWaitMs), [&s] { return s.done; });
    s.options.report = nullptr;
    lock.unlock();
    if (ended) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
}

void LogFile::Append(const std::string& line) {
    State& s = *m_state;
    const std::lock_guard<std::mutex> lock(s.mutex);
    // Room for the line, and for the line that counts the dropped ones.
    if (s.queue.size() + (s.dropped > 0 ? 2 : 1) > std::max<size_t>(s.options.bound, 2)) {
        if (s.dropped++ == 0) s.droppedStamp = StampOf(line);
        return;
    }
    s.QueueLeftOut();
    s.queue.push_back(line);
    s.wake.notify_one();
}
