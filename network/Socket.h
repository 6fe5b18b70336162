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
    WouldBlock,  // nothing to do yet: wait and try again
    Refused,     // the host answered that nothing listens there
    Closed,      // the other side closed or reset the connection
    Unreachable, // no route to the host or its network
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

    // Starts a non-blocking connection to `address`: WouldBlock while the
    // handshake runs (WaitWritable, then ConnectResult).
    SocketStatus StartConnect(const SocketAddress& address);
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

    bool IsOpen() const;
    void Close();

private:
    intptr_t m_handle = -1;
};
