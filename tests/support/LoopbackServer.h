#pragma once

#include "network/TcpListener.h"

#include <cstdint>
#include <string>
#include <vector>

// A TCP server of the test's own on 127.0.0.1, on a port the system picks,
// for the ways a serial device server can fail the panel. Nothing listens
// beyond the loopback address; everything ends with the object.
class LoopbackServer {
public:
    // `backlog` as listen() takes it; `receiveBuffer` > 0 makes the accepted
    // connection's receive buffer that small (for a server that stops reading).
    explicit LoopbackServer(int backlog = 4, int receiveBuffer = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return m_port; }
    // "tcp://127.0.0.1:PORT" or "rfc2217://…".
    std::string url(const char* scheme = "tcp") const;

    // Fills the queue of connections not yet accepted, so that a new one
    // is never answered (listen backlog 0 and one waiting connection).
    void fillBacklog();
    // Takes the next connection, waiting up to `timeoutMs`; false when none came.
    bool accept(int timeoutMs = 3000);
    // What the accepted client sent within `quietMs`.
    std::vector<uint8_t> drain(int quietMs = 100);
    // Ends the accepted connection: with a reset, or an orderly close.
    void closeClient(bool reset);
    // Stops listening: a new connection is refused.
    void stopListening();

private:
    TcpListener m_listener;
    int m_client = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
};
