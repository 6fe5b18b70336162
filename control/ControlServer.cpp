#include "ControlServer.h"

#include "network/TcpListener.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One reply in a client's queue, in the order of its commands.
struct Reply {
    enum class Kind { Ready, Waiting, Status };  // Waiting: its command runs on the panel's thread
    Kind kind = Kind::Ready;
    std::string tag;
    std::string body;
    uint64_t job = 0;
};

struct Client {
    Socket socket;
    std::string address;  // "127.0.0.1:50312"
    ControlLineSplitter splitter;
    std::deque<Reply> replies;
    std::string unsent;  // reply bytes the socket has not taken yet
    Clock::time_point connected;
    bool commanded = false;  // sent a valid command: may idle from now on
    bool watching = false;
    bool readEnded = false;  // sent its end (or half-closed): close once answered
    bool closing = false;    // close once `unsent` is out
    bool dead = false;       // close now
};

}  // namespace

struct ControlServer::Core : std::enable_shared_from_this<ControlServer::Core> {
    Core(Panel p, ControlLimits l) : panel(std::move(p)), limits(l) {}

    Panel panel;
    const ControlLimits limits;
    ListenSettings settings;
    TcpListener listener;
    SocketWaker waker;
    std::thread thread;
    std::atomic<bool> stop{false};

    std::mutex mutex;  // guards everything below
    std::map<uint64_t, Client> clients;
    uint64_t nextClient = 1;
    uint64_t nextJob = 1;
    int waiting = 0;  // commands handed to the panel and not yet answered
    RoutingRecord::Routing outputs{};

    void Serve();
    void AcceptClients(std::vector<std::function<void()>>& posts);
    void ReadClient(uint64_t id, Client& client, std::vector<std::function<void()>>& posts);
    void TakeLine(uint64_t id, Client& client, const ControlLineSplitter::Piece& piece,
                  std::vector<std::function<void()>>& posts);
    void Flush(Client& client);
    void Finish(uint64_t clientId, uint64_t job, const std::string& body);
};

namespace {

constexpr size_t kReadChunk = 4096;

}  // namespace

void ControlServer::Core::AcceptClients(std::vector<std::function<void()>>& posts) {
    static_cast<void>(posts);
    for (;;) {
        Socket socket;
        IpEndpoint peer;
        if (!listener.Accept(socket, peer).ok()) return;
        // Not allowed: closed without a word.
        if (!ClientAllowed(settings.allow, peer.ip)) continue;
        if (static_cast<int>(clients.size()) >= limits.clients) {
            const std::string refusal = ReplyLine({}, ErrorReply(ControlError::TooManyClients));
            size_t sent = 0;
            socket.Send(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size(), sent);
            continue;
        }
        socket.ConfigureConnected();
        Client& client = clients[nextClient++];
        client.socket = std::move(socket);
        client.address = EndpointText(peer);
        client.connected = Clock::now();
    }
}

void ControlServer::Core::TakeLine(uint64_t id, Client& client, const ControlLineSplitter::Piece& piece,
                                   std::vector<std::function<void()>>& posts) {
    if (piece.tooLong) {
        client.replies.push_back({Reply::Kind::Ready, {}, ErrorReply(ControlError::LineTooLong), 0});
        return;
    }
    const ControlLine line = ParseControlLine(piece.line);
    if (line.blank) return;
    if (!line.request) {
        client.replies.push_back({Reply::Kind::Ready, line.tag, ErrorReply(*line.error), 0});
        return;
    }
    client.commanded = true;
    const ControlRequest& request = *line.request;
    switch (request.verb) {
    case ControlVerb::Ping: client.replies.push_back({Reply::Kind::Ready, line.tag, "PONG", 0}); return;
    case ControlVerb::Help: client.replies.push_back({Reply::Kind::Ready, line.tag, HelpText(), 0}); return;
    case ControlVerb::Status: client.replies.push_back({Reply::Kind::Status, line.tag, {}, 0}); return;
    case ControlVerb::WatchOn:
    case ControlVerb::WatchOff:
        // From the moment the line is read: events of commands sent before
        // may still arrive, as they happened before.
        client.watching = request.verb == ControlVerb::WatchOn;
        client.replies.push_back({Reply::Kind::Ready, line.tag, "OK " + RequestText(request), 0});
        return;
    default: break;
    }
    if (waiting >= limits.waitingCommands) {
        client.replies.push_back({Reply::Kind::Ready, line.tag, ErrorReply(ControlError::Busy), 0});
        return;
    }
    ++waiting;
    const uint64_t job = nextJob++;
    client.replies.push_back({Reply::Kind::Waiting, line.tag, {}, job});
    std::weak_ptr<Core> weak = shared_from_this();
    const std::string address = client.address;
    posts.push_back([weak, id, job, address, request] {
        // On the panel's thread; the server may be gone by now.
        const std::shared_ptr<Core> core = weak.lock();
        if (!core) return;
        const std::string body = core->panel.run(address, request);
        core->Finish(id, job, body);
    });
}

void ControlServer::Core::ReadClient(uint64_t id, Client& client, std::vector<std::function<void()>>& posts) {
    uint8_t buffer[kReadChunk];
    size_t received = 0;
    const SocketStatus status = client.socket.Receive(buffer, sizeof buffer, received);
    if (status.error == SocketError::WouldBlock) return;
    if (!status.ok()) {
        // The end of what it sends: what it sent is still answered. A reset
        // ends it at once.
        if (status.error == SocketError::Closed && status.systemError == 0) {
            client.readEnded = true;
        } else {
            client.dead = true;
        }
        return;
    }
    for (const ControlLineSplitter::Piece& piece : client.splitter.Feed(buffer, received)) {
        TakeLine(id, client, piece, posts);
    }
}

void ControlServer::Core::Flush(Client& client) {
    // Replies leave in the order of their commands: a waiting one holds back
    // those after it.
    while (!client.replies.empty() && client.replies.front().kind != Reply::Kind::Waiting) {
        const Reply& reply = client.replies.front();
        client.unsent += ReplyLine(reply.tag, reply.kind == Reply::Kind::Status ? StatusText(outputs) : reply.body);
        client.replies.pop_front();
    }
    while (!client.unsent.empty()) {
        size_t sent = 0;
        const SocketStatus status =
            client.socket.Send(reinterpret_cast<const uint8_t*>(client.unsent.data()), client.unsent.size(), sent);
        if (status.error == SocketError::WouldBlock || (status.ok() && sent == 0)) break;
        if (!status.ok()) {
            client.dead = true;
            return;
        }
        client.unsent.erase(0, sent);
    }
    // A client that does not read its replies is let go.
    if (client.unsent.size() > limits.unreadReplies) client.dead = true;
}

void ControlServer::Core::Finish(uint64_t clientId, uint64_t job, const std::string& body) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        --waiting;
        const auto found = clients.find(clientId);
        if (found != clients.end()) {
            for (Reply& reply : found->second.replies) {
                if (reply.job != job) continue;
                reply.kind = Reply::Kind::Ready;
                reply.body = body;
                break;
            }
        }
    }
    waker.Wake();
}

void ControlServer::Core::Serve() {
    while (!stop) {
        std::vector<SocketWait> waits;
        std::vector<uint64_t> ids;
        int timeoutMs = 1000;
        {
            std::lock_guard<std::mutex> lock(mutex);
            waits.push_back({listener.Handle(), true, false});
            waits.push_back({waker.Handle(), true, false});
            const Clock::time_point now = Clock::now();
            for (auto& [id, client] : clients) {
                const bool read = !client.readEnded && !client.closing;
                waits.push_back({client.socket.Handle(), read, !client.unsent.empty()});
                ids.push_back(id);
                if (!client.commanded) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        client.connected + std::chrono::milliseconds(limits.firstLineMs) - now);
                    timeoutMs = std::max(0, std::min<int>(timeoutMs, static_cast<int>(left.count()) + 1));
                }
            }
        }
        WaitForSockets(waits, timeoutMs);
        if (stop) return;

        std::vector<std::function<void()>> posts;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (waits[1].readable) waker.Drain();
            for (size_t k = 0; k < ids.size(); ++k) {
                const auto found = clients.find(ids[k]);
                if (found == clients.end()) continue;
                if (waits[k + 2].readable) ReadClient(found->first, found->second, posts);
            }
            if (waits[0].readable) AcceptClients(posts);
            const Clock::time_point now = Clock::now();
            for (auto it = clients.begin(); it != clients.end();) {
                Client& client = it->second;
                if (!client.commanded && !client.closing &&
                    now - client.connected >= std::chrono::milliseconds(limits.firstLineMs)) {
                    client.replies.push_back({Reply::Kind::Ready, {}, ErrorReply(ControlError::NoCommandInTime), 0});
                    client.closing = true;
                }
                if (!client.dead) Flush(client);
                const bool answered = client.replies.empty() && client.unsent.empty();
                if (client.dead || (answered && (client.readEnded || client.closing))) {
                    it = clients.erase(it);  // closes its socket
                } else {
                    ++it;
                }
            }
        }
        for (auto& post : posts) panel.post(std::move(post));
    }
}

ControlServer::ControlServer(Panel panel, ControlLimits limits)
    : m_core(std::make_shared<Core>(std::move(panel), limits)) {}

ControlServer::~ControlServer() {
    if (m_core->thread.joinable()) {
        m_core->stop = true;
        m_core->waker.Wake();
        m_core->thread.join();
    }
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->clients.clear();
    m_core->listener.Close();
}

SocketStatus ControlServer::Start(const ListenSettings& settings) {
    if (!settings.enabled) return {SocketError::Other, 0};
    if (!m_core->waker.IsOpen()) return {SocketError::Other, 0};
    m_core->settings = settings;
    const SocketStatus status = m_core->listener.Open(settings.where, m_core->limits.clients * 2);
    if (!status.ok()) return status;
    m_core->thread = std::thread([core = m_core.get()] { core->Serve(); });
    return {};
}

std::string ControlServer::Where() const {
    IpEndpoint where = m_core->settings.where;
    where.port = Port();
    return EndpointText(where);
}

uint16_t ControlServer::Port() const { return m_core->listener.Port(); }

void ControlServer::Announce(const std::string& event, const RoutingRecord::Routing& outputs) {
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->outputs = outputs;
        if (!event.empty()) {
            for (auto& [id, client] : m_core->clients) {
                // Events go out at once, between replies, never inside one.
                if (client.watching && !client.closing) client.unsent += ReplyLine({}, event);
            }
        }
    }
    m_core->waker.Wake();
}

void ControlServer::SetOutputs(const RoutingRecord::Routing& outputs) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->outputs = outputs;
}
