#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A TCP connection through the system's sockets (Socket_posix.cpp,
// Socket_win.cpp): only the system calls, each returning at once or within
// the time it is given. What is built on them (deadlines, Telnet, the line's
// state) is written once, above.

// What a socket call came to.
enum class SocketError {
    None,
    WouldBlock,   // nothing to do yet: wait and try again
    Refused,      // the host answered that nothing listens there
    Closed,       // the other side closed or reset the connection
    Unreachable,  // no route to the host or its network
    Other,
};

struct SocketStatus {
    SocketError error = SocketError::None;
    int systemError = 0;  // errno or WSAGetLastError(), 0 when none
    bool ok() const { return error == SocketError::None; }
};

// One address a host name resolved to, as the system keeps it.
struct SocketAddress {
    int family = 0;
    std::vector<uint8_t> bytes;  // the system's sockaddr
};

// An IP address and port as plain numbers: 4 bytes for IPv4, 16 for IPv6.
struct IpEndpoint {
    std::vector<uint8_t> ip;
    uint16_t port = 0;

    bool operator==(const IpEndpoint& other) const { return ip == other.ip && port == other.port; }
};

// The numbers of a system address; an empty ip for a family other than IPv4
// and IPv6.
IpEndpoint EndpointOf(const SocketAddress& address);
// The system address of `endpoint` (its ip 4 or 16 bytes).
SocketAddress AddressOf(const IpEndpoint& endpoint);

// The addresses of `host` for TCP `port` (blocking: the caller bounds the
// wait); empty when the name does not resolve, `systemError` then the
// resolver's own code.
std::vector<SocketAddress> ResolveHost(const std::string& host, uint16_t port, int& systemError);

class Socket {
public:
    Socket() = default;
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = other.m_handle;
            other.m_handle = -1;
        }
        return *this;
    }

    // Starts a non-blocking connection to `address`: WouldBlock while the
    // handshake runs (WaitWritable, then ConnectResult). `from`, when given,
    // is the local address it leaves from (a test's second loopback address).
    SocketStatus StartConnect(const SocketAddress& address, const SocketAddress* from = nullptr);
    // What the handshake came to, once the socket is writable.
    SocketStatus ConnectResult();
    // The options of a connected line: no Nagle delay (each byte goes at
    // once), keep-alive probes after 10 s idle (every 5 s, 3 times), and a
    // small send buffer, so that a peer that stops reading is soon felt.
    void ConfigureConnected();

    // Waits up to `timeoutMs` (0: just looks) for the socket to take bytes
    // or to have some (or an end, or an error) to read.
    bool WaitWritable(int timeoutMs);
    bool WaitReadable(int timeoutMs);

    // Hands bytes to the system without waiting; `sent` gets how many it took.
    SocketStatus Send(const uint8_t* data, size_t size, size_t& sent);
    // Takes what has arrived without waiting: WouldBlock when nothing has,
    // Closed at the end of the stream.
    SocketStatus Receive(uint8_t* buffer, size_t size, size_t& received);
    // Bytes sent but not yet acknowledged by the peer; -1 where the system
    // does not say.
    int Unacknowledged();

    // A listening socket: binds to `address` (for a port of 0 the system
    // picks one) and takes connections into a queue of `backlog`. Accept
    // never waits. `receiveBuffer` > 0 makes the receive buffer of the
    // connections it accepts that small (set before the handshake, which
    // fixes the window a connection offers).
    SocketStatus Listen(const SocketAddress& address, int backlog, int receiveBuffer = 0);
    SocketStatus Accept(Socket& connection, SocketAddress& peer);
    // The address the socket is bound to.
    SocketAddress LocalAddress() const;
    // A datagram socket bound to a port of its own on 127.0.0.1 and
    // connected to it, so that only what it sends itself arrives.
    SocketStatus OpenSelfDatagram();

    // Ends the sending half: the peer reads the end of the stream, and this
    // side can still read.
    void ShutdownSend();

    bool IsOpen() const;
    void Close();
    // The system's handle, for WaitForSockets.
    intptr_t Handle() const { return m_handle; }
    // Hands the handle over to the caller, who closes it; the socket is closed.
    intptr_t Release() {
        const intptr_t handle = m_handle;
        m_handle = -1;
        return handle;
    }

private:
    intptr_t m_handle = -1;
};

// Waits up to `timeoutMs` (-1: without end) until one of the sockets can be
// read (or has an end or an error to report) or written, as each asks.
struct SocketWait {
    intptr_t handle = -1;
    bool read = false;
    bool write = false;
    bool readable = false;  // set on return; also for an end or an error
    bool writable = false;  // set on return
};
void WaitForSockets(std::vector<SocketWait>& waits, int timeoutMs);

// A way for another thread to end a WaitForSockets early: a datagram socket
// on the loopback address that sends to itself.
class SocketWaker {
public:
    SocketWaker();
    SocketWaker(const SocketWaker&) = delete;
    SocketWaker& operator=(const SocketWaker&) = delete;

    bool IsOpen() const { return m_socket.IsOpen(); }
    intptr_t Handle() const { return m_socket.Handle(); }
    // Makes the waker's handle readable; safe from any thread.
    void Wake();
    // Takes what Wake left, so that the handle is quiet again.
    void Drain();

private:
    Socket m_socket;
};
