#include "Socket.h"

#include "AddressList.h"
#include "SocketSystem.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// After winsock2.h, whose types it uses.
#include <mstcpip.h>

// Winsock is started once, on first use, and left running until the end.
void StartSockets() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}

namespace {

SocketStatus FromWsa(int error) {
    switch (error) {
        case 0:
            return {};
        case WSAEWOULDBLOCK:
        case WSAEINPROGRESS:
        case WSAEALREADY:
        case WSAEINTR:
            return {SocketError::WouldBlock, error};
        case WSAECONNREFUSED:
            return {SocketError::Refused, error};
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAENOTCONN:
        case WSAESHUTDOWN:
        case WSAETIMEDOUT:  // keep-alive found the peer gone
        case WSAENETRESET:
            return {SocketError::Closed, error};
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAENETDOWN:
            return {SocketError::Unreachable, error};
        default:
            return {SocketError::Other, error};
    }
}

SOCKET Native(intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// select() rather than WSAPoll, which does not report a failed connect on
// older Windows.
bool Wait(SOCKET s, bool write, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    // select wants seconds and microseconds apart: 1500 ms becomes 1 s and 500 * 1000 = 500000 us.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // A failed connect is reported in the exception set, not as writable.
    const int result = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &limit);
    // A socket found only in `failed` counts as ready too, so true after StartConnect does not
    // mean connected: ConnectResult has to tell.
    return result > 0;
}

}  // namespace

SocketStatus Socket::StartConnect(const SocketAddress& address, const SocketAddress* from) {
    StartSockets();
    Close();
    const SOCKET s = socket(address.family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return FromWsa(WSAGetLastError());
    m_handle = static_cast<intptr_t>(s);
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (from && bind(s, reinterpret_cast<const sockaddr*>(from->bytes.data()),
                     static_cast<int>(from->bytes.size())) != 0)
        return FromWsa(WSAGetLastError());
    if (connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                static_cast<int>(address.bytes.size())) == 0) {
        return {};
    }
    return FromWsa(WSAGetLastError());
}

SocketStatus Socket::ConnectResult() {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(Native(m_handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return FromWsa(WSAGetLastError());
    }
    return FromWsa(error);
}

void Socket::ConfigureConnected() {
    const SOCKET s = Native(m_handle);
    const BOOL on = TRUE;
    const int buffer = 4096;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    // Keep-alive after 10 s idle, probes every 5 s (Windows makes 10 of them).
    tcp_keepalive keepAlive{1, 10000, 5000};
    // One call sets all three values, the times in milliseconds. A silent peer on an idle line is
    // given up after about 10 + 10 * 5 = 60 seconds. WSAIoctl demands the address of `returned`
    // when no overlapped structure is given, though the count is not used.
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
}

bool Socket::WaitWritable(int timeoutMs) {
    return Wait(Native(m_handle), true, timeoutMs);
}

bool Socket::WaitReadable(int timeoutMs) {
    return Wait(Native(m_handle), false, timeoutMs);
}

SocketStatus Socket::Send(const uint8_t* data, size_t size, size_t& sent) {
    sent = 0;
    const int n = send(Native(m_handle), reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
    if (n == SOCKET_ERROR) return FromWsa(WSAGetLastError());
    sent = static_cast<size_t>(n);
    return {};
}

SocketStatus Socket::Receive(uint8_t* buffer, size_t size, size_t& received) {
    received = 0;
    const int n = recv(Native(m_handle), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    if (n == SOCKET_ERROR) return FromWsa(WSAGetLastError());
    if (n == 0) return {SocketError::Closed, 0};
    received = static_cast<size_t>(n);
    return {};
}

// Windows 7 has no way to ask.
int Socket::Unacknowledged() {
    return -1;
}

void Socket::ShutdownSend() {
    shutdown(Native(m_handle), SD_SEND);
}

bool Socket::IsOpen() const {
    return m_handle != -1;
}

void Socket::Close() {
    // Compared with -1 and not with < 0, since a SOCKET is unsigned and INVALID_SOCKET is the one
    // value that is never a socket.
    if (m_handle == -1) return;
    closesocket(Native(m_handle));
    m_handle = -1;
}

namespace {

// A new socket of ours: not inherited by programs we start, not blocking.
SOCKET NewSocket(int family, int type, int protocol) {
    StartSockets();
    const SOCKET s = socket(family, type, protocol);
    if (s == INVALID_SOCKET) return s;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return s;
}

}  // namespace

IpEndpoint EndpointOf(const SocketAddress& address) {
    return EndpointFromSystem<sockaddr_in, sockaddr_in6>(address, AF_INET, AF_INET6);
}

SocketAddress AddressOf(const IpEndpoint& endpoint) {
    return SystemFromEndpoint<sockaddr_in, sockaddr_in6>(endpoint, AF_INET, AF_INET6);
}

SocketStatus Socket::Listen(const SocketAddress& address, int backlog, int receiveBuffer) {
    Close();
    const SOCKET s = NewSocket(address.family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return FromWsa(WSAGetLastError());
    m_handle = static_cast<intptr_t>(s);
    // No other program may take the same port beside us.
    const BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    if (receiveBuffer > 0) {
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                   sizeof receiveBuffer);
    }
    if (address.family == AF_INET6) {
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on), sizeof on);
    }
    if (bind(s, reinterpret_cast<const sockaddr*>(address.bytes.data()),
             static_cast<int>(address.bytes.size())) != 0 ||
        listen(s, backlog) != 0) {
        const SocketStatus status = FromWsa(WSAGetLastError());
        Close();
        return status.ok() ? SocketStatus{SocketError::Other, 0} : status;
    }
    return {};
}

SocketStatus Socket::Accept(Socket& connection, SocketAddress& peer) {
    sockaddr_storage storage{};
    int size = sizeof storage;
    const SOCKET s = accept(Native(m_handle), reinterpret_cast<sockaddr*>(&storage), &size);
    if (s == INVALID_SOCKET) return FromWsa(WSAGetLastError());
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    connection.Close();
    connection.m_handle = static_cast<intptr_t>(s);
    peer.family = storage.ss_family;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&storage);
    // accept has set `size` to the address's real length, so only the bytes in use are copied: 16
    // for IPv4, 28 for IPv6.
    peer.bytes.assign(bytes, bytes + size);
    return {};
}

SocketAddress Socket::LocalAddress() const {
    sockaddr_storage storage{};
    int size = sizeof storage;
    SocketAddress address;
    if (getsockname(Native(m_handle), reinterpret_cast<sockaddr*>(&storage), &size) != 0) return address;
    address.family = storage.ss_family;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&storage);
    address.bytes.assign(bytes, bytes + size);
    return address;
}

SocketStatus Socket::OpenSelfDatagram() {
    Close();
    const SOCKET s = NewSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return FromWsa(WSAGetLastError());
    m_handle = static_cast<intptr_t>(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The three calls depend on their order: bind to port 0 lets the system choose, getsockname
    // writes that port into `address`, and connect aims the socket at it.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        const SocketStatus status = FromWsa(WSAGetLastError());
        Close();
        return status;
    }
    return {};
}

// select() takes at most FD_SETSIZE (64) sockets a set: the callers wait on
// far fewer.
void WaitForSockets(std::vector<SocketWait>& waits, int timeoutMs) {
    fd_set readSet, writeSet, failedSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&failedSet);
    for (SocketWait& w : waits) {
        w.readable = w.writable = false;
        if (w.read) FD_SET(Native(w.handle), &readSet);
        if (w.write) FD_SET(Native(w.handle), &writeSet);
        // Watched for every socket, whatever it asks, because a failed connect is reported in this
        // set alone.
        FD_SET(Native(w.handle), &failedSet);
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // select ignores its first argument on Windows and rewrites the sets to hold just the sockets
    // that are ready. For a timeout of -1 it gets no limit at all, so what `limit` then holds does
    // not matter. On a timeout or an error the flags stay false as cleared above.
    if (select(0, &readSet, &writeSet, &failedSet, timeoutMs < 0 ? nullptr : &limit) <= 0) return;
    for (SocketWait& w : waits) {
        const bool failed = FD_ISSET(Native(w.handle), &failedSet) != 0;
        // A failure raises whichever flags were asked for, so the caller makes its next call and
        // gets the error from it.
        w.readable = w.read && (FD_ISSET(Native(w.handle), &readSet) || failed);
        w.writable = w.write && (FD_ISSET(Native(w.handle), &writeSet) || failed);
    }
}
