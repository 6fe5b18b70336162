// The gateway under systemd or in a terminal: the signals, systemd's
// notifications (sd_notify: nothing happens without NOTIFY_SOCKET), and the
// log on standard output, with the journal's priority prefixes when the
// journal reads it.

#include "Service.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Whether standard output is the stream the journal gave (JOURNAL_STREAM
// names its device and inode), not a terminal or a file it was sent on to.
bool JournalReadsStandardOutput() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat st {};
    return fstat(STDOUT_FILENO, &st) == 0 && static_cast<unsigned long long>(st.st_dev) == device &&
           static_cast<unsigned long long>(st.st_ino) == inode;
}

class PosixServiceLink : public ServiceLink {
public:
    PosixServiceLink() : m_journal(JournalReadsStandardOutput()) {
        // The signals wait for the watching thread: no other thread of the
        // program (those made later inherit this mask) is interrupted by one.
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGTERM);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
        uint64_t usec = 0;
        if (sd_watchdog_enabled(0, &usec) > 0) m_watchdogMs = static_cast<int>(usec / 2000);
    }
    ~PosixServiceLink() override { StopWatching(); }

    void Watch(std::function<void()> stop, std::function<void()> reload) override {
        m_watcher = std::thread([this, stop = std::move(stop), reload = std::move(reload)] {
            const timespec wait{0, 200 * 1000 * 1000};
            while (!m_quit) {
                // sigtimedwait: the signal taken from the pending ones, or
                // EAGAIN when none came within the wait.
                const int signal = sigtimedwait(&m_signals, nullptr, &wait);
                if (signal == SIGHUP) {
                    reload();
                } else if (signal == SIGTERM || signal == SIGINT) {
                    stop();
                }
            }
        });
    }
    void StopWatching() override {
        m_quit = true;
        if (m_watcher.joinable()) m_watcher.join();
    }
    void Ready() override { sd_notify(0, "READY=1"); }
    void Reloading() override {
        // Newer systemd takes the reload's time from MONOTONIC_USEC.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const unsigned long long usec = static_cast<unsigned long long>(now.tv_sec) * 1000000ull +
                                        static_cast<unsigned long long>(now.tv_nsec) / 1000;
        sd_notifyf(0, "RELOADING=1\nMONOTONIC_USEC=%llu", usec);
    }
    void Stopping() override { sd_notify(0, "STOPPING=1"); }
    int WatchdogIntervalMs() const override { return m_watchdogMs; }
    void WatchdogAlive() override { sd_notify(0, "WATCHDOG=1"); }
    void WriteLogLine(const std::string& line, LogLevel level) override {
        // <6> informational, <4> warning: journalctl -p warning shows these.
        const char* prefix = !m_journal ? "" : level == LogLevel::Warning ? "<4>" : "<6>";
        std::fprintf(stdout, "%s%s\n", prefix, line.c_str());
        std::fflush(stdout);
    }

private:
    const bool m_journal;
    sigset_t m_signals{};
    int m_watchdogMs = 0;
    std::atomic<bool> m_quit{false};
    std::thread m_watcher;
};

}  // namespace

std::unique_ptr<ServiceLink> TerminalServiceLink() {
    return std::make_unique<PosixServiceLink>();
}
