// TSerialPort on a POSIX terminal device: raw 8N1, exclusive, with every
// wait bounded so that a stalled line cannot freeze the window.

#include "Serialport.h"

#include "PortList.h"
#include "PortLock.h"
#include "PosixLine.h"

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

constexpr int kByteWriteWaitMs = 1000;
constexpr int kFlushLimitMs = 5000;
constexpr int kReadWaitMs = 2000;

int WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int result;
    do {
        result = poll(&p, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0 ? p.revents : 0;
}

// The errors of a write to a device that is no longer there.
bool IsDeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

int BytesWaiting(int fd) {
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

}  // namespace

struct TSerialPort::Platform {
    int fd = -1;
    PortLock lock;
};

TSerialPort::TSerialPort(const PortListRoots& ports)
    : m_ports(&ports), m_platform(std::make_unique<Platform>()) {}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open(int nPort, int nBaud) {
    if (m_bOpened) return true;
    const std::string path = SerialDevicePath(*m_ports, nPort);
    if (path.empty()) {
        Fail(PortFailure::NoSuchPort, 0);
        return false;
    }

    // Other serial programs' lock files first: a port one of them holds is
    // busy, also for root, whom the terminal's own exclusive mode lets in.
    if (m_platform->lock.Take(m_ports->locks, path) == PortLock::Result::HeldByOther) {
        Fail(PortFailure::Busy, EBUSY);
        return false;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(OpenFailure(errno), errno);
        m_platform->lock.Release();
        return false;
    }
    // flock keeps out every other opener, root included; TIOCEXCL alone
    // does not stop root. Each step's reason is taken where it fails.
    PortFailure failure = PortFailure::None;
    int error = 0;
    int exclusive = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        failure = error == EWOULDBLOCK ? PortFailure::Busy : PortFailure::Other;
    } else if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        // Another program set the terminal's exclusive mode; root got in
        // regardless, but the line is that program's.
        error = EBUSY;
        failure = PortFailure::Busy;
    } else if (!isatty(fd)) {
        error = errno;
        failure = PortFailure::NotSerial;
    } else if (ioctl(fd, TIOCEXCL) != 0) {
        error = errno;
        failure = PortFailure::Other;
    } else if (!ConfigureRawLine(fd, nBaud)) {
        error = errno;
        failure = PortFailure::NotSerial;
    }
    if (failure != PortFailure::None) {
        close(fd);
        m_platform->lock.Release();
        Fail(failure, error);
        return false;
    }
    tcflush(fd, TCIOFLUSH);
    m_platform->fd = fd;
    m_bOpened = true;
    m_bDeviceLost = false;
    m_failure = PortFailure::None;
    m_systemError = 0;
    return true;
}

bool TSerialPort::Close() {
    if (!m_bOpened || m_platform->fd < 0) return true;
    // Discarding what is still queued also keeps close() from waiting for it.
    tcflush(m_platform->fd, TCIOFLUSH);
    ioctl(m_platform->fd, TIOCNXCL);
    close(m_platform->fd);
    m_platform->fd = -1;
    m_platform->lock.Release();
    m_bOpened = false;
    return true;
}

bool TSerialPort::IsOpened() const { return m_bOpened; }

bool TSerialPort::DeviceLost() const { return m_bDeviceLost; }

bool TSerialPort::WriteCommByte(unsigned char ucByte) {
    const int fd = m_platform->fd;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ssize_t written;
        do {
            written = write(fd, &ucByte, 1);
        } while (written < 0 && errno == EINTR);
        if (written == 1) return true;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (IsDeviceGone(errno)) {
                m_bDeviceLost = true;
                Fail(PortFailure::Gone, errno);
            } else {
                Fail(PortFailure::Other, errno);
            }
            return false;  // the byte is dropped
        }
        // The output queue is full: wait for room once, then drop the byte.
        if (attempt == 0 && !(WaitFor(fd, POLLOUT, kByteWriteWaitMs) & POLLOUT)) break;
    }
    Fail(PortFailure::Stalled, EAGAIN);
    return false;
}

int TSerialPort::SendData(const char* buffer, int size) {
    if (!m_bOpened || m_platform->fd < 0) return 0;
    int sent = 0;
    while (sent < size && WriteCommByte(static_cast<unsigned char>(buffer[sent]))) ++sent;
    if (sent < size) return sent;  // a line that took no byte in time will not drain either

    // Wait for the driver's output queue to empty, but never for ever:
    // tcdrain has no bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushLimitMs);
    int queued = 0;
    while (ioctl(m_platform->fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return sent;
}

int TSerialPort::ReadDataWaiting() {
    if (!m_bOpened || m_platform->fd < 0) return 0;
    if (BytesWaiting(m_platform->fd) == 0) WaitFor(m_platform->fd, POLLIN, kReadWaitMs);
    return std::max(BytesWaiting(m_platform->fd), 0);
}

int TSerialPort::ReadData(void* buffer, int limit) {
    if (!m_bOpened || m_platform->fd < 0) return 0;
    const int waiting = BytesWaiting(m_platform->fd);
    if (waiting <= 0) return 0;
    const int wanted = std::min(waiting, std::max(limit, 0));
    int got = 0;
    while (got < wanted) {
        const ssize_t n = read(m_platform->fd, static_cast<char*>(buffer) + got, wanted - got);
        if (n > 0) {
            got += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && WaitFor(m_platform->fd, POLLIN, kReadWaitMs)) {
            continue;
        } else {
            break;
        }
    }
    tcflush(m_platform->fd, TCIFLUSH);
    return got;
}
