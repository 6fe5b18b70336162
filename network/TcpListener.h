#pragma once

#include "Socket.h"

#include <optional>
#include <string>

// The one TCP listener of the program and its helpers: the control server,
// the emulator's network line, the tests' servers and the benchmarks listen
// through it. It listens on a numeric address only (no name is looked up),
// and never waits in Accept.
class TcpListener {
public:
    // Listens on `where` (port 0: the system picks one, see Port()); see
    // Socket::Listen for `receiveBuffer`.
    SocketStatus Open(const IpEndpoint& where, int backlog = 16, int receiveBuffer = 0);
    // Takes the next waiting connection (non-blocking), with the peer's
    // address; WouldBlock when none waits.
    SocketStatus Accept(Socket& connection, IpEndpoint& peer);
    // The port listened on; 0 when closed.
    uint16_t Port() const;
    bool IsOpen() const { return m_socket.IsOpen(); }
    intptr_t Handle() const { return m_socket.Handle(); }
    void Close() { m_socket.Close(); }

private:
    Socket m_socket;
};

// The address of a numeric IPv4 ("127.0.0.1") or IPv6 ("::1", without
// brackets) literal; nullopt for anything else, names included.
std::optional<IpEndpoint> NumericEndpoint(const std::string& host, uint16_t port);

// "127.0.0.1:4001", "[::1]:4001": as an operator writes it.
std::string EndpointText(const IpEndpoint& endpoint);
// The address alone: "127.0.0.1", "::1".
std::string IpText(const std::vector<uint8_t>& ip);

// 127.0.0.0/8 or ::1.
bool IsLoopback(const std::vector<uint8_t>& ip);

// The loopback address 127.0.0.1 with `port`.
IpEndpoint LoopbackEndpoint(uint16_t port);
