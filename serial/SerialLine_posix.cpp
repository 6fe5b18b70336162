// The serial line on a POSIX terminal device: raw 8N1, held exclusively in
// each of the ways serial programs on Linux hold a port.

#include "SerialLine.h"

#include "PortLock.h"
#include "ProcessNames.h"
#include "RawTerminal.h"
#include "platform/PosixFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// The errors of a write to a device that is no longer there.
bool IsDeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

int QueuedInput(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// What an open() error says about the port.
PortFailure OpenFailure(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return PortFailure::NoSuchPort;
        case EBUSY:
            return PortFailure::Busy;  // TIOCEXCL set by another program
        case EACCES:
        case EPERM:
            return PortFailure::NoPermission;
        default:
            return PortFailure::Other;
    }
}

// Makes the open terminal `fd` the panel's line: held against every other
// opener, raw at `baud`. Each step's reason is taken where it fails.
LineStatus TakeTerminal(int fd, int baud) {
    int exclusive = 0;
    // flock keeps out every other opener, root included; TIOCEXCL alone
    // does not stop root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return {errno == EWOULDBLOCK ? PortFailure::Busy : PortFailure::Other, errno};
    }
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        // Another program set the terminal's exclusive mode; root got in
        // regardless, but the line is that program's.
        return {PortFailure::Busy, EBUSY};
    }
    if (!isatty(fd)) return {PortFailure::NotSerial, errno};
    if (ioctl(fd, TIOCEXCL) != 0) return {PortFailure::Other, errno};
    if (!ConfigureRawLine(fd, baud)) return {PortFailure::NotSerial, errno};
    return {};
}

class TerminalLine : public SerialLine {
public:
    explicit TerminalLine(const PortListRoots& ports) : m_ports(ports) {}
    ~TerminalLine() override { Close(); }

    LineStatus Open(const std::string& path, int baud) override {
        m_holder = {};
        // Other serial programs' lock files first: a port one of them holds
        // is busy, also for root, whom the terminal's own exclusive mode
        // lets in.
        if (m_lock.Take(m_ports, path) == PortLock::Result::HeldByOther) {
            m_holder = {ProcessName(m_lock.Holder()), m_lock.Holder()};
            return {PortFailure::Busy, EBUSY};
        }
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        LineStatus status = fd < 0 ? LineStatus{OpenFailure(errno), errno} : TakeTerminal(fd, baud);
        if (!status.ok()) {
            if (fd >= 0) close(fd);
            m_lock.Release();
            // A program that holds the line without a lock file: the
            // system's list of open files names it.
            if (status.failure == PortFailure::Busy) {
                const int pid = ProcessHoldingDevice(RealPath(path));
                m_holder = {ProcessName(pid), pid};
            }
            return status;
        }
        tcflush(fd, TCIOFLUSH);
        m_fd = fd;
        return {};
    }

    LineStatus WriteByte(uint8_t byte, int timeoutMs) override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ssize_t written;
            do {
                written = write(m_fd, &byte, 1);
            } while (written < 0 && errno == EINTR);
            if (written == 1) return {};
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                return {IsDeviceGone(errno) ? PortFailure::Gone : PortFailure::Other, errno};
            }
            // The output queue is full: wait for room once, then give up.
            if (attempt == 0 && !(WaitForEvents(m_fd, POLLOUT, timeoutMs) & POLLOUT)) break;
        }
        return {PortFailure::Stalled, EAGAIN};
    }

    void Drain(int timeoutMs) override {
        // Until the driver's output queue is empty, but never for ever:
        // tcdrain has no bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int queued = 0;
        while (ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int BytesWaiting(int timeoutMs) override {
        if (QueuedInput(m_fd) == 0) WaitForEvents(m_fd, POLLIN, timeoutMs);
        return std::max(QueuedInput(m_fd), 0);
    }

    int Read(void* buffer, int limit, int timeoutMs) override {
        const int waiting = QueuedInput(m_fd);
        if (waiting <= 0) return 0;
        const int wanted = std::min(waiting, std::max(limit, 0));
        int got = 0;
        while (got < wanted) {
            const ssize_t n = read(m_fd, static_cast<char*>(buffer) + got, static_cast<size_t>(wanted - got));
            if (n > 0) {
                got += static_cast<int>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN && WaitForEvents(m_fd, POLLIN, timeoutMs)) {
                continue;
            } else {
                break;
            }
        }
        tcflush(m_fd, TCIFLUSH);
        return got;
    }

    // A hang-up or an error on the terminal: a USB adapter pulled out, the
    // other end of a pseudo-terminal closed.
    LineStatus Watch() override {
        if (m_fd < 0) return {PortFailure::Gone, 0};
        const int events = WaitForEvents(m_fd, 0, 0);
        if (events & (POLLHUP | POLLERR | POLLNVAL)) return {PortFailure::Gone, 0};
        return {};
    }

    void Close() override {
        if (m_fd < 0) return;
        // Discarding what is still queued also keeps close() from waiting for it.
        tcflush(m_fd, TCIOFLUSH);
        ioctl(m_fd, TIOCNXCL);
        close(m_fd);
        m_fd = -1;
        m_lock.Release();
    }

    PortHolder Holder() const override { return m_holder; }

private:
    const PortListRoots& m_ports;
    int m_fd = -1;
    PortLock m_lock;
    PortHolder m_holder;
};

}  // namespace

std::unique_ptr<SerialLine> MakeSerialLine(const PortListRoots& ports) {
    return std::make_unique<TerminalLine>(ports);
}
