// What the activity log costs as it grows: lines of 40 characters appended
// through the form's own path (TForm1::AppendLogLine, which adds the time
// stamp, into the Qt window's log), with the real window shown on Qt's
// offscreen platform, the way a long session echoes command after command.
//
//   log_bench [COUNT]       COUNT lines, 1,000,000 unless given
//
// Prints the median time of one append (each batch of 1000 appends is timed
// and divided by its size), the resident memory each line adds (VmRSS before
// and after, divided by COUNT), and the time from the end of the appending
// until the window has painted its log with the last line in view.

#include "BenchFigures.h"
#include "LogView.h"
#include "QtPanel.h"

#include "form/Controls.h"
#include "form/Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t kDefaultCount = 1000000;
constexpr size_t kBatch = 1000;
constexpr auto kShowDeadline = std::chrono::seconds(120);

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

// A program folder of its own in the temporary folder: the default logo,
// and an empty fake /dev and /sys, so that the port list finds nothing and
// the machine's ports are left alone. Removed at the end.
class ProgramFolder {
public:
    ProgramFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lcdwall-log-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder in the temporary folder");
        m_path = pattern;
        for (const char* dir : {"UserLogo", "ports", "dev", "sys", "locks"})
            fs::create_directories(m_path / dir);
        fs::copy_file(LCDWALL_DEFAULT_LOGO, m_path / "UserLogo/default.jpg");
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
        return {QCoreApplication::applicationFilePath().toStdString(),
                m_path.string(),
                {(m_path / "ports").string(),
                 (m_path / "dev").string(),
                 (m_path / "sys").string(),
                 (m_path / "locks").string(),
                 {}},
                {}};
    }

private:
    fs::path m_path;
};

// Notes the first paint of the log's viewport that shows the last line.
class LastLinePaint : public QObject {
public:
    explicit LastLinePaint(LogView& log) : m_log(log) { log.viewport()->installEventFilter(this); }

    bool LastLineInView() const {
        const QPoint bottom(2, m_log.viewport()->height() - 2);
        return m_log.lineAt(bottom) == m_log.lineCount() - 1;
    }

    void Arm() {
        m_armed = true;
        m_shown.reset();
    }
    const std::optional<Clock::time_point>& Shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_armed && !m_shown && event->type() == QEvent::Paint && LastLineInView()) m_shown = Clock::now();
        return QObject::eventFilter(watched, event);
    }

private:
    LogView& m_log;
    bool m_armed = false;
    std::optional<Clock::time_point> m_shown;
};

// Lets the window handle what is pending, painting included, for a while.
void Settle() {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int Run(size_t count) {
    ProgramFolder folder;
    QtPanel panel;
    TForm1 form(panel, folder.Paths());
    panel.Connect(form);
    panel.show();
    Settle();

    auto* log = qobject_cast<LogView*>(panel.ControlWidget(Control::Memo1));
    LastLinePaint paint(*log);
    const long rssBefore = ResidentKiB();

    std::vector<double> perAppend;  // µs, one value a batch
    perAppend.reserve(count / kBatch + 1);
    std::vector<std::string> lines(std::min(count, kBatch));
    const Clock::time_point loopStart = Clock::now();
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kBatch, count - done);
        for (size_t i = 0; i < n; ++i) FillLogLine(lines[i], done + i + 1);
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < n; ++i) form.AppendLogLine(lines[i]);
        perAppend.push_back(Microseconds(Clock::now() - start) / static_cast<double>(n));
        done += n;
    }
    const Clock::time_point loopEnd = Clock::now();
    const long rssAfter = ResidentKiB();
    const size_t lineCount = log->lineCount();

    // The window has not drawn anything of it yet: let the event loop run
    // until it paints the log with the last line in view.
    paint.Arm();
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&timedOut] { timedOut = true; });
    const Clock::time_point showStart = Clock::now();
    deadline.start(std::chrono::duration_cast<std::chrono::milliseconds>(kShowDeadline));
    while (!paint.Shown() && !timedOut) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const long rssShown = ResidentKiB();

    const size_t batches = perAppend.size();
    const size_t tenth = std::max<size_t>(1, batches / 10);
    std::printf("Log: %zu lines of 40 characters appended through TForm1::AppendLogLine into the Qt window\n",
                count);
    std::printf("(offscreen platform, window shown; %zu batches of up to %zu appends timed)\n\n", batches,
                kBatch);
    std::printf("  append, median of batches      %8.2f us\n", Median(perAppend));
    std::printf("    first tenth / last tenth     %8.2f / %.2f us\n",
                Median({perAppend.begin(), perAppend.begin() + static_cast<long>(tenth)}),
                Median({perAppend.end() - static_cast<long>(tenth), perAppend.end()}));
    PrintAppendCurve(perAppend, kBatch);
    std::printf("    slowest batch                %8.2f us\n",
                *std::max_element(perAppend.begin(), perAppend.end()));
    std::printf("  all appends                    %8.2f s\n", Microseconds(loopEnd - loopStart) / 1e6);
    // Per line kept: beyond the bound the oldest lines go.
    std::printf("  RSS growth per line            %8.0f bytes  (%.1f -> %.1f MiB)\n",
                static_cast<double>(rssAfter - rssBefore) * 1024.0 / static_cast<double>(lineCount),
                static_cast<double>(rssBefore) / 1024.0, static_cast<double>(rssAfter) / 1024.0);
    if (paint.Shown()) {
        std::printf("  last line shown after          %8.1f ms  (RSS then %.1f MiB)\n",
                    Microseconds(*paint.Shown() - showStart) / 1000.0,
                    static_cast<double>(rssShown) / 1024.0);
    } else {
        std::printf("  last line shown after          not within %lld s\n",
                    static_cast<long long>(kShowDeadline.count()));
    }
    std::printf("  lines in the log               %8zu  (model: %.0f bytes a line)\n", lineCount,
                static_cast<double>(log->model().MemoryBytes()) / static_cast<double>(lineCount));
    panel.Disconnect();
    return paint.Shown() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    size_t count = kDefaultCount;
    if (argc > 2 || (argc == 2 && (count = std::strtoull(argv[1], nullptr, 10)) == 0)) {
        std::fprintf(stderr, "usage: %s [COUNT]   (lines to append, at least 1; default %zu)\n", argv[0],
                     kDefaultCount);
        return 2;
    }
    // The offscreen platform: no display needed, and figures that do not
    // depend on a desktop's compositor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return Run(count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "log_bench: %s\n", e.what());
        return 1;
    }
}
