#include "ControlClient.h"

#include "network/TcpListener.h"

#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ControlClient::ControlClient(uint16_t port, std::function<void()> idle, const std::vector<uint8_t>& ip,
                             const std::vector<uint8_t>& from)
    : m_idle(std::move(idle)) {
    SocketAddress local;
    if (!from.empty()) local = AddressOf({from, 0});
    SocketStatus status = m_socket.StartConnect(AddressOf({ip, port}), from.empty() ? nullptr : &local);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
    while (status.error == SocketError::WouldBlock && Clock::now() < end) {
        if (m_socket.WaitWritable(10)) status = m_socket.ConnectResult();
        if (m_idle) m_idle();
    }
    m_connected = status.ok();
}

void ControlClient::send(const std::string& bytes) {
    size_t done = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (done < bytes.size() && Clock::now() < end) {
        size_t sent = 0;
        const SocketStatus status =
            m_socket.Send(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done, sent);
        if (!status.ok() && status.error != SocketError::WouldBlock) return;
        // The socket may take only part of the bytes; the next round continues after them.
        done += sent;
        if (sent == 0) {
            m_socket.WaitWritable(10);
            if (m_idle) m_idle();
        }
    }
}

bool ControlClient::fill(int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended) {
        uint8_t chunk[4096];
        size_t received = 0;
        const SocketStatus status = m_socket.Receive(chunk, sizeof chunk, received);
        if (status.ok()) {
            m_buffer.append(reinterpret_cast<const char*>(chunk), received);
            return true;
        }
        if (status.error != SocketError::WouldBlock) {
            m_ended = true;
            // A reset that came after the end of the stream is no error of
            // the read: the socket's pending error tells it.
            const bool streamEnd = status.error == SocketError::Closed && status.systemError == 0;
            m_reset = !streamEnd || !m_socket.ConnectResult().ok();
            return false;
        }
        if (Clock::now() >= end) return false;
        m_socket.WaitReadable(m_idle ? 5 : 50);
        if (m_idle) m_idle();
    }
    return false;
}

bool ControlClient::nextLine(std::string& line, int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the clock is looked at, so a line already here is returned
        // even with a timeout of 0. An incomplete line stays for the next call.
        const size_t lineEnd = m_buffer.find('\n');
        if (lineEnd != std::string::npos) {
            line = m_buffer.substr(0, lineEnd);
            m_buffer.erase(0, lineEnd + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || (!fill(static_cast<int>(left)) && (m_ended || Clock::now() >= end))) return false;
    }
}

std::string ControlClient::line(int timeoutMs) {
    std::string line;
    return nextLine(line, timeoutMs) ? line : std::string();
}

std::vector<std::string> ControlClient::block(int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        std::string next;
        if (left <= 0 || !nextLine(next, static_cast<int>(left))) return {};
        // Blank lines before the first text are skipped; one after it ends the block.
        if (!next.empty()) {
            lines.push_back(std::move(next));
        } else if (!lines.empty()) {
            return lines;
        }
    }
}

bool ControlClient::closed(int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended && Clock::now() < end) {
        fill(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
    }
    return m_ended;
}

ControlClient::End ControlClient::end(int timeoutMs) {
    if (!closed(timeoutMs)) return End::Open;
    return m_reset ? End::Reset : End::Closed;
}

void ControlClient::shutdownSend() {
    m_socket.ShutdownSend();
}

std::ostream& operator<<(std::ostream& out, ControlClient::End end) {
    return out << (end == ControlClient::End::Closed  ? "Closed"
                   : end == ControlClient::End::Reset ? "Reset"
                                                      : "Open");
}

uint16_t FreeLoopbackPort() {
    // Below the systems' ephemeral ranges (Linux 32768–60999, Windows
    // 49152–65535): no connection of a test running beside this one takes
    // it as its own end before this test's server listens on it. Each port
    // is handed out once in a process, and at random, so that tests running
    // at once rarely meet.
    static std::mutex mutex;
    static std::set<uint16_t> given;
    static std::mt19937 random(std::random_device{}() ^
                               static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    const std::lock_guard<std::mutex> lock(mutex);
    for (int tries = 0; tries < 500; ++tries) {
        const uint16_t port = static_cast<uint16_t>(20000 + random() % 12000);
        if (given.count(port)) continue;
        TcpListener probe;
        if (!probe.Open(LoopbackEndpoint(port)).ok()) continue;
        given.insert(port);
        return port;
    }
    TcpListener probe;
    probe.Open(LoopbackEndpoint(0));
    return probe.Port();
}
