// network_bench [ROUNDS]: a command's latency from the button's handler to
// the emulator's end of the line, through each kind of line: the
// pseudo-terminal, raw TCP and RFC 2217 on 127.0.0.1 (to a server of the
// benchmark's own, as the emulator serves them), and, where Debian's
// ser2net is installed, through ser2net's raw and RFC 2217 accepters to the
// pseudo-terminal. Prints the median and the 99th percentile of each, and
// how much the network path adds to the pseudo-terminal's median.

#include "BenchFigures.h"

#include "form/Unit1.h"
#include "network/Telnet.h"
#include "sim/Rfc2217Server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window the form sees: lists that remember what the form put in them,
// and the routing lists set to input 3, output 12.
class BenchPanel : public PanelView {
public:
    int portIndex = -1;
    std::vector<std::string> ports;

    void SetLanguage(uint8_t) override {}
    void SetCaption(Control, const std::string&) override {}
    void SetTitle(const std::string&) override {}
    int SelectedIndex(Control list) const override {
        if (list == Control::ComboBox_COM) return portIndex;
        return list == Control::ComboBox2 ? 2 : list == Control::ComboBox3 ? 11 : 0;
    }
    void FillList(Control list, const std::vector<std::string>& items) override {
        if (list == Control::ComboBox_COM) ports = items;
    }
    void Select(Control, int) override {}
    int SliderPosition(Control) const override { return 50; }
    void SetSliderPosition(Control, int) override {}
    void SetToolTip(Control, const std::string&) override {}
    bool IsChecked(Control) const override { return false; }
    void SetEnabled(Control, bool) override {}
    std::u16string Text(Control) const override { return u""; }
    void AppendLogLine(const std::string&) override {}
    void ShowMessageBox(BoxIcon, const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "network_bench: %s: %s\n", title.c_str(), text.c_str());
    }
    void ShowLogo(const Picture&) override {}
    void Pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

// The far end of a line: counts what arrives (Telnet decoded and answered
// for RFC 2217) and notes when the count reaches what was asked for.
class Receiver {
public:
    Receiver(int fd, bool rfc2217) : m_fd(fd), m_rfc2217(rfc2217), m_thread([this] { Run(); }) {}
    ~Receiver() {
        m_stop = true;
        m_thread.join();
    }

    // Waits until `count` bytes more than before have arrived; when they did.
    Clock::time_point Await(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const size_t target = m_awaited += count;
        if (!m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return m_received >= target; })) {
            throw std::runtime_error("the bytes did not arrive");
        }
        return m_at;
    }

private:
    void Run() {
        Rfc2217Server server;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buffer[1024];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            if (n <= 0) break;
            size_t data = static_cast<size_t>(n);
            if (m_rfc2217) {
                TelnetBytes bytes, reply;
                server.Receive(buffer, data, bytes, reply);
                if (!reply.empty() && write(m_fd, reply.data(), reply.size()) < 0) break;
                data = bytes.size();
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_received += data;
            m_at = now;
            m_arrived.notify_all();
        }
    }

    int m_fd;
    bool m_rfc2217;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    size_t m_received = 0;
    size_t m_awaited = 0;
    Clock::time_point m_at;
    std::thread m_thread;
};

int Listener(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

uint16_t FreePort() {
    uint16_t port = 0;
    close(Listener(port));
    return port;
}

struct Path {
    std::string name;
    int comNumber;
    bool ownServer;  // a server of the benchmark's own; else the pseudo-terminal's master
    bool rfc2217;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    signal(SIGPIPE, SIG_IGN);

    // The program folder: the logo, the pseudo-terminal as COM3, and the
    // network ports in ports.ini.
    std::string pattern = (fs::temp_directory_path() / "lcdwall-network-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path folder = pattern;
    for (const char* dir : {"UserLogo", "ports", "dev", "sys", "locks"}) fs::create_directories(folder / dir);
    fs::copy_file(LCDWALL_DEFAULT_LOGO, folder / "UserLogo/default.jpg");

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    const std::string slave = ptsname(master);
    termios tio{};
    tcgetattr(master, &tio);
    cfmakeraw(&tio);
    tcsetattr(master, TCSANOW, &tio);
    const int keepAlive = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    fs::create_symlink(slave, folder / "ports/com3");

    uint16_t rawPort = 0, rfcPort = 0;
    const int rawListener = Listener(rawPort);
    const int rfcListener = Listener(rfcPort);
    std::string ini = "[Network]\nCOM20=tcp://127.0.0.1:" + std::to_string(rawPort) +
                      "\nCOM21=rfc2217://127.0.0.1:" + std::to_string(rfcPort) + "\n";
    std::vector<Path> paths = {{"pseudo-terminal", 3, false, false},
                               {"raw TCP", 20, true, false},
                               {"RFC 2217", 21, true, true}};
    pid_t ser2net = -1;
    if (access("/usr/sbin/ser2net", X_OK) == 0) {
        const uint16_t s2nRaw = FreePort(), s2nRfc = FreePort();
        std::ofstream(folder / "ser2net.yaml")
            << "connection: &raw\n    accepter: tcp,127.0.0.1," << s2nRaw << "\n    connector: serialdev," << slave
            << ",9600n81,local\nconnection: &rfc\n    accepter: telnet(rfc2217),tcp,127.0.0.1," << s2nRfc
            << "\n    connector: serialdev," << slave << ",9600n81,local\n";
        const std::string config = (folder / "ser2net.yaml").string();
        const char* args[] = {"timeout", "-k", "5", "600", "/usr/sbin/ser2net", "-n", "-u", "-c", config.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = posix_spawnp(&ser2net, "timeout", &quiet, nullptr, const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ini += "COM22=tcp://127.0.0.1:" + std::to_string(s2nRaw) + "\nCOM23=rfc2217://127.0.0.1:" +
                   std::to_string(s2nRfc) + "\n";
            paths.push_back({"ser2net, raw TCP", 22, false, false});
            paths.push_back({"ser2net, RFC 2217", 23, false, false});
        }
    }
    std::ofstream(folder / "ports.ini") << ini;

    BenchPanel panel;
    const AppPaths appPaths{"network_bench", folder.string(),
                            {(folder / "ports").string(), (folder / "dev").string(), (folder / "sys").string(),
                             (folder / "locks").string()}};
    TForm1 form(panel, appPaths);

    std::printf("%d rounds of a route command (5 bytes) from Button6Click to the far end, load average %s\n", rounds,
                [] {
                    std::ifstream load("/proc/loadavg");
                    std::string a, b, c;
                    load >> a >> b >> c;
                    return a + " " + b + " " + c;
                }()
                    .c_str());
    double terminalMedian = 0;
    for (const Path& path : paths) {
        const auto it = std::find(panel.ports.begin(), panel.ports.end(), "COM" + std::to_string(path.comNumber));
        panel.portIndex = static_cast<int>(it - panel.ports.begin());
        // The benchmark's own server answers while the panel opens (RFC 2217
        // negotiates), so it takes the connection on a thread.
        std::unique_ptr<Receiver> receiver;
        int accepted = -1;
        std::thread acceptor;
        if (path.ownServer) {
            acceptor = std::thread([&] {
                accepted = accept4(path.rfc2217 ? rfcListener : rawListener, nullptr, nullptr, SOCK_CLOEXEC);
                receiver = std::make_unique<Receiver>(accepted, path.rfc2217);
            });
        }
        form.com_connectClick();
        if (acceptor.joinable()) acceptor.join();
        if (!receiver) receiver = std::make_unique<Receiver>(master, false);
        std::vector<double> micros;
        for (int round = -20; round < rounds; ++round) {  // 20 rounds to warm up
            const Clock::time_point start = Clock::now();
            form.Button6Click();
            const Clock::time_point arrived = receiver->Await(5);
            if (round >= 0) micros.push_back(std::chrono::duration<double, std::micro>(arrived - start).count());
        }
        receiver.reset();
        form.com_connectClick();  // closes
        if (accepted >= 0) close(accepted);
        // ser2net lets the device go a moment after the connection ends; its
        // other accepter on the same device refuses until then.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::sort(micros.begin(), micros.end());
        const double median = Median(micros);
        const double p99 = micros[static_cast<size_t>(0.99 * (micros.size() - 1))];
        if (path.comNumber == 3) terminalMedian = median;
        std::printf("  %-20s median %8.1f us   99th percentile %8.1f us   vs pseudo-terminal %+8.1f us\n",
                    path.name.c_str(), median, p99, median - terminalMedian);
        std::fflush(stdout);
    }

    if (ser2net > 0) {
        kill(ser2net, SIGTERM);
        waitpid(ser2net, nullptr, 0);
    }
    close(rawListener);
    close(rfcListener);
    close(keepAlive);
    close(master);
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
    return 0;
}
