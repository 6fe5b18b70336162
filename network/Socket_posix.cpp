#include "Socket.h"

#include "AddressList.h"
#include "SocketSystem.h"

#include "platform/PosixFiles.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

SocketStatus FromErrno(int error) {
    switch (error) {
        case 0:
            return {};
        case EAGAIN:
        case EINPROGRESS:
        case EINTR:
            return {SocketError::WouldBlock, error};
        case ECONNREFUSED:
            return {SocketError::Refused, error};
        case ECONNRESET:
        case EPIPE:
        case ENOTCONN:
        case ETIMEDOUT:  // keep-alive found the peer gone
        case ECONNABORTED:
            return {SocketError::Closed, error};
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
            return {SocketError::Unreachable, error};
        default:
            return {SocketError::Other, error};
    }
}

}  // namespace

// POSIX sockets need no start.
void StartSockets() {}

SocketStatus Socket::StartConnect(const SocketAddress& address, const SocketAddress* from) {
    Close();
    const int fd = socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return FromErrno(errno);
    m_handle = fd;
    if (from && bind(fd, reinterpret_cast<const sockaddr*>(from->bytes.data()),
                     static_cast<socklen_t>(from->bytes.size())) != 0) {
        return FromErrno(errno);
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                static_cast<socklen_t>(address.bytes.size())) == 0) {
        return {};
    }
    return FromErrno(errno);
}

SocketStatus Socket::ConnectResult() {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return FromErrno(errno);
    return FromErrno(error);
}

void Socket::ConfigureConnected() {
    const int fd = static_cast<int>(m_handle);
    // A silent peer on an idle line is given up after about 10 + 3 * 5 = 25 seconds, and the next
    // call then reports ETIMEDOUT as Closed. Linux doubles the 4096 it is given for the send
    // buffer to cover its own bookkeeping.
    const int on = 1, idle = 10, interval = 5, count = 3, buffer = 4096;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
}

bool Socket::WaitWritable(int timeoutMs) {
    return WaitForEvents(static_cast<int>(m_handle), POLLOUT, timeoutMs) != 0;
}

bool Socket::WaitReadable(int timeoutMs) {
    return WaitForEvents(static_cast<int>(m_handle), POLLIN, timeoutMs) != 0;
}

SocketStatus Socket::Send(const uint8_t* data, size_t size, size_t& sent) {
    sent = 0;
    // MSG_NOSIGNAL: a closed connection is an error to report, not SIGPIPE.
    const ssize_t n = send(static_cast<int>(m_handle), data, size, MSG_NOSIGNAL);
    if (n < 0) return FromErrno(errno);
    // May be less than `size` when the buffer fills: with 1000 of 4096 bytes taken, the caller
    // still has to send the last 3096.
    sent = static_cast<size_t>(n);
    return {};
}

SocketStatus Socket::Receive(uint8_t* buffer, size_t size, size_t& received) {
    received = 0;
    const ssize_t n = recv(static_cast<int>(m_handle), buffer, size, 0);
    if (n < 0) return FromErrno(errno);
    // recv gives 0 at an orderly end, so a systemError of 0 tells that from a reset. It also gives
    // 0 for a `size` of 0, so the buffer must have room.
    if (n == 0) return {SocketError::Closed, 0};
    received = static_cast<size_t>(n);
    return {};
}

int Socket::Unacknowledged() {
    int queued = 0;
    return ioctl(static_cast<int>(m_handle), SIOCOUTQ, &queued) == 0 ? queued : -1;
}

void Socket::ShutdownSend() {
    shutdown(static_cast<int>(m_handle), SHUT_WR);
}

bool Socket::IsOpen() const {
    return m_handle >= 0;
}

void Socket::Close() {
    if (m_handle < 0) return;
    close(static_cast<int>(m_handle));
    m_handle = -1;
}

IpEndpoint EndpointOf(const SocketAddress& address) {
    return EndpointFromSystem<sockaddr_in, sockaddr_in6>(address, AF_INET, AF_INET6);
}

SocketAddress AddressOf(const IpEndpoint& endpoint) {
    return SystemFromEndpoint<sockaddr_in, sockaddr_in6>(endpoint, AF_INET, AF_INET6);
}

SocketStatus Socket::Listen(const SocketAddress& address, int backlog, int receiveBuffer) {
    Close();
    const int fd = socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return FromErrno(errno);
    m_handle = fd;
    // A port whose last connections still linger in TIME_WAIT can be taken
    // again at once (on Linux this never lets two listeners share a port).
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // An IPv6 address listens for IPv6 only: "::" does not also take IPv4.
    if (address.family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(address.bytes.data()),
             static_cast<socklen_t>(address.bytes.size())) != 0 ||
        listen(fd, backlog) != 0) {
        const SocketStatus status = FromErrno(errno);
        Close();
        return status.ok() ? SocketStatus{SocketError::Other, 0} : status;
    }
    return {};
}

SocketStatus Socket::Accept(Socket& connection, SocketAddress& peer) {
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    const int fd = accept4(static_cast<int>(m_handle), reinterpret_cast<sockaddr*>(&storage), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    // Only a successful accept replaces what `connection` held; on WouldBlock both it and `peer`
    // stay as they were.
    connection.Close();
    connection.m_handle = fd;
    peer.family = storage.ss_family;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&storage);
    peer.bytes.assign(bytes, bytes + size);
    return {};
}

SocketAddress Socket::LocalAddress() const {
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    SocketAddress address;
    if (getsockname(static_cast<int>(m_handle), reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return address;
    address.family = storage.ss_family;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&storage);
    address.bytes.assign(bytes, bytes + size);
    return address;
}

void WaitForSockets(std::vector<SocketWait>& waits, int timeoutMs) {
    std::vector<pollfd> fds;
    for (SocketWait& w : waits) {
        fds.push_back({static_cast<int>(w.handle),
                       static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
        w.readable = w.writable = false;
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (size_t k = 0; k < waits.size(); ++k) {
        waits[k].readable = waits[k].read && (fds[k].revents & (POLLIN | POLLHUP | POLLERR));
        waits[k].writable = waits[k].write && (fds[k].revents & (POLLOUT | POLLERR));
    }
}

SocketStatus Socket::OpenSelfDatagram() {
    Close();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return FromErrno(errno);
    m_handle = fd;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        const SocketStatus status = FromErrno(errno);
        Close();
        return status;
    }
    return {};
}
