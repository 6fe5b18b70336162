// network_bench [ROUNDS]: a command's latency from the button's handler to
// the emulator's end of the line, through each kind of line: the
// pseudo-terminal, raw TCP and RFC 2217 on 127.0.0.1 (to a server of the
// benchmark's own, as the emulator serves them), and, where Debian's
// ser2net is installed, through ser2net's raw and RFC 2217 accepters to the
// pseudo-terminal; then a control client's "ROUTE 3 12" over loopback to the
// pseudo-terminal, through the control server and the form's thread; and a
// Videohub client's routing block, to the far end and to the change block at
// a second Videohub client. Prints the median and the 99th percentile of
// each, and how much each path adds to the pseudo-terminal's median.

#include "BenchFigures.h"
#include "BenchSocket.h"

#include "form/Unit1.h"
#include "network/TcpListener.h"
#include "network/Telnet.h"
#include "serial/RawTerminal.h"
#include "sim/Rfc2217Server.h"
#include "support/VideohubClient.h"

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
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
    void Pause(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    void SetBusy(bool) override {}
    // The form's thread is the benchmark's main thread: it runs what is
    // posted while it waits in RunPostedUntil.
    void CallSoon(std::function<void()> work) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(std::move(work));
        m_wake.notify_one();
    }
    void RunPostedUntil(const std::atomic<bool>& done) {
        while (!done) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!m_wake.wait_for(lock, std::chrono::milliseconds(10), [&] { return !m_posted.empty(); }))
                    continue;
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
            work();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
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

uint16_t FreePort() {
    TcpListener listener;
    listener.Open(LoopbackEndpoint(0));
    return listener.Port();
}

void Report(const char* name, std::vector<double>& micros, double reference) {
    std::sort(micros.begin(), micros.end());
    const double median = Median(micros);
    const double p99 = micros[static_cast<size_t>(0.99 * (micros.size() - 1))];
    std::printf("  %-20s median %8.1f us   99th percentile %8.1f us   vs pseudo-terminal %+8.1f us\n", name,
                median, p99, median - reference);
    std::fflush(stdout);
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

    const std::optional<PseudoTerminal> pty = OpenPseudoTerminal(false);
    if (!pty) return 1;
    const int master = pty->master;
    const std::string slave = pty->path;
    fs::create_symlink(slave, folder / "ports/com3");

    TcpListener rawListener, rfcListener;
    if (!rawListener.Open(LoopbackEndpoint(0), 1).ok() || !rfcListener.Open(LoopbackEndpoint(0), 1).ok()) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    std::string ini = "[Network]\nCOM20=tcp://127.0.0.1:" + std::to_string(rawListener.Port()) +
                      "\nCOM21=rfc2217://127.0.0.1:" + std::to_string(rfcListener.Port()) + "\n";
    // The control server and the Videohub router, on loopback.
    std::ofstream(folder / "lcdwall.ini") << "[Control]\nListen=127.0.0.1:" << FreePort()
                                          << "\n[Videohub]\nListen=127.0.0.1:" << FreePort() << "\n";
    std::vector<Path> paths = {
        {"pseudo-terminal", 3, false, false}, {"raw TCP", 20, true, false}, {"RFC 2217", 21, true, true}};
    pid_t ser2net = -1;
    if (access("/usr/sbin/ser2net", X_OK) == 0) {
        const uint16_t s2nRaw = FreePort(), s2nRfc = FreePort();
        std::ofstream(folder / "ser2net.yaml")
            << "connection: &raw\n    accepter: tcp,127.0.0.1," << s2nRaw << "\n    connector: serialdev,"
            << slave << ",9600n81,local\nconnection: &rfc\n    accepter: telnet(rfc2217),tcp,127.0.0.1,"
            << s2nRfc << "\n    connector: serialdev," << slave << ",9600n81,local\n";
        const std::string config = (folder / "ser2net.yaml").string();
        const char* args[] = {"timeout", "-k", "5",  "600",          "/usr/sbin/ser2net",
                              "-n",      "-u", "-c", config.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
        const int spawned =
            posix_spawnp(&ser2net, "timeout", &quiet, nullptr, const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ini += "COM22=tcp://127.0.0.1:" + std::to_string(s2nRaw) +
                   "\nCOM23=rfc2217://127.0.0.1:" + std::to_string(s2nRfc) + "\n";
            paths.push_back({"ser2net, raw TCP", 22, false, false});
            paths.push_back({"ser2net, RFC 2217", 23, false, false});
        }
    }
    std::ofstream(folder / "ports.ini") << ini;

    BenchPanel panel;
    const AppPaths appPaths{"network_bench",
                            folder.string(),
                            {(folder / "ports").string(),
                             (folder / "dev").string(),
                             (folder / "sys").string(),
                             (folder / "locks").string(),
                             {}},
                            {}};
    TForm1 form(panel, appPaths);

    std::printf("%d rounds of a route command (5 bytes) from Button6Click to the far end, load average %s\n",
                rounds,
                [] {
                    std::ifstream load("/proc/loadavg");
                    std::string a, b, c;
                    load >> a >> b >> c;
                    return a + " " + b + " " + c;
                }()
                    .c_str());
    double terminalMedian = 0;
    for (const Path& path : paths) {
        const auto it =
            std::find(panel.ports.begin(), panel.ports.end(), "COM" + std::to_string(path.comNumber));
        panel.portIndex = static_cast<int>(it - panel.ports.begin());
        // The benchmark's own server answers while the panel opens (RFC 2217
        // negotiates), so it takes the connection on a thread.
        std::unique_ptr<Receiver> receiver;
        int accepted = -1;
        std::thread acceptor;
        if (path.ownServer) {
            acceptor = std::thread([&] {
                TcpListener& listener = path.rfc2217 ? rfcListener : rawListener;
                Socket connection;
                IpEndpoint peer;
                for (int wait = 0; wait < 300 && !listener.Accept(connection, peer).ok(); ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                accepted = static_cast<int>(connection.Release());
                if (accepted >= 0) {
                    // The receiver polls and reads as a blocking socket would.
                    fcntl(accepted, F_SETFL, fcntl(accepted, F_GETFL) & ~O_NONBLOCK);
                    receiver = std::make_unique<Receiver>(accepted, path.rfc2217);
                }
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
            if (round >= 0)
                micros.push_back(std::chrono::duration<double, std::micro>(arrived - start).count());
        }
        receiver.reset();
        form.com_connectClick();  // closes
        if (accepted >= 0) close(accepted);
        // ser2net lets the device go a moment after the connection ends; its
        // other accepter on the same device refuses until then.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (path.comNumber == 3) {
            std::vector<double> sorted = micros;
            std::sort(sorted.begin(), sorted.end());
            terminalMedian = Median(sorted);
        }
        Report(path.name.c_str(), micros, terminalMedian);
    }

    // A control client's ROUTE, from its send to the first byte at the far
    // end of the pseudo-terminal, the client waiting for its OK each round.
    if (const Listener* server = form.Core().ListenerOf("Control")) {
        panel.portIndex =
            static_cast<int>(std::find(panel.ports.begin(), panel.ports.end(), "COM3") - panel.ports.begin());
        form.com_connectClick();
        auto receiver = std::make_unique<Receiver>(master, false);
        std::vector<double> micros;
        std::atomic<bool> done{false};
        std::string failure;
        std::thread client([&] {
            try {
                Socket socket = ConnectLoopback(server->Port());
                for (int round = -20; round < rounds; ++round) {
                    const Clock::time_point start = Clock::now();
                    SendText(socket, "ROUTE 3 12\n");
                    const Clock::time_point arrived = receiver->Await(5);
                    if (ReadLine(socket).rfind("OK ROUTE 3 12", 0) != 0) throw std::runtime_error("no OK");
                    if (round >= 0)
                        micros.push_back(std::chrono::duration<double, std::micro>(arrived - start).count());
                }
            } catch (const std::exception& e) {
                failure = e.what();
            }
            done = true;
        });
        panel.RunPostedUntil(done);
        client.join();
        receiver.reset();
        form.com_connectClick();
        if (!failure.empty()) {
            std::fprintf(stderr, "network_bench: control client: %s\n", failure.c_str());
        } else {
            Report("control client", micros, terminalMedian);
        }
    }

    // A Videohub client's routing block (output 12 to input 2 or 3 in turn,
    // so that each is a change), to the first byte at the far end and to the
    // change block at a second client.
    if (const Listener* hub = form.Core().ListenerOf("Videohub")) {
        panel.portIndex =
            static_cast<int>(std::find(panel.ports.begin(), panel.ports.end(), "COM3") - panel.ports.begin());
        form.com_connectClick();
        auto receiver = std::make_unique<Receiver>(master, false);
        std::vector<double> toLine, toWatcher;
        std::atomic<bool> done{false};
        std::string failure;
        const uint16_t port = hub->Port();
        std::thread clients([&] {
            try {
                VideohubClient sender(port), watcher(port);
                if (!sender.readDump() || !watcher.readDump()) throw std::runtime_error("no dump");
                for (int round = -20; round < rounds; ++round) {
                    const std::string input = round % 2 == 0 ? "1" : "2";
                    const Clock::time_point start = Clock::now();
                    sender.sendRaw("VIDEO OUTPUT ROUTING:\n11 " + input + "\n\n");
                    const Clock::time_point arrived = receiver->Await(5);
                    const std::vector<std::string> change = watcher.next();
                    const Clock::time_point seen = Clock::now();
                    if (change.size() != 2) throw std::runtime_error("no change block");
                    if (sender.next() != std::vector<std::string>{"ACK"}) throw std::runtime_error("no ACK");
                    sender.next();  // the change, after the ACK
                    if (round < 0) continue;
                    toLine.push_back(std::chrono::duration<double, std::micro>(arrived - start).count());
                    toWatcher.push_back(std::chrono::duration<double, std::micro>(seen - start).count());
                }
            } catch (const std::exception& e) {
                failure = e.what();
            }
            done = true;
        });
        panel.RunPostedUntil(done);
        clients.join();
        receiver.reset();
        form.com_connectClick();
        if (!failure.empty()) {
            std::fprintf(stderr, "network_bench: Videohub client: %s\n", failure.c_str());
        } else {
            Report("Videohub, to line", toLine, terminalMedian);
            Report("Videohub, to others", toWatcher, terminalMedian);
        }
    }

    if (ser2net > 0) {
        kill(ser2net, SIGTERM);
        waitpid(ser2net, nullptr, 0);
    }
    close(pty->keepAlive);
    close(master);
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
    return 0;
}
