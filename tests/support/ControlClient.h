#pragma once

#include "network/Socket.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A client of the control server for the tests, on both systems: connects
// to 127.0.0.1 (or another loopback address), sends lines and reads reply
// lines, each wait bounded. `idle`, when given, runs while it waits (a test
// whose window thread must keep running the server's work pumps it there).
class ControlClient {
public:
    // `from`, when given, is the client's own address (127.0.0.2: another
    // machine as the server sees it).
    explicit ControlClient(uint16_t port, std::function<void()> idle = {},
                           const std::vector<uint8_t>& ip = {127, 0, 0, 1},
                           const std::vector<uint8_t>& from = {});

    bool connected() const { return m_connected; }
    // Sends the bytes as they are (no line end is added).
    void send(const std::string& bytes);
    // The next reply line without its LF or CRLF; empty when none came
    // within `timeoutMs` or the server closed (see closed()).
    std::string line(int timeoutMs = 5000);
    // The next block of lines up to a blank line (which is not in it); empty
    // when none came whole within `timeoutMs`.
    std::vector<std::string> block(int timeoutMs = 5000);
    // Whether the server closed the connection, waiting up to `timeoutMs`
    // for it; what arrived meanwhile is kept for line().
    bool closed(int timeoutMs = 3000);
    // How the server ended the connection, as closed() waits for it: with the
    // end of its stream after all it sent (Closed), or with a reset, which
    // makes many clients' systems drop what they had not read yet (Reset,
    // also when the reset came after the end); Open while neither came.
    enum class End { Open, Closed, Reset };
    End end(int timeoutMs = 3000);
    // Ends the sending half: the server sees the end of the commands.
    void shutdownSend();
    void close() { m_socket.Close(); }

private:
    bool fill(int timeoutMs);
    bool nextLine(std::string& line, int timeoutMs);

    Socket m_socket;
    std::function<void()> m_idle;
    bool m_connected = false;
    bool m_ended = false;
    bool m_reset = false;
    std::string m_buffer;
};

// "Closed", "Reset", "Open", for a test's messages.
std::ostream& operator<<(std::ostream& out, ControlClient::End end);

// A port on 127.0.0.1 that nothing listens on now, for a server of the
// test's own to take.
uint16_t FreeLoopbackPort();
