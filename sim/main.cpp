// lcdwall-sim: the other end of the panel's serial line. Decodes every
// command the panel sends, keeps the state a matrix switcher would keep,
// and prints one line per command.

#include "DeviceState.h"
#include "LineSettings.h"
#include "Report.h"
#include "Rfc2217Server.h"
#include "protocol/Decoder.h"

#include "network/TcpListener.h"
#include "platform/Platform.h"
#include "serial/RawTerminal.h"
#include "text/Words.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kBaudRate = 9600;

const char* const kUsage =
    "usage: lcdwall-sim [--json] [--link N [--ports DIR]] [--quiet-ms MS]\n"
    "       lcdwall-sim [--json] --device PATH [--quiet-ms MS]\n"
    "       lcdwall-sim [--json] --listen [HOST:]PORT [--rfc2217] [--quiet-ms MS]\n"
    "\n"
    "Emulates the matrix switcher at the other end of LCD Wall Control's serial line.\n"
    "Without --device it makes a pseudo-terminal and prints its path; --link N also\n"
    "links it as DIR/comN (default: the ports/ folder where lcdwall looks: beside\n"
    "this program, or for an installed copy in ~/.config/lcdwall), so the panel\n"
    "lists it as COM N. --device opens a serial device at 9600 baud, 8N1, instead.\n"
    "--listen serves the line on TCP, as a serial device server does (on 127.0.0.1\n"
    "unless HOST names another address; one client at a time): raw, or with\n"
    "--rfc2217 as Telnet with the COM port option, whose line settings it prints.\n"
    "It prints the settings that a program gives its pseudo-terminal too.\n"
    "\n"
    "Prints one line per command, time-stamped; --json prints JSON lines. Bytes that\n"
    "form no command are shown in hex; bytes held for more than --quiet-ms (500)\n"
    "without the rest of a command are given up as unknown.\n"
    "Type 'state' (or an empty line) for the device's state, 'quit' to end;\n"
    "SIGUSR1 prints the state too. The state is printed at exit.\n";

// The handlers just set these flags, because printing is not allowed inside a signal handler; the
// loop in main does the work. 'quit' sets g_stop too, so both ways of ending run the same cleanup.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_printState = 0;

void OnStop(int) {
    g_stop = 1;
}
void OnPrintState(int) {
    g_printState = 1;
}

// SIGHUP counts as a stop as well, so closing the terminal the emulator runs in still leads to
// main's cleanup, which removes the port link.
void InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;  // no SA_RESTART: poll returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = OnPrintState;
    sigaction(SIGUSR1, &action, nullptr);
}

struct Options {
    bool json = false;
    int link = 0;
    std::string portsDir;
    std::string device;
    std::string listen;
    bool rfc2217 = false;
    int quietMs = 500;
};

// A number of the command line, read as strtol() reads one: white space
// and a '+' may come before the digits. Every range here starts above zero,
// so a '-' gives no number in it.
bool ParseNumber(std::string_view text, int low, int high, int& value) {
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const std::optional<uint32_t> number = DecimalNumber(text, static_cast<uint32_t>(high), kAnyDigitCount);
    if (!number || static_cast<int>(*number) < low) return false;
    value = static_cast<int>(*number);
    return true;
}

// An option that needs a value but stands last matches no branch and falls to the final else, so
// it is refused like an unknown one. ++i steps over a value so that it is not read as an option.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--json") {
            o.json = true;
        } else if (arg == "--link" && hasValue) {
            if (!ParseNumber(argv[++i], 1, 256, o.link)) return false;
        } else if (arg == "--ports" && hasValue) {
            o.portsDir = argv[++i];
        } else if (arg == "--device" && hasValue) {
            o.device = argv[++i];
        } else if (arg == "--listen" && hasValue) {
            o.listen = argv[++i];
        } else if (arg == "--rfc2217") {
            o.rfc2217 = true;
        } else if (arg == "--quiet-ms" && hasValue) {
            if (!ParseNumber(argv[++i], 1, 60000, o.quietMs)) return false;
        } else {
            return false;
        }
    }
    // The kinds of line exclude one another: --listen rules out the device and link options, and
    // --device rules out the link options.
    if (o.rfc2217 && o.listen.empty()) return false;
    if (!o.listen.empty()) return o.device.empty() && o.link == 0 && o.portsDir.empty();
    return o.device.empty() || (o.link == 0 && o.portsDir.empty());
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string folder(path);
    return folder.substr(0, folder.rfind('/'));
}

// The folder whose ports/ the panel beside this program reads: the
// program's own, or the user's for an installed copy.
std::string PanelFilesFolder() {
    const std::string program = ProgramFolder();
    // The marker file tells an installed copy from one run in its own folder. If no user folder is
    // known, the program's own is used even then.
    if (!PathExists(program + "/" + kInstalledMarker)) return program;
    const std::string user = UserFilesFolder();
    return user.empty() ? program : user;
}

// The line we listen on: a serial device, or a pseudo-terminal whose other
// side the panel opens.
struct Line {
    int fd = -1;
    int keepAlive = -1;  // the pseudo-terminal's device side, kept open between the panel's opens
    std::string path;
    std::string link;
};

bool OpenDevice(const std::string& path, Line& line) {
    // O_NOCTTY keeps the device from becoming the emulator's controlling terminal, and O_NONBLOCK
    // lets open return without waiting for a carrier. Reads may then fail with EAGAIN, which main
    // takes as no data yet.
    line.fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) {
        std::fprintf(stderr, "lcdwall-sim: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // The lock does not wait: if another process holds one on this device, opening fails at once
    // instead of two programs sharing its bytes. flock is advisory, so it stops just those
    // programs that ask for it too.
    if (flock(line.fd, LOCK_EX | LOCK_NB) != 0 || !ConfigureRawLine(line.fd, kBaudRate)) {
        std::fprintf(stderr, "lcdwall-sim: %s is in use or is no serial line\n", path.c_str());
        return false;
    }
    // Bytes queued before the line had its settings could be decoded as broken commands, so they
    // are thrown away.
    tcflush(line.fd, TCIOFLUSH);
    line.path = path;
    return true;
}

bool OpenPseudoTerminal(const Options& o, Line& line) {
    const std::optional<PseudoTerminal> pty = ::OpenPseudoTerminal(true);
    if (!pty) {
        std::fprintf(stderr, "lcdwall-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    line.fd = pty->master;
    line.keepAlive = pty->keepAlive;
    line.path = pty->path;
    if (o.link == 0) return true;

    const std::string folder = o.portsDir.empty() ? PanelFilesFolder() + "/ports" : o.portsDir;
    if (o.portsDir.empty())
        MakeFolders(folder);
    else
        mkdir(folder.c_str(), 0755);
    const std::string link = folder + "/com" + std::to_string(o.link);
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "lcdwall-sim: %s exists and is no link; not replaced\n", link.c_str());
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(line.path.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "lcdwall-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    line.link = link;
    return true;
}

// "7000", "127.0.0.1:7000", "[::1]:7000": a numeric address to listen on,
// loopback when none is given.
bool OpenListener(const std::string& where, bool rfc2217, TcpListener& listener, Line& line) {
    std::string host = "127.0.0.1";
    std::string_view port = where;
    const std::optional<HostAndPort> split = SplitHostPort(where);
    if (split && split->after == HostAndPort::After::Port) {
        host = std::string(split->host);
        port = split->port;
    }
    int number = 0;
    const std::optional<IpEndpoint> endpoint = ParseNumber(port, 1, 65535, number)
                                                   ? NumericEndpoint(host, static_cast<uint16_t>(number))
                                                   : std::nullopt;
    if (!endpoint) {
        std::fprintf(stderr, "lcdwall-sim: %s is no numeric address and port\n", where.c_str());
        return false;
    }
    const SocketStatus status = listener.Open(*endpoint, 4);
    if (!status.ok()) {
        std::fprintf(stderr, "lcdwall-sim: cannot listen on %s: %s\n", where.c_str(),
                     std::strerror(status.systemError));
        return false;
    }
    line.fd = static_cast<int>(listener.Handle());
    line.path = std::string(rfc2217 ? "rfc2217://" : "tcp://") + EndpointText(*endpoint);
    return true;
}

// The settings a program gave the terminal `fd`.
LineSettings TerminalSettings(int fd) {
    LineSettings settings;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return settings;
    static const struct {
        speed_t speed;
        uint32_t baud;
    } kSpeeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
                   {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    for (const auto& s : kSpeeds) {
        if (cfgetospeed(&tio) == s.speed) settings.baud = s.baud;
    }
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            settings.dataBits = 5;
            break;
        case CS6:
            settings.dataBits = 6;
            break;
        case CS7:
            settings.dataBits = 7;
            break;
        default:
            settings.dataBits = 8;
            break;
    }
    settings.parity = !(tio.c_cflag & PARENB) ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
    settings.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    settings.flow = (tio.c_cflag & CRTSCTS)          ? "RTS/CTS"
                    : (tio.c_iflag & (IXON | IXOFF)) ? "XON/XOFF"
                                                     : "none";
    return settings;
}

// send may take fewer bytes than offered, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a client that has gone into an error instead of a SIGPIPE that would end the
// emulator; the rest is then dropped.
void SendAll(int fd, const TelnetBytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

class Printer {
public:
    explicit Printer(bool json) : m_json(json) {}

    void command(const DecodedCommand& command, const DeviceState& state, const std::string& note) const {
        const std::string time = LocalTimeText();
        if (m_json) {
            std::printf("%s\n", CommandJson(command, state, note, time).c_str());
        } else {
            std::printf("%s %s\n", time.c_str(), DescribeCommand(command, state, note).c_str());
        }
        std::fflush(stdout);
    }
    void state(const DeviceState& state) const {
        std::printf("%s%s", m_json ? StateJson(state).c_str() : StateTable(state).c_str(),
                    m_json ? "\n" : "");
        std::fflush(stdout);
    }
    void lineSettings(const LineSettings& settings) const {
        const std::string time = LocalTimeText();
        if (m_json) {
            std::printf("%s\n", LineSettingsJson(settings, time).c_str());
        } else {
            std::printf("%s line settings: %s\n", time.c_str(), LineSettingsText(settings).c_str());
        }
        std::fflush(stdout);
    }
    void client(const char* what, const std::string& peer) const {
        if (m_json) {
            std::printf("{\"time\":\"%s\",\"event\":\"%s\",\"peer\":\"%s\"}\n", LocalTimeText().c_str(), what,
                        peer.c_str());
        } else {
            std::printf("%s client %s: %s\n", LocalTimeText().c_str(), what, peer.c_str());
        }
        std::fflush(stdout);
    }
    void listening(const Line& line) const {
        if (m_json) {
            std::printf("{\"event\":\"listening\",\"path\":\"%s\"%s%s%s}\n", line.path.c_str(),
                        line.link.empty() ? "" : ",\"link\":\"", line.link.c_str(),
                        line.link.empty() ? "" : "\"");
        } else {
            std::printf("lcdwall-sim: listening on %s", line.path.c_str());
            if (!line.link.empty()) std::printf(" (linked as %s)", line.link.c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    bool m_json;
};

// Applies and prints one command at a time, so each line shows the state right after its own
// command and not after the whole batch.
void Handle(const std::vector<DecodedCommand>& commands, DeviceState& state, const Printer& printer) {
    for (const DecodedCommand& command : commands) {
        const std::string note = state.Apply(command);
        printer.command(command, state, note);
    }
}

// Reads the operator's requests from standard input; false at its end.
bool ReadRequests(std::string& pending, const DeviceState& state, const Printer& printer) {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return false;
    // A read may end inside a line or hold several, so text collects here and complete lines are
    // taken out: "sta" waits until "te" and a newline arrive. An unfinished line at the end of
    // input is dropped.
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string request = pending.substr(0, end);
        pending.erase(0, end + 1);
        while (!request.empty() && (request.back() == '\r' || request.back() == ' ')) request.pop_back();
        if (request == "quit" || request == "q") {
            g_stop = 1;
        } else if (request.empty() || request == "state" || request == "s") {
            printer.state(state);
        } else {
            std::fprintf(stderr, "lcdwall-sim: 'state' or 'quit'\n");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    InstallSignals();
    Line line;
    TcpListener listener;
    const bool network = !options.listen.empty();
    const bool opened = network ? OpenListener(options.listen, options.rfc2217, listener, line)
                        : options.device.empty() ? OpenPseudoTerminal(options, line)
                                                 : OpenDevice(options.device, line);
    if (!opened) return 1;

    const Printer printer(options.json);
    printer.listening(line);
    Decoder decoder;
    DeviceState state;
    bool readStdin = true;
    std::string requests;
    int status = 0;
    // The network's one client, and its Telnet side.
    int client = -1;
    std::string peer;
    Rfc2217Server telnetServer;
    // What the program on the pseudo-terminal's other side set, as last seen.
    LineSettings terminal = line.keepAlive >= 0 ? TerminalSettings(line.keepAlive) : LineSettings{};

    while (!g_stop) {
        if (g_printState) {
            g_printState = 0;
            printer.state(state);
        }
        const int source = network ? client : line.fd;
        pollfd fds[3] = {{source, POLLIN, 0},
                         {readStdin ? STDIN_FILENO : -1, POLLIN, 0},
                         {network ? line.fd : -1, POLLIN, 0}};
        const int ready = poll(fds, 3, decoder.Held() > 0 ? options.quietMs : 1000);
        if (ready < 0 && errno == EINTR) continue;
        if (line.keepAlive >= 0) {
            const LineSettings now = TerminalSettings(line.keepAlive);
            if (now != terminal) printer.lineSettings(now);
            terminal = now;
        }
        if (ready == 0) {
            Handle(decoder.Flush(), state, printer);
            continue;
        }
        if (fds[2].revents & POLLIN) {
            Socket accepted;
            IpEndpoint from;
            if (listener.Accept(accepted, from).ok() && client >= 0) {
                // One client at a time, as a serial device server keeps it.
                printer.client("refused", EndpointText(from));
            } else if (accepted.IsOpen()) {
                client = static_cast<int>(accepted.Release());
                peer = EndpointText(from);
                telnetServer = Rfc2217Server();
                printer.client("connected", peer);
            }
        }
        if (source >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            uint8_t buffer[1024];
            const ssize_t n = read(source, buffer, sizeof buffer);
            if (n > 0 && network && options.rfc2217) {
                TelnetBytes data, reply;
                if (telnetServer.Receive(buffer, static_cast<size_t>(n), data, reply)) {
                    printer.lineSettings(telnetServer.settings());
                }
                SendAll(client, reply);
                Handle(decoder.Feed(data.data(), data.size()), state, printer);
            } else if (n > 0) {
                Handle(decoder.Feed(buffer, static_cast<size_t>(n)), state, printer);
            } else if (network && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                Handle(decoder.Flush(), state, printer);
                printer.client("closed", peer);
                close(client);
                client = -1;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                std::fprintf(stderr, "lcdwall-sim: the line closed\n");
                status = 1;
                break;
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) readStdin = ReadRequests(requests, state, printer);
    }

    Handle(decoder.Flush(), state, printer);
    printer.state(state);
    if (!line.link.empty()) unlink(line.link.c_str());
    if (line.keepAlive >= 0) close(line.keepAlive);
    if (client >= 0) close(client);
    if (!network) close(line.fd);
    return status;
}
