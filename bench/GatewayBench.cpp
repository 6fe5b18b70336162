// gateway_bench [ROUNDS] [STARTS]: lcdwall-gateway (beside this program) as
// a service runs it, with both listeners on loopback and its port on a
// pseudo-terminal of the benchmark's:
//   - its time from exec to READY=1 on NOTIFY_SOCKET (STARTS starts);
//   - its resident memory 1 s after READY=1;
//   - a control client's "ROUTE 3 12" to the first byte at the far end of
//     the line, the client waiting for its OK each round (ROUNDS rounds),
//     as network_bench measures the same path through the window.
// Prints the median and the 99th percentile of each.

#include "BenchFigures.h"
#include "BenchSocket.h"

#include "network/Socket.h"
#include "network/TcpListener.h"
#include "platform/Platform.h"
#include "serial/RawTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void Report(const char* name, std::vector<double> values, const char* unit, double scale) {
    std::sort(values.begin(), values.end());
    const double p99 = values[static_cast<size_t>(0.99 * static_cast<double>(values.size() - 1))];
    std::printf("  %-28s median %9.1f %s   99th percentile %9.1f %s   (%zu rounds)\n", name,
                Median(values) / scale, unit, p99 / scale, unit, values.size());
    std::fflush(stdout);
}

// The datagram socket the gateway notifies.
class NotifySocket {
public:
    explicit NotifySocket(std::string path) : m_path(std::move(path)) {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind the notify socket");
    }
    ~NotifySocket() {
        close(m_fd);
        unlink(m_path.c_str());
    }
    // Waits for READY=1; when it came.
    Clock::time_point AwaitReady() {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) throw std::runtime_error("no READY=1 within 5 s");
            char buffer[256];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0 && std::string(buffer, static_cast<size_t>(n)).find("READY=1") != std::string::npos)
                return Clock::now();
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
};

class Gateway {
public:
    Gateway(const std::string& program, const fs::path& folder, const std::string& notify) {
        const std::string config = folder.string(), environment = "NOTIFY_SOCKET=" + notify;
        std::vector<std::string> env{environment};
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("NOTIFY_SOCKET=", 0) != 0) env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        const char* argv[] = {program.c_str(), "--config",     config.c_str(),
                              "--state",       config.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        started = Clock::now();
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), envp.data()) !=
            0)
            throw std::runtime_error("cannot start " + program);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Gateway() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    // VmRSS from /proc, in KiB.
    long ResidentKiB() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        }
        return -1;
    }

    Clock::time_point started;

private:
    pid_t m_pid = -1;
};

// Reads the line's far end until `count` bytes came: when the first came,
// and when the last did.
std::pair<Clock::time_point, Clock::time_point> AwaitBytes(int master, size_t count) {
    Clock::time_point first{}, last{};
    size_t got = 0;
    while (got < count) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) throw std::runtime_error("the bytes did not arrive");
        uint8_t buffer[64];
        const ssize_t n = read(master, buffer, sizeof buffer);
        last = Clock::now();
        if (n <= 0) throw std::runtime_error("the line ended");
        if (got == 0) first = last;
        got += static_cast<size_t>(n);
    }
    return {first, last};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    const int starts = argc > 2 ? std::atoi(argv[2]) : 20;
    try {
        const std::string program = (fs::path(ProgramFolder()) / "lcdwall-gateway").string();
        const fs::path folder = fs::temp_directory_path() / ("gateway-bench-" + std::to_string(getpid()));
        fs::create_directories(folder / "ports");
        const std::optional<PseudoTerminal> line = OpenPseudoTerminal(false);
        if (!line) throw std::runtime_error("no pseudo-terminal");
        fs::create_symlink(line->path, folder / "ports" / "com3");
        // Two free loopback ports, from listeners opened and closed here.
        auto freePort = [] {
            TcpListener probe;
            probe.Open(LoopbackEndpoint(0));
            if (probe.Port() == 0) throw std::runtime_error("no free port");
            return probe.Port();
        };
        const uint16_t controlPort = freePort(), videohubPort = freePort();
        std::ofstream(folder / "lcdwall.ini") << "[Port]\nPort=COM3\n[Control]\nListen=" << controlPort
                                              << "\n[Videohub]\nListen=127.0.0.1:" << videohubPort << "\n";
        const std::string notifyPath = (folder / "notify").string();

        std::printf("lcdwall-gateway: both listeners and the port (a pseudo-terminal) open\n");
        std::vector<double> ready;
        long rss = 0;
        for (int k = 0; k < starts; ++k) {
            NotifySocket notify(notifyPath);
            Gateway gateway(program, folder, notifyPath);
            ready.push_back(Micros(notify.AwaitReady() - gateway.started));
            if (k == starts - 1) {
                sleep(1);
                rss = gateway.ResidentKiB();
            }
        }
        Report("exec to READY=1", ready, "ms", 1000);
        std::printf("  %-28s %9.1f MiB\n", "resident 1 s after READY=1", static_cast<double>(rss) / 1024);

        NotifySocket notify(notifyPath);
        Gateway gateway(program, folder, notifyPath);
        notify.AwaitReady();
        Socket socket = ConnectLoopback(controlPort);
        std::vector<double> first, whole;
        for (int round = -20; round < rounds; ++round) {
            const Clock::time_point start = Clock::now();
            SendText(socket, "ROUTE 3 12\n");
            const auto [firstByte, lastByte] = AwaitBytes(line->master, 5);
            if (ReadLine(socket).rfind("OK ROUTE 3 12", 0) != 0) throw std::runtime_error("no OK");
            if (round < 0) continue;
            first.push_back(Micros(firstByte - start));
            whole.push_back(Micros(lastByte - start));
        }
        // network_bench's "control client" row is the whole command through
        // the window's form.
        Report("control client, first byte", first, "us", 1);
        Report("control client, whole command", whole, "us", 1);
        fs::remove_all(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gateway_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
