#include "SignalQuit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The socket pair's end the handler writes to; -1 while no SignalQuit lives.
// Lock-free, so that the handler may read it on any thread.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int number) {
    // Only what is safe in a handler: one byte, never waited for (a full
    // socket means a stop is already on its way).
    const int savedErrno = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        const ssize_t written = write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = savedErrno;
}

}  // namespace

struct SignalQuit::Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction before[std::size(kStopSignals)] = {};
    std::unique_ptr<QSocketNotifier> notifier;
    int received = 0;

    // The signals that came since the last look; the last one is kept.
    void Drain() {
        unsigned char bytes[64];
        ssize_t n;
        while ((n = read(readEnd, bytes, sizeof bytes)) > 0) received = bytes[n - 1];
    }
};

SignalQuit::SignalQuit() : m_pipe(std::make_unique<Pipe>()) {
    int ends[2];
    // Without the socket pair (or beside another SignalQuit) the signals
    // keep their default, which ends the process at once.
    if (g_writeEnd.load() >= 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    m_pipe->readEnd = ends[0];
    m_pipe->writeEnd = ends[1];
    // Read on the GUI thread, in whatever event loop runs there: the main
    // one, or a message box's. exit() ends them all, so that a handler
    // waiting for its box runs to its end before main() returns.
    m_pipe->notifier = std::make_unique<QSocketNotifier>(m_pipe->readEnd, QSocketNotifier::Read);
    Pipe* pipe = m_pipe.get();
    QObject::connect(pipe->notifier.get(), &QSocketNotifier::activated, pipe->notifier.get(), [pipe] {
        pipe->Drain();
        QCoreApplication::exit(0);
    });
    g_writeEnd.store(m_pipe->writeEnd);
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A call the signal interrupts on any thread goes on as if it had not
    // come.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        // A signal ignored from the start stays so: nohup's SIGHUP, a
        // background job's SIGINT.
        sigaction(kStopSignals[i], nullptr, &m_pipe->before[i]);
        if (m_pipe->before[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
    }
}

SignalQuit::~SignalQuit() {
    if (m_pipe->writeEnd < 0) return;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &m_pipe->before[i], nullptr);
    g_writeEnd.store(-1);
    m_pipe->notifier.reset();
    close(m_pipe->readEnd);
    close(m_pipe->writeEnd);
}

int SignalQuit::Exec() {
    // A stop that a message box's loop took before this one ran.
    if (m_pipe->received != 0) return 0;
    return QApplication::exec();
}

int SignalQuit::Received() const {
    return m_pipe->received;
}
