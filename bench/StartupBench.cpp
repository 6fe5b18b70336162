// How long the panel takes from exec to its window on the screen, and how
// much memory it then holds, against a bare window of the same size
// (bare_window) as the floor that the window system itself sets. A second
// reference is the same window with one text field in it (bare_window
// --text-field): the floor of any window with text, which loads a font and
// lays out text before it is mapped, as the panel must too.
//
// Each program is started on the X display of $DISPLAY, which should be an
// Xvfb without a window manager (scripts/bench.sh starts one): the time is
// taken from just before the fork to the server's MapNotify for a top-level
// window whose _NET_WM_PID is the program's process id; the resident set
// size is read from /proc/<pid>/status one second after that, when start-up
// has settled. The program is then ended. The two references, the panel in
// English and the panel in Chinese take turns, round after round, so that a
// change in the machine's load falls on all four alike; a first round warms
// the disk and font caches and is not counted.
//
//   startup_bench [--rounds N] [--panel PATH] [--floor PATH]
//   startup_bench --wine --panel lcdwall.exe --floor bare_window.exe [--rounds N]
//
// The first form measures the Qt window, on Qt's xcb platform (Qt sets
// _NET_WM_PID before it maps a window); PATH defaults to lcdwall and
// bare_window beside this program. With --wine the native Windows window
// and its floor (bench/BareWindowWin32.cpp) are measured under Wine, each
// started as `wine PROGRAM.exe` in the Wine prefix of $WINEPREFIX, which
// must be set (scripts/bench.sh --windows-startup runs it so, in a prefix of
// its own, with a Wine server kept running by `wineserver -p` throughout, so
// that no run pays for starting one). Under Wine:
//  - /usr/bin/wine is a script that execs Wine's loader, which runs the
//    Windows program in that same process: the pid we fork is the program's,
//    Wine's X11 driver sets _NET_WM_PID to it, and its VmRSS is what Windows
//    calls the program's working set (Wine's GetProcessMemoryInfo reports
//    VmRSS as WorkingSetSize). Both were checked by experiment.
//  - Without a window manager Wine maps only the client area of a captioned
//    window (it leaves the frame to the window manager): the X window of
//    either program is its 495 x 556 frame less Wine's borders and caption.
//  - Wine's desktop process (explorer.exe /desktop) ends about a second
//    after the last program using the desktop has gone, and the next program
//    then waits for a new one: whether a run paid for that would depend on
//    how quickly it followed the last. So a process of its own holds the
//    desktop open throughout (bare_window.exe --hold-desktop), as Windows'
//    desktop is always there; the counted runs pay for their own process
//    only.
//  - A program is ended as an operator ends it, by closing its window
//    (WM_DELETE_WINDOW, which Wine turns into WM_CLOSE), and killed only when
//    that fails. After each run the Wine processes of the prefix must be the
//    same as after the uncounted round: a process left behind (or Wine's
//    desktop gone) would change what the next run costs, so the benchmark
//    waits for that and stops if it does not come.
// The panel's language is chosen by writing ZKP_Cfg.ini beside it
// (Language_Select=1 English, 0 Chinese); a file that was there before is
// put back at the end.

#include "BenchFigures.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kMapDeadline = std::chrono::seconds(20);
// How long a Wine program may take to end once its window is closed, and
// the prefix to return to its Wine processes after that.
constexpr auto kWineEndDeadline = std::chrono::seconds(5);

// What is measured: the size of the window waited for (a mapped window of
// another size is not the one being waited for: an error box, for
// instance) and how the programs are started and ended.
struct Mode {
    bool wine;
    uint16_t width;
    uint16_t height;
};

// The Qt window: the panel's client area under no window manager, which
// the floor copies.
constexpr Mode kQtMode{false, 495, 556};
// Under Wine: the client area of the 495 x 556 frame that both programs
// give their window at 96 DPI, which is what Wine maps without a window
// manager: less its 4-pixel borders and its 19-pixel caption.
constexpr Mode kWineMode{true, 495 - 2 * 4, 556 - 19 - 2 * 4};

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
    g_stop = 1;
}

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
            throw std::runtime_error("cannot connect to the X display \"" +
                                     std::string(std::getenv("DISPLAY")) + "\"");
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_root,
                                                                             XCB_CW_EVENT_MASK, &mask));
        m_pidAtom = Atom("_NET_WM_PID");
        m_protocolsAtom = Atom("WM_PROTOCOLS");
        m_deleteWindowAtom = Atom("WM_DELETE_WINDOW");
    }
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    struct Mapped {
        Clock::time_point when;
        xcb_window_t window = 0;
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
                        mapped = Mapped{when, map->window, 0, 0};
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

    // Asks the window's program to close it, as a window manager's close
    // button does (ICCCM's WM_DELETE_WINDOW).
    void Close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocolsAtom;
        message.data.data32[0] = m_deleteWindowAtom;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        if (!atom) throw std::runtime_error(std::string("cannot intern ") + name);
        const xcb_atom_t value = atom->atom;
        std::free(atom);
        return value;
    }

    uint32_t WindowPid(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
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
    xcb_atom_t m_protocolsAtom = 0;
    xcb_atom_t m_deleteWindowAtom = 0;
};

// ZKP_Cfg.ini beside the panel: rewritten for each run's language, and put
// back as it was (or removed, when there was none) at the end.
class SettingsFile {
public:
    explicit SettingsFile(fs::path path) : m_path(std::move(path)) {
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
            fs::remove(m_path, ignored);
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

    fs::path m_path;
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

// Waits until the program has ended, up to `deadline`; true when it has.
bool Reaped(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        const pid_t ended = waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends the program: SIGTERM, and SIGKILL if it is still there 2 s later.
void End(pid_t pid) {
    kill(pid, SIGTERM);
    if (Reaped(pid, Clock::now() + std::chrono::seconds(2))) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The environment for the programs: ours, and for Qt its xcb platform.
std::vector<std::string> ChildEnvironment(const Mode& mode) {
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        if (mode.wine || std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0) variables.emplace_back(*v);
    }
    if (!mode.wine) variables.emplace_back("QT_QPA_PLATFORM=xcb");
    return variables;
}

// Starts `command` with its output thrown away (the programs' warnings
// would interleave with the table); returns its pid.
pid_t Start(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    std::vector<char*> envp;
    for (const std::string& v : environment) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        const int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// The Wine processes of our prefix (Wine's loader, its server and the
// programs they run, Windows' system processes among them), by pid, with
// their command lines: the processes whose executable is one of Wine's and
// whose WINEPREFIX is ours.
using ProcessList = std::map<pid_t, std::string>;

ProcessList WineProcesses(const std::string& prefix) {
    const std::string wanted = "WINEPREFIX=" + prefix;
    ProcessList found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid()) continue;
        std::error_code gone;
        const std::string executable = fs::read_symlink(entry.path() / "exe", gone).filename().string();
        if (gone || executable.rfind("wine", 0) != 0) continue;
        std::ifstream environment(entry.path() / "environ", std::ios::binary);
        bool ours = false;
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == wanted) {
                ours = true;
                break;
            }
        }
        if (!ours) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string command;
        std::getline(cmdline, command, '\0');
        found[pid] = command.empty() ? executable : command;
    }
    return found;
}

std::string Describe(const ProcessList& processes) {
    std::string text;
    for (const auto& [pid, command] : processes) {
        text += (text.empty() ? "" : ", ") + command + " (pid " + std::to_string(pid) + ")";
    }
    return text;
}

// What the runs under Wine share: Wine's loader, the process that holds the
// desktop open, and the Wine processes that each run must leave as it found
// them.
struct WineRuns {
    std::string loader;  // wine, found on the PATH
    std::string prefix;
    pid_t desktopHolder = 0;
    std::optional<ProcessList> settled;  // known once the uncounted round is over
    int killed = 0;                      // runs that did not end on closing their window
};

// The command line of `program`: under Wine, wine and the .exe.
std::vector<std::string> Command(const std::string& program, const std::string& argument,
                                 const WineRuns* wine) {
    std::vector<std::string> words;
    if (wine) words.push_back(wine->loader);
    words.push_back(program);
    if (!argument.empty()) words.push_back(argument);
    return words;
}

// Waits until the prefix's Wine processes are those of `settled` again; a
// difference that stays is an error.
void AwaitSettled(const WineRuns& wine, const std::string& after) {
    const Clock::time_point deadline = Clock::now() + kWineEndDeadline;
    for (;;) {
        const ProcessList now = WineProcesses(wine.prefix);
        if (now == *wine.settled) return;
        if (g_stop) return;
        if (Clock::now() >= deadline) {
            ProcessList extra, missing;
            for (const auto& process : now) {
                if (!wine.settled->count(process.first)) extra.insert(process);
            }
            for (const auto& process : *wine.settled) {
                if (!now.count(process.first)) missing.insert(process);
            }
            throw std::runtime_error("the Wine processes changed after " + after +
                                     (extra.empty() ? "" : "; still running: " + Describe(extra)) +
                                     (missing.empty() ? "" : "; gone: " + Describe(missing)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends the program whose window `mapped` is: under Wine by closing the
// window, as an operator does; killed when that does not end it.
void EndProgram(XDisplay& display, pid_t pid, const std::optional<XDisplay::Mapped>& mapped, WineRuns* wine) {
    if (wine && mapped) {
        display.Close(mapped->window);
        if (Reaped(pid, Clock::now() + kWineEndDeadline)) return;
        ++wine->killed;
    }
    End(pid);
}

// Starts the program, waits for its window and its settling, notes both and
// ends it. Returns false when a stop signal came.
bool RunOnce(XDisplay& display, const Mode& mode, Subject& subject,
             const std::vector<std::string>& environment, bool counted, WineRuns* wine) {
    const std::string name = fs::path(subject.program).filename().string() +
                             (subject.argument.empty() ? "" : " " + subject.argument);
    if (wine && waitpid(wine->desktopHolder, nullptr, WNOHANG) != 0) {
        throw std::runtime_error("the process holding Wine's desktop (bare_window.exe --hold-desktop) ended");
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(Command(subject.program, subject.argument, wine), environment);

    const std::optional<XDisplay::Mapped> mapped = display.WaitForMappedWindow(pid, start + kMapDeadline);
    if (!mapped) {
        int status = 0;
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) End(pid);
        if (g_stop) return false;
        throw std::runtime_error(
            name + (ended ? " ended (status " + std::to_string(status) + ") before mapping a window"
                          : " mapped no window within 20 s"));
    }
    if (mapped->width != mode.width || mapped->height != mode.height) {
        EndProgram(display, pid, mapped, wine);
        throw std::runtime_error(name + " mapped a window of " + std::to_string(mapped->width) + " x " +
                                 std::to_string(mapped->height) + ", not the " + std::to_string(mode.width) +
                                 " x " + std::to_string(mode.height) + " one expected");
    }

    const Clock::time_point settled = mapped->when + kSettle;
    while (!g_stop && Clock::now() < settled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::optional<long> rss = ResidentKiB(pid);
    EndProgram(display, pid, mapped, wine);
    if (g_stop) return false;
    if (!rss) throw std::runtime_error(name + " ended before its memory could be read");
    if (wine && wine->settled) AwaitSettled(*wine, name + " ended");
    if (counted) {
        subject.mappedMs.push_back(Milliseconds(mapped->when - start));
        subject.rssMiB.push_back(static_cast<double>(*rss) / 1024.0);
    }
    return true;
}

void PrintTable(const Mode& mode, const std::vector<Subject>& subjects, int rounds) {
    const double floorMs = Median(subjects[0].mappedMs);
    const double floorMiB = Median(subjects[0].rssMiB);
    const double textMs = Median(subjects[1].mappedMs);
    const double textMiB = Median(subjects[1].rssMiB);
    if (mode.wine) {
        std::printf(
            "Start-up under Wine, exec of wine to window mapped, and working set (VmRSS) 1 s after "
            "mapping: median of %d rounds\n",
            rounds);
        std::printf(
            "(min - max in brackets; x floor = median / median of the bare window;\n"
            " x text = median / median of the bare window with one EDIT control)\n\n");
    } else {
        std::printf("Start-up, exec to window mapped, and RSS 1 s after mapping: median of %d rounds\n",
                    rounds);
        std::printf(
            "(min - max in brackets; x floor = median / median of the bare window;\n"
            " x text = median / median of the bare window with one line edit)\n\n");
    }
    std::printf("%-16s %9s %17s %7s %7s   %7s %15s %7s %7s\n", "", "mapped ms", "[min - max]", "x floor",
                "x text", "RSS MiB", "[min - max]", "x floor", "x text");
    for (const Subject& s : subjects) {
        const auto [msMin, msMax] = std::minmax_element(s.mappedMs.begin(), s.mappedMs.end());
        const auto [rssMin, rssMax] = std::minmax_element(s.rssMiB.begin(), s.rssMiB.end());
        const double ms = Median(s.mappedMs);
        const double mib = Median(s.rssMiB);
        std::printf("%-16s %9.1f [%6.1f - %6.1f] %7.2f %7.2f   %7.1f [%5.1f - %5.1f] %7.2f %7.2f\n",
                    s.label.c_str(), ms, *msMin, *msMax, ms / floorMs, ms / textMs, mib, *rssMin, *rssMax,
                    mib / floorMiB, mib / textMiB);
    }
}

fs::path Beside(const char* name) {
    return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

// `name` in one of $PATH's folders (execve takes no bare name).
std::optional<fs::path> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) {
            return fs::absolute(candidate);
        }
    }
    return std::nullopt;
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--rounds N] [--panel PATH] [--floor PATH]\n"
                 "       %s --wine --panel lcdwall.exe --floor bare_window.exe [--rounds N]\n",
                 program, program);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int rounds = 15;
    bool wineMode = false;
    std::optional<fs::path> panel, floor;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--panel" && i + 1 < argc) {
            panel = fs::absolute(argv[++i]);
        } else if (arg == "--floor" && i + 1 < argc) {
            floor = fs::absolute(argv[++i]);
        } else if (arg == "--wine") {
            wineMode = true;
        } else {
            return Usage(argv[0]);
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
    const Mode& mode = wineMode ? kWineMode : kQtMode;
    WineRuns wine;
    if (wineMode) {
        if (!panel || !floor) return Usage(argv[0]);
        const char* prefix = std::getenv("WINEPREFIX");
        if (!prefix || !*prefix) {
            std::fprintf(stderr,
                         "startup_bench: --wine runs in the Wine prefix of $WINEPREFIX, which is not set\n");
            return 2;
        }
        wine.prefix = prefix;
        const std::optional<fs::path> loader = FindProgram("wine");
        if (!loader) {
            std::fprintf(stderr, "startup_bench: no wine on the PATH\n");
            return 2;
        }
        wine.loader = loader->string();
    } else {
        if (!panel) panel = Beside("lcdwall");
        if (!floor) floor = Beside("bare_window");
    }
    for (const fs::path& program : {*panel, *floor}) {
        if (!fs::is_regular_file(program)) {
            std::fprintf(stderr, "startup_bench: no program %s\n", program.c_str());
            return 2;
        }
    }

    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;  // no SA_RESTART: a wait ends at once
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    int status = 0;
    try {
        XDisplay display;
        SettingsFile settings(panel->parent_path() / "ZKP_Cfg.ini");
        std::vector<Subject> subjects = {
            {wineMode ? "bare window" : "bare QWidget", floor->string(), "", -1, {}, {}},
            {wineMode ? "bare + EDIT" : "bare + line edit", floor->string(), "--text-field", -1, {}, {}},
            {"panel, English", panel->string(), "", 1, {}, {}},
            {"panel, Chinese", panel->string(), "", 0, {}, {}},
        };
        const std::vector<std::string> environment = ChildEnvironment(mode);
        if (wineMode) {
            wine.desktopHolder = Start(Command(floor->string(), "--hold-desktop", &wine), environment);
        }
        for (int round = 0; round <= rounds && status == 0; ++round) {
            for (Subject& s : subjects) {
                if (s.languageIndex >= 0) settings.SelectLanguage(s.languageIndex);
                if (!RunOnce(display, mode, s, environment, round > 0, wineMode ? &wine : nullptr)) {
                    std::fprintf(stderr, "startup_bench: stopped\n");
                    status = 1;
                    break;
                }
            }
            if (wineMode && round == 0) {
                // What Wine runs between two programs, once the uncounted
                // round has started all it starts (its desktop, its services).
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                wine.settled = WineProcesses(wine.prefix);
            }
        }
        if (wine.desktopHolder > 0) End(wine.desktopHolder);
        if (status == 0) {
            PrintTable(mode, subjects, rounds);
            if (wine.killed > 0) {
                std::printf("\n%d run(s) did not end on closing the window and were killed\n", wine.killed);
            }
        }
    } catch (const std::exception& e) {
        if (wine.desktopHolder > 0) End(wine.desktopHolder);
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return status;
}
