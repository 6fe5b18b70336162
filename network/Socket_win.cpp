#include "Socket.h"

#include "AddressList.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

namespace {

// Winsock is started once, on first use, and left running until the end.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}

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

SOCKET Handle(intptr_t handle) { return static_cast<SOCKET>(handle); }

// select() rather than WSAPoll, which does not report a failed connect on
// older Windows.
bool Wait(SOCKET s, bool write, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // A failed connect is reported in the exception set, not as writable.
    const int result = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &limit);
    return result > 0;
}

}  // namespace

std::vector<SocketAddress> ResolveHost(const std::string& host, uint16_t port, int& systemError) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    systemError = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (systemError != 0) return {};
    std::vector<SocketAddress> addresses = AddressList(found);
    freeaddrinfo(found);
    return addresses;
}

SocketStatus Socket::StartConnect(const SocketAddress& address) {
    StartWinsock();
    Close();
    const SOCKET s = socket(address.family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return FromWsa(WSAGetLastError());
    m_handle = static_cast<intptr_t>(s);
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()), static_cast<int>(address.bytes.size())) ==
        0) {
        return {};
    }
    return FromWsa(WSAGetLastError());
}

SocketStatus Socket::ConnectResult() {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(Handle(m_handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return FromWsa(WSAGetLastError());
    }
    return FromWsa(error);
}

void Socket::ConfigureConnected() {
    const SOCKET s = Handle(m_handle);
    const BOOL on = TRUE;
    const int buffer = 4096;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    // Keep-alive after 10 s idle, probes every 5 s (Windows makes 10 of them).
    tcp_keepalive keepAlive{1, 10000, 5000};
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
}

bool Socket::WaitWritable(int timeoutMs) { return Wait(Handle(m_handle), true, timeoutMs); }

bool Socket::WaitReadable(int timeoutMs) { return Wait(Handle(m_handle), false, timeoutMs); }

SocketStatus Socket::Send(const uint8_t* data, size_t size, size_t& sent) {
    sent = 0;
    const int n = send(Handle(m_handle), reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
    if (n == SOCKET_ERROR) return FromWsa(WSAGetLastError());
    sent = static_cast<size_t>(n);
    return {};
}

SocketStatus Socket::Receive(uint8_t* buffer, size_t size, size_t& received) {
    received = 0;
    const int n = recv(Handle(m_handle), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    if (n == SOCKET_ERROR) return FromWsa(WSAGetLastError());
    if (n == 0) return {SocketError::Closed, 0};
    received = static_cast<size_t>(n);
    return {};
}

// Windows 7 has no way to ask.
int Socket::Unacknowledged() { return -1; }

bool Socket::IsOpen() const { return m_handle != -1; }

void Socket::Close() {
    if (m_handle == -1) return;
    closesocket(Handle(m_handle));
    m_handle = -1;
}
