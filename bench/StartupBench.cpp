// How long the panel takes from exec to its window on the screen, and how
// much memory it then holds, against a bare Qt window of the same size
// (bare_window) as the floor that Qt itself sets. A second reference is the
// same window with one line edit in it (bare_window --text-field): the
// floor of any window with text, which loads the font configuration, a font
// and the text shaping before it is mapped, as the panel must too.
//
// Each program is started on the X display of $DISPLAY, which should be an
// Xvfb without a window manager (scripts/bench.sh starts one): the time is
// taken from just before the fork to the server's MapNotify for a top-level
// window whose _NET_WM_PID (set by Qt's xcb platform before it maps a
// window) is the program's process id; the resident set size is read from
// /proc/<pid>/status one second after that, when start-up has settled. The
// program is then ended. The two references, the panel in English and the
// panel in Chinese take turns, round after round, so that a change in the
// machine's load falls on all four alike; a first round warms the disk and font
// caches and is not counted.
//
//   startup_bench [--rounds N] [--panel PATH] [--floor PATH]
//
// PATH defaults to lcdwall and bare_window beside this program. The panel's
// language is chosen by writing ZKP_Cfg.ini beside it (Language_Select=1
// English, 0 Chinese); a file that was there before is put back at the end.

#include "BenchFigures.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The panel's client area under no window manager, which the floor copies:
// a mapped window of another size is not the one being waited for (an error
// box, for instance).
constexpr uint16_t kWindowWidth = 495;
constexpr uint16_t kWindowHeight = 556;
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kMapDeadline = std::chrono::seconds(20);

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The root window's substructure events, from which the mapping of each new
// top-level window is learnt as it happens (no polling interval to blur it).
class XDisplay {
public:
    XDisplay() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            throw std::runtime_error("cannot connect to the X display \"" + std::string(std::getenv("DISPLAY")) + "\"");
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(m_connection,
                          xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (!atom) throw std::runtime_error("cannot intern _NET_WM_PID");
        m_pidAtom = atom->atom;
        std::free(atom);
    }
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    struct Mapped {
        Clock::time_point when;
        uint16_t width = 0;
        uint16_t height = 0;
    };

    // Waits until a top-level window of process `pid` is mapped. Returns
    // nothing when the process ends first, the deadline passes or a stop
    // signal arrives.
    std::optional<Mapped> WaitForMappedWindow(pid_t pid, Clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const Clock::time_point when = Clock::now();
                std::optional<Mapped> mapped;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (!map->override_redirect && WindowPid(map->window) == static_cast<uint32_t>(pid)) {
                        mapped = Mapped{when, 0, 0};
                        Size(map->window, mapped->width, mapped->height);
                    }
                }
                std::free(event);
                if (mapped) return mapped;
            }
            if (xcb_connection_has_error(m_connection)) throw std::runtime_error("the X connection broke");
            if (g_stop || Clock::now() >= deadline) return std::nullopt;
            if (waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, 20);  // short, to notice a process that ended
        }
    }

private:
    uint32_t WindowPid(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            std::memcpy(&pid, xcb_get_property_value(reply), 4);
        }
        std::free(reply);
        return pid;
    }

    void Size(xcb_window_t window, uint16_t& width, uint16_t& height) {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (reply) {
            width = reply->width;
            height = reply->height;
        }
        std::free(reply);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
};

// ZKP_Cfg.ini beside the panel: rewritten for each run's language, and put
// back as it was (or removed, when there was none) at the end.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path) : m_path(std::move(path)) {
        std::ifstream in(m_path, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            m_original = bytes.str();
        }
    }
    ~SettingsFile() {
        if (m_original) {
            Write(*m_original);
        } else {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    void SelectLanguage(int languageIndex) {
        Write("[Normal]\r\nLanguage_Select=" + std::to_string(languageIndex) + "\r\n");
    }

private:
    void Write(const std::string& bytes) {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) throw std::runtime_error("cannot write " + m_path.string());
    }

    std::filesystem::path m_path;
    std::optional<std::string> m_original;
};

// One program to start, with the language it is to show (-1: it reads no
// settings).
struct Subject {
    std::string label;
    std::string program;
    std::string argument;  // one, or none when empty
    int languageIndex;
    std::vector<double> mappedMs;
    std::vector<double> rssMiB;
};

std::optional<long> ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return std::nullopt;
}

// Ends the program: SIGTERM, and SIGKILL if it is still there 2 s later.
void End(pid_t pid) {
    kill(pid, SIGTERM);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        const pid_t ended = waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The environment for the programs: ours, on Qt's xcb platform.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        if (std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0) variables.emplace_back(*v);
    }
    variables.emplace_back("QT_QPA_PLATFORM=xcb");
    return variables;
}

// Starts the program, waits for its window and its settling, notes both and
// ends it. Returns false when a stop signal came.
bool RunOnce(XDisplay& display, Subject& subject, const std::vector<std::string>& environment, bool counted) {
    std::vector<char*> envp;
    for (const std::string& v : environment) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(subject.program.c_str()),
                    subject.argument.empty() ? nullptr : const_cast<char*>(subject.argument.c_str()), nullptr};

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Qt's warnings would interleave with the table.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execve(argv[0], argv, envp.data());
        _exit(127);
    }

    const std::optional<XDisplay::Mapped> mapped = display.WaitForMappedWindow(pid, start + kMapDeadline);
    if (!mapped) {
        int status = 0;
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) End(pid);
        if (g_stop) return false;
        throw std::runtime_error(subject.program +
                                 (ended ? " ended (status " + std::to_string(status) + ") before mapping a window"
                                        : " mapped no window within 20 s"));
    }
    if (mapped->width != kWindowWidth || mapped->height != kWindowHeight) {
        End(pid);
        throw std::runtime_error(subject.program + " mapped a window of " + std::to_string(mapped->width) + " x " +
                                 std::to_string(mapped->height) + ", not the 495 x 556 one expected");
    }

    const Clock::time_point settled = mapped->when + kSettle;
    while (!g_stop && Clock::now() < settled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::optional<long> rss = ResidentKiB(pid);
    End(pid);
    if (g_stop) return false;
    if (!rss) throw std::runtime_error(subject.program + " ended before its memory could be read");
    if (counted) {
        subject.mappedMs.push_back(Milliseconds(mapped->when - start));
        subject.rssMiB.push_back(static_cast<double>(*rss) / 1024.0);
    }
    return true;
}

void PrintTable(const std::vector<Subject>& subjects, int rounds) {
    const double floorMs = Median(subjects[0].mappedMs);
    const double floorMiB = Median(subjects[0].rssMiB);
    const double textMs = Median(subjects[1].mappedMs);
    const double textMiB = Median(subjects[1].rssMiB);
    std::printf("Start-up, exec to window mapped, and RSS 1 s after mapping: median of %d rounds\n", rounds);
    std::printf("(min - max in brackets; x floor = median / median of the bare window;\n"
                " x text = median / median of the bare window with one line edit)\n\n");
    std::printf("%-16s %9s %17s %7s %7s   %7s %15s %7s %7s\n", "", "mapped ms", "[min - max]", "x floor", "x text",
                "RSS MiB", "[min - max]", "x floor", "x text");
    for (const Subject& s : subjects) {
        const auto [msMin, msMax] = std::minmax_element(s.mappedMs.begin(), s.mappedMs.end());
        const auto [rssMin, rssMax] = std::minmax_element(s.rssMiB.begin(), s.rssMiB.end());
        const double ms = Median(s.mappedMs);
        const double mib = Median(s.rssMiB);
        std::printf("%-16s %9.1f [%6.1f - %6.1f] %7.2f %7.2f   %7.1f [%5.1f - %5.1f] %7.2f %7.2f\n", s.label.c_str(),
                    ms, *msMin, *msMax, ms / floorMs, ms / textMs, mib, *rssMin, *rssMax, mib / floorMiB,
                    mib / textMiB);
    }
}

std::filesystem::path Beside(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

}  // namespace

int main(int argc, char* argv[]) {
    int rounds = 15;
    std::filesystem::path panel = Beside("lcdwall");
    std::filesystem::path floor = Beside("bare_window");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--panel" && i + 1 < argc) {
            panel = std::filesystem::absolute(argv[++i]);
        } else if (arg == "--floor" && i + 1 < argc) {
            floor = std::filesystem::absolute(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--panel PATH] [--floor PATH]\n", argv[0]);
            return 2;
        }
    }
    if (rounds < 1) {
        std::fprintf(stderr, "startup_bench: --rounds must be at least 1\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_bench: DISPLAY is not set (scripts/bench.sh starts an Xvfb for it)\n");
        return 2;
    }

    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;  // no SA_RESTART: a wait ends at once
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    try {
        XDisplay display;
        SettingsFile settings(panel.parent_path() / "ZKP_Cfg.ini");
        std::vector<Subject> subjects = {
            {"bare QWidget", floor.string(), "", -1, {}, {}},
            {"bare + line edit", floor.string(), "--text-field", -1, {}, {}},
            {"panel, English", panel.string(), "", 1, {}, {}},
            {"panel, Chinese", panel.string(), "", 0, {}, {}},
        };
        const std::vector<std::string> environment = ChildEnvironment();
        for (int round = 0; round <= rounds; ++round) {
            for (Subject& s : subjects) {
                if (s.languageIndex >= 0) settings.SelectLanguage(s.languageIndex);
                if (!RunOnce(display, s, environment, round > 0)) {
                    std::fprintf(stderr, "startup_bench: stopped\n");
                    return 1;
                }
            }
        }
        PrintTable(subjects, rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
