// The serial line through a serial device server: the platform's socket
// below, the sending rules of TSerialPort above, and between them the name's
// resolution, the connection and RFC 2217, each within the open's bound.

#include "NetworkLine.h"

#include "network/Rfc2217.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A raw TCP server that serves one client closes a second one's connection
// at once; this long after connecting, a connection still open is taken.
constexpr int kBusyCheckMs = 250;

// Rounded up: a wait never ends before its deadline (a truncated 0.6 ms
// would end a one-second wait early).
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The name's addresses, from the resolver run on a thread of its own, so
// that a resolver that hangs (an unreachable name server) costs the window
// no more than the open's bound. A resolver still running then finishes on
// its own and its answer is dropped.
std::optional<std::vector<SocketAddress>> Resolve(const HostResolver& resolver, const NetworkAddress& address,
                                                  Clock::time_point deadline, int& error) {
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<SocketAddress> addresses;
        int error = 0;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, resolver, host = address.host, port = address.port] {
        int resolveError = 0;
        std::vector<SocketAddress> addresses = resolver(host, port, resolveError);
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        lookup->error = resolveError;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&lookup] { return lookup->finished; })) return std::nullopt;
    error = lookup->error;
    return std::move(lookup->addresses);
}

PortFailure ConnectFailure(SocketError error) {
    switch (error) {
        case SocketError::Refused:
            return PortFailure::Refused;
        case SocketError::Unreachable:
            return PortFailure::HostUnreachable;
        case SocketError::Closed:
            return PortFailure::ServerBusy;
        default:
            return PortFailure::Other;
    }
}

class NetworkLine : public SerialLine {
public:
    NetworkLine(const NetworkAddress& address, HostResolver resolver)
        : m_address(address), m_resolver(std::move(resolver)) {}

    LineStatus Open(const std::string&, int baud) override {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kNetworkOpenLimitMs);
        m_input.clear();
        m_unsent.clear();
        LineStatus status = Connect(deadline);
        if (status.ok()) {
            status =
                m_address.scheme == NetworkScheme::Rfc2217 ? Negotiate(baud, deadline) : CheckTaken(deadline);
        }
        if (!status.ok()) Close();
        return status;
    }

    LineStatus WriteByte(uint8_t byte, int timeoutMs) override {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // What the server said since (a reset, Telnet it wants answered).
        const LineStatus status = TakeInput();
        if (!status.ok()) return status;
        const TelnetBytes bytes = m_client ? Rfc2217Client::Data(&byte, 1) : TelnetBytes{byte};
        return SendAll(bytes, deadline);
    }

    void Drain(int timeoutMs) override {
        // Until the server has acknowledged every byte, where the system
        // tells; never longer than the bound.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_socket.Unacknowledged() > 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int BytesWaiting(int timeoutMs) override {
        TakeInput();
        if (m_input.empty() && m_socket.IsOpen() && m_socket.WaitReadable(timeoutMs)) TakeInput();
        return static_cast<int>(m_input.size());
    }

    int Read(void* buffer, int limit, int timeoutMs) override {
        if (m_input.empty()) BytesWaiting(timeoutMs);
        const size_t count = std::min(m_input.size(), static_cast<size_t>(std::max(limit, 0)));
        std::copy_n(m_input.begin(), count, static_cast<uint8_t*>(buffer));
        m_input.clear();  // the rest is discarded, as from a serial line
        return static_cast<int>(count);
    }

    LineStatus Watch() override { return TakeInput(); }

    void Close() override {
        m_socket.Close();
        m_client.reset();
        m_unsent.clear();
    }

private:
    LineStatus Connect(Clock::time_point deadline) {
        int resolveError = 0;
        const auto addresses = Resolve(m_resolver, m_address, deadline, resolveError);
        if (!addresses) return {PortFailure::NameServerSilent, 0};
        if (addresses->empty()) return {PortFailure::UnknownHost, resolveError};
        // Each address in turn (a name may have an IPv6 and an IPv4 one).
        // When one refused, the reason is the refusal; else the last
        // address's failure. An address that does not answer in time ends
        // the open: the time is up.
        LineStatus failure{PortFailure::NoAnswer, 0};
        bool refused = false;
        for (const SocketAddress& address : *addresses) {
            SocketStatus status = m_socket.StartConnect(address);
            if (status.error == SocketError::WouldBlock) {
                if (!m_socket.WaitWritable(MillisecondsLeft(deadline))) {
                    m_socket.Close();
                    return {PortFailure::NoAnswer, 0};
                }
                status = m_socket.ConnectResult();
            }
            if (status.ok()) {
                m_socket.ConfigureConnected();
                return {};
            }
            m_socket.Close();
            if (status.error == SocketError::Refused) {
                if (!refused) failure = {PortFailure::Refused, status.systemError};
                refused = true;
            } else if (!refused) {
                failure = {ConnectFailure(status.error), status.systemError};
            }
            if (MillisecondsLeft(deadline) == 0) break;
        }
        return failure;
    }

    // A raw TCP server that already serves its one client closes the new
    // connection at once: watch it for a moment.
    LineStatus CheckTaken(Clock::time_point deadline) {
        const Clock::time_point until =
            std::min(deadline, Clock::now() + std::chrono::milliseconds(kBusyCheckMs));
        while (MillisecondsLeft(until) > 0) {
            if (!m_socket.WaitReadable(MillisecondsLeft(until))) break;
            const LineStatus status = TakeInput();
            if (status.failure == PortFailure::Gone) return {PortFailure::ServerBusy, status.systemError};
            if (!status.ok()) return status;
        }
        return {};
    }

    LineStatus Negotiate(int baud, Clock::time_point deadline) {
        m_client = std::make_unique<Rfc2217Client>(static_cast<uint32_t>(baud));
        LineStatus status = SendAll(m_client->Start(), deadline);
        while (status.ok() && m_client->outcome() == Rfc2217Client::Outcome::Negotiating) {
            if (!m_socket.WaitReadable(MillisecondsLeft(deadline))) return {PortFailure::NoAnswer, 0};
            status = TakeInput(deadline);
        }
        // A server that closes the connection while it negotiates serves
        // someone else.
        if (status.failure == PortFailure::Gone) return {PortFailure::ServerBusy, status.systemError};
        if (!status.ok()) return status;
        if (m_client->outcome() != Rfc2217Client::Outcome::Ready) return {PortFailure::SettingsRefused, 0};
        return {};
    }

    // Takes what has arrived, without waiting: data into the input, Telnet
    // answered (within `deadline`, or 1 s). Gone when the connection ended.
    LineStatus TakeInput(std::optional<Clock::time_point> deadline = std::nullopt) {
        if (!m_socket.IsOpen()) return {PortFailure::Gone, 0};
        for (;;) {
            uint8_t buffer[1024];
            size_t received = 0;
            const SocketStatus status = m_socket.Receive(buffer, sizeof buffer, received);
            if (status.error == SocketError::WouldBlock) return {};
            if (!status.ok()) return {PortFailure::Gone, status.systemError};
            if (!m_client) {
                m_input.insert(m_input.end(), buffer, buffer + received);
                KeepInputBounded();
                continue;
            }
            TelnetBytes reply;
            m_client->Receive(buffer, received, m_input, reply);
            KeepInputBounded();
            if (!reply.empty()) {
                const LineStatus sent =
                    SendAll(reply, deadline.value_or(Clock::now() + std::chrono::milliseconds(1000)));
                if (!sent.ok()) return sent;
            }
        }
    }

    // What the device sends and nobody reads is kept as a serial driver
    // keeps it: the newest 4 KiB, the older bytes dropped.
    void KeepInputBounded() {
        constexpr size_t kInputLimit = 4096;
        if (m_input.size() > kInputLimit) {
            m_input.erase(m_input.begin(), m_input.end() - static_cast<std::ptrdiff_t>(kInputLimit));
        }
    }

    // Hands every byte over, waiting for room until `deadline`: Stalled when
    // the connection does not take them in time, Gone when it has ended.
    // What an earlier stall left owing goes first, so that the stream stays
    // whole: the second half of a doubled 0xFF, the rest of an answer.
    LineStatus SendAll(const TelnetBytes& bytes, Clock::time_point deadline) {
        TelnetBytes rest = std::move(m_unsent);
        m_unsent.clear();
        const size_t owed = rest.size();
        rest.insert(rest.end(), bytes.begin(), bytes.end());
        size_t done = 0;
        while (done < rest.size()) {
            size_t sent = 0;
            const SocketStatus status = m_socket.Send(rest.data() + done, rest.size() - done, sent);
            done += sent;
            if (status.ok()) continue;
            if (status.error != SocketError::WouldBlock) return {PortFailure::Gone, status.systemError};
            if (!m_socket.WaitWritable(MillisecondsLeft(deadline))) {
                // Still owing: keep what is owed, and drop the new bytes
                // unless some of them went.
                if (done < owed) {
                    m_unsent.assign(rest.begin() + static_cast<std::ptrdiff_t>(done),
                                    rest.begin() + static_cast<std::ptrdiff_t>(owed));
                } else if (done > owed) {
                    m_unsent.assign(rest.begin() + static_cast<std::ptrdiff_t>(done), rest.end());
                }
                return {PortFailure::Stalled, 0};
            }
        }
        return {};
    }

    NetworkAddress m_address;
    HostResolver m_resolver;
    Socket m_socket;
    std::unique_ptr<Rfc2217Client> m_client;  // only for RFC 2217
    TelnetBytes m_input;
    TelnetBytes m_unsent;
};

}  // namespace

std::unique_ptr<SerialLine> MakeNetworkLine(const NetworkAddress& address, HostResolver resolver) {
    return std::make_unique<NetworkLine>(address, std::move(resolver));
}
