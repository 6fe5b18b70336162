// What the activity log costs as it grows in the native Windows window:
// lines of 40 characters appended through the form's own path
// (TForm1::AppendLogLine, which adds the time stamp, into Memo1 of
// Win32Panel, the log window over the log model, which keeps the newest
// 1,000,000 lines), with the real window shown, the way a long session
// echoes command after command.
//
//   log_bench.exe [COUNT]      COUNT lines, 1,000,000 unless given
//
// Prints the median time of one append (each batch of 1000 appends is timed
// and divided by its size), the memory each line adds (the working set and
// the private bytes before and after, divided by COUNT), the log's length in
// characters, and the time from the end of the appending until the log has
// painted with the last line in view, with the time of an append at 1 k,
// 10 k, 100 k and 1 M lines shown. Progress lines come while it runs.
//
// The program folder is a fresh one in the temporary folder, with a copy of
// the logo from beside the program (UserLogo\default.jpg, which the build
// puts there), so no settings file of another run is read.

#include "BenchFigures.h"
#include "LogWindow.h"
#include "Win32Panel.h"

#include "form/Controls.h"
#include "form/Unit1.h"

#include <commctrl.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t kDefaultCount = 1000000;
constexpr size_t kBatch = 1000;
// A progress line at each tenth of the count, and at least this often.
constexpr auto kProgressEvery = std::chrono::seconds(10);
constexpr auto kShowDeadline = std::chrono::seconds(300);

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double MiB(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

struct Memory {
    double workingSet = 0;  // bytes
    double privateBytes = 0;
    const char* privateCounter = "PrivateUsage";  // where privateBytes came from
};

Memory ProcessMemory() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        throw std::runtime_error("GetProcessMemoryInfo failed");
    }
    // PrivateUsage is what Windows reports as private bytes; it equals
    // PagefileUsage there, and Wine fills in only the latter.
    if (counters.PrivateUsage != 0) {
        return {static_cast<double>(counters.WorkingSetSize), static_cast<double>(counters.PrivateUsage),
                "PrivateUsage"};
    }
    return {static_cast<double>(counters.WorkingSetSize), static_cast<double>(counters.PagefileUsage),
            "PagefileUsage"};
}

// The program folder of the run, removed at the end.
class ProgramFolder {
public:
    ProgramFolder() {
        const fs::path logo = fs::u8path(ProgramAppPaths().programFolder) / "UserLogo" / "default.jpg";
        if (!fs::is_regular_file(logo))
            throw std::runtime_error("no logo beside the program: " + logo.u8string());
        m_path = fs::temp_directory_path() / ("lcdwall-log-bench-" + std::to_string(GetCurrentProcessId()) +
                                              "-" + std::to_string(GetTickCount64()));
        fs::create_directories(m_path / "UserLogo");
        fs::copy_file(logo, m_path / "UserLogo" / "default.jpg");
    }
    ~ProgramFolder() {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(),
                         ignored);  // the form made the folder the working directory
        fs::remove_all(m_path, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    AppPaths Paths() const {
        AppPaths paths = ProgramAppPaths();
        paths.programFolder = m_path.u8string();
        return paths;
    }

private:
    fs::path m_path;
};

// Watches the log's painting: its window procedure is wrapped so that each
// WM_PAINT is counted, and the first one after Arm() that leaves the last
// line in view is timed.
class LogPaintWatch {
public:
    explicit LogPaintWatch(HWND memo) : m_memo(memo) {
        s_watch = this;
        m_original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LogPaintWatch::Procedure)));
    }
    ~LogPaintWatch() {
        SetWindowLongPtrW(m_memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_original));
        s_watch = nullptr;
    }
    LogPaintWatch(const LogPaintWatch&) = delete;
    LogPaintWatch& operator=(const LogPaintWatch&) = delete;

    // Rows in view, rows in all, the row at the top: the log model's.
    size_t VisibleLines() const { return LogWindow::Model(m_memo).VisibleRows(); }
    size_t LineCount() const { return LogWindow::Model(m_memo).RowCount(); }
    size_t FirstVisibleLine() const { return LogWindow::Model(m_memo).TopRow(); }
    bool LastLineInView() const { return FirstVisibleLine() + VisibleLines() >= LineCount(); }

    void Arm() {
        m_armed = true;
        m_shown.reset();
        m_paints = 0;
    }
    const std::optional<Clock::time_point>& Shown() const { return m_shown; }
    size_t Paints() const { return m_paints; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        LogPaintWatch& watch = *s_watch;
        const LRESULT result = CallWindowProcW(watch.m_original, window, message, wParam, lParam);
        if (message == WM_PAINT) {
            ++watch.m_paints;
            if (watch.m_armed && !watch.m_shown && watch.LastLineInView()) watch.m_shown = Clock::now();
        }
        return result;
    }

    static LogPaintWatch* s_watch;
    HWND m_memo;
    WNDPROC m_original = nullptr;
    bool m_armed = false;
    size_t m_paints = 0;
    std::optional<Clock::time_point> m_shown;
};

LogPaintWatch* LogPaintWatch::s_watch = nullptr;

// Handles what is queued, painting included (the message loop's work).
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Lets the window handle what is pending for a while.
void Settle() {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        PumpMessages();
    }
}

int Run(size_t count) {
    ProgramFolder folder;
    Win32Panel panel(GetModuleHandleW(nullptr));
    TForm1 form(panel, folder.Paths());
    panel.Connect(&form);
    panel.Show(SW_SHOWNORMAL);
    Settle();

    const HWND memo = panel.ControlWindow(Control::Memo1);
    LogPaintWatch paint(memo);
    const size_t linesBefore = LogWindow::Model(memo).LineCount();
    const Memory before = ProcessMemory();
    std::printf(
        "Appending %zu lines of 40 characters (log %zu lines; working set %.1f MiB, private %.1f MiB)\n",
        count, linesBefore, MiB(before.workingSet), MiB(before.privateBytes));
    std::fflush(stdout);

    std::vector<double> perAppend;  // µs, one value a batch
    perAppend.reserve(count / kBatch + 1);
    std::vector<std::string> lines(std::min(count, kBatch));
    const Clock::time_point loopStart = Clock::now();
    Clock::time_point lastReport = loopStart;
    size_t nextTenth = 1;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kBatch, count - done);
        for (size_t i = 0; i < n; ++i) FillLogLine(lines[i], done + i + 1);
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < n; ++i) form.AppendLogLine(lines[i]);
        const Clock::time_point end = Clock::now();
        perAppend.push_back(Microseconds(end - start) / static_cast<double>(n));
        done += n;
        const bool tenth = done * 10 >= nextTenth * count;
        while (done * 10 >= nextTenth * count) ++nextTenth;
        if (tenth || end - lastReport >= kProgressEvery) {
            lastReport = end;
            const Memory now = ProcessMemory();
            std::printf(
                "  %9zu / %zu lines  %9.1f us/append (this batch)  working set %7.1f MiB, private %7.1f MiB"
                "  %7.1f s\n",
                done, count, perAppend.back(), MiB(now.workingSet), MiB(now.privateBytes),
                Seconds(end - loopStart));
            std::fflush(stdout);
        }
    }
    const Clock::time_point loopEnd = Clock::now();
    const Memory after = ProcessMemory();
    const size_t paintsWhileAppending = paint.Paints();

    // Let the message loop's work run until the log paints with the last
    // line in view.
    paint.Arm();
    const Clock::time_point showStart = Clock::now();
    const Clock::time_point deadline = showStart + kShowDeadline;
    while (!paint.Shown() && Clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        PumpMessages();
    }
    const Memory shown = ProcessMemory();

    const LogModel& model = LogWindow::Model(memo);
    const size_t lineCount = model.LineCount();
    std::string last;
    FillLogLine(last, count);
    const std::string_view lastLine = model.Line(lineCount - 1);
    const bool lastLineThere =
        lastLine.size() >= last.size() && lastLine.substr(lastLine.size() - last.size()) == last;

    const size_t batches = perAppend.size();
    const size_t tenth = std::max<size_t>(1, batches / 10);
    // Per line kept: beyond the bound the oldest lines go.
    const double kept = static_cast<double>(lineCount - linesBefore);
    std::printf(
        "\nLog: %zu lines of 40 characters appended through TForm1::AppendLogLine into the Win32 window\n",
        count);
    std::printf("(window shown; %zu batches of up to %zu appends timed)\n\n", batches, kBatch);
    std::printf("  append, median of batches      %10.2f us\n", Median(perAppend));
    std::printf("    first tenth / last tenth     %10.2f / %.2f us\n",
                Median({perAppend.begin(), perAppend.begin() + static_cast<long>(tenth)}),
                Median({perAppend.end() - static_cast<long>(tenth), perAppend.end()}));
    PrintAppendCurve(perAppend, kBatch);
    std::printf("    slowest batch                %10.2f us\n",
                *std::max_element(perAppend.begin(), perAppend.end()));
    std::printf("  all appends                    %10.2f s\n", Seconds(loopEnd - loopStart));
    std::printf("  working set growth per line    %10.0f bytes  (%.1f -> %.1f MiB)\n",
                (after.workingSet - before.workingSet) / kept, MiB(before.workingSet), MiB(after.workingSet));
    std::printf("  private bytes growth per line  %10.0f bytes  (%.1f -> %.1f MiB, %s)\n",
                (after.privateBytes - before.privateBytes) / kept, MiB(before.privateBytes),
                MiB(after.privateBytes), after.privateCounter);
    std::printf("  lines in the log               %10zu  (model: %.0f bytes a line)\n", lineCount,
                static_cast<double>(model.MemoryBytes()) / static_cast<double>(lineCount));
    std::printf("  log paints while appending     %10zu\n", paintsWhileAppending);
    if (paint.Shown()) {
        std::printf(
            "  last line shown after          %10.1f ms  (%zu paints; working set then %.1f MiB, private "
            "%.1f "
            "MiB)\n",
            Microseconds(*paint.Shown() - showStart) / 1000.0, paint.Paints(), MiB(shown.workingSet),
            MiB(shown.privateBytes));
    } else {
        std::printf("  last line shown after          not within %lld s\n",
                    static_cast<long long>(kShowDeadline.count()));
    }
    std::printf("  rows, wrapped                  %10zu  (first visible %zu, %zu in view)\n",
                paint.LineCount(), paint.FirstVisibleLine(), paint.VisibleLines());
    if (!lastLineThere) std::printf("  the log does not end with the last line appended\n");
    std::fflush(stdout);
    panel.Connect(nullptr);
    return paint.Shown() && lastLineThere ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    size_t count = kDefaultCount;
    if (argc > 2 || (argc == 2 && (count = std::strtoull(argv[1], nullptr, 10)) == 0)) {
        std::fprintf(stderr, "usage: %s [COUNT]   (lines to append, at least 1; default %zu)\n", argv[0],
                     kDefaultCount);
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        return Run(count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "log_bench: %s\n", e.what());
        return 1;
    }
}
