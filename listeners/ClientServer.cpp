#include "ClientServer.h"

#include "network/TcpListener.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

// One reply in a client's queue, in the order of its requests.
struct QueuedReply {
    enum class Kind { Ready, Waiting, WhenDue };  // Waiting: its work runs on the panel's thread
    Kind kind = Kind::Ready;
    std::string text;
    std::function<std::string()> render;  // WhenDue
    uint64_t job = 0;                     // Waiting
};

// A connection being closed: the end of its stream is sent, and what the
// client still sends is dropped until its own end, for at most
// kClosingMs and kClosingBytes; the socket is closed then.
struct ClosingConnection {
    Socket socket;
    ServerClock::time_point until;
    size_t dropped = 0;
};
constexpr int kClosingMs = 1000;
constexpr size_t kClosingBytes = 64 * 1024;

}  // namespace

struct ClientServer::Core : std::enable_shared_from_this<ClientServer::Core> {
    Core(Post p, NewSession n, std::string r, ListenerLimits l)
        : post(std::move(p)), newSession(std::move(n)), refusal(std::move(r)), limits(l) {}

    // A client's connection and its queue; its context for the session.
    struct Client : ClientContext {
        Core* core = nullptr;
        uint64_t id = 0;
        Socket socket;
        std::string address;
        std::unique_ptr<ClientSession> session;
        std::deque<QueuedReply> replies;
        std::string unsent;      // bytes the socket has not taken yet
        bool readEnded = false;  // sent its end (or half-closed): close once answered
        bool closing = false;    // close once answered
        bool dead = false;       // close now
        std::vector<std::function<void()>>* posts = nullptr;  // while the session runs

        void Reply(std::string text) override {
            replies.push_back({QueuedReply::Kind::Ready, std::move(text), {}, 0});
        }
        void ReplyWhenDue(std::function<std::string()> render) override {
            replies.push_back({QueuedReply::Kind::WhenDue, {}, std::move(render), 0});
        }
        bool Submit(std::function<std::string()> work) override;
        void Send(const std::string& text) override {
            if (closing) return;
            // After every reply already made, before those still being
            // made: the client reads the changes in the order they were made.
            const auto making = std::find_if(replies.begin(), replies.end(), [](const QueuedReply& reply) {
                return reply.kind == QueuedReply::Kind::Waiting;
            });
            replies.insert(making, {QueuedReply::Kind::Ready, text, {}, 0});
        }
        void CloseWhenAnswered() override { closing = true; }
        const std::string& Address() const override { return address; }
        uint64_t Id() const override { return id; }
        void ForEachClient(const std::function<void(ClientSession&, ClientContext&)>& visit) override {
            for (auto& [otherId, other] : core->clients) {
                if (!other->dead) visit(*other->session, *other);
            }
        }
    };

    Post post;
    NewSession newSession;
    std::string refusal;
    const ListenerLimits limits;
    ListenSettings settings;
    TcpListener listener;
    SocketWaker waker;
    std::thread thread;
    std::atomic<bool> stop{false};

    std::mutex mutex;  // guards everything below
    std::map<uint64_t, std::unique_ptr<Client>> clients;
    // At most as many as there are clients' places: beyond, the oldest is
    // closed at once.
    std::deque<ClosingConnection> closingConnections;
    uint64_t nextClient = 1;
    uint64_t nextJob = 1;
    int waiting = 0;  // work handed to the panel and not yet answered

    void Serve();
    void CloseCleanly(Socket socket);
    void ServeClosing(const std::vector<SocketWait>& waits, size_t first);
    void Settle(Client& client, ServerClock::time_point now);
    void AcceptClients(std::vector<std::function<void()>>& posts);
    void ReadClient(Client& client);
    void Flush(Client& client);
    void Finish(uint64_t clientId, uint64_t job, const std::string& text);
};

bool ClientServer::Core::Client::Submit(std::function<std::string()> work) {
    if (!posts || core->waiting >= core->limits.waitingCommands) return false;
    ++core->waiting;
    const uint64_t job = core->nextJob++;
    replies.push_back({QueuedReply::Kind::Waiting, {}, {}, job});
    std::weak_ptr<Core> weak = core->shared_from_this();
    posts->push_back([weak, clientId = id, job, work = std::move(work)] {
        // On the panel's thread; the server may be gone by now.
        const std::shared_ptr<Core> alive = weak.lock();
        if (!alive) return;
        const std::string text = work();
        alive->Finish(clientId, job, text);
    });
    return true;
}

void ClientServer::Core::AcceptClients(std::vector<std::function<void()>>& posts) {
    for (;;) {
        Socket socket;
        IpEndpoint peer;
        if (!listener.Accept(socket, peer).ok()) return;
        // Not allowed: closed without a word.
        if (!ClientAllowed(settings.allow, peer.ip)) {
            CloseCleanly(std::move(socket));
            continue;
        }
        if (static_cast<int>(clients.size()) >= limits.clients) {
            // A few bytes on a new connection: the system takes them whole.
            size_t sent = 0;
            socket.Send(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size(), sent);
            CloseCleanly(std::move(socket));
            continue;
        }
        socket.ConfigureConnected();
        auto client = std::make_unique<Client>();
        client->core = this;
        client->id = nextClient++;
        client->socket = std::move(socket);
        client->address = EndpointText(peer);
        client->session = newSession(client->id, client->address);
        client->posts = &posts;
        client->session->Opened(*client);
        Flush(*client);
        clients[client->id] = std::move(client);
    }
}

void ClientServer::Core::CloseCleanly(Socket socket) {
    if (static_cast<int>(closingConnections.size()) >= std::max(1, limits.clients))
        closingConnections.pop_front();
    socket.ShutdownSend();
    closingConnections.push_back(
        {std::move(socket), ServerClock::now() + std::chrono::milliseconds(kClosingMs), 0});
}

// The connections being closed, from waits[first] on: each goes once the
// client's end, a reset, too many bytes or its time came.
void ClientServer::Core::ServeClosing(const std::vector<SocketWait>& waits, size_t first) {
    const ServerClock::time_point now = ServerClock::now();
    std::deque<ClosingConnection> still;
    for (size_t k = 0; k < closingConnections.size(); ++k) {
        ClosingConnection& connection = closingConnections[k];
        bool done = now >= connection.until;
        while (!done && waits[first + k].readable) {
            uint8_t buffer[4096];
            size_t received = 0;
            const SocketStatus status = connection.socket.Receive(buffer, sizeof buffer, received);
            if (status.error == SocketError::WouldBlock) break;
            connection.dropped += received;
            done = !status.ok() || connection.dropped > kClosingBytes;
        }
        if (!done) still.push_back(std::move(connection));
    }
    closingConnections.swap(still);
}

// Expiry, the replies due, and the close of a client that is done: its
// place is free at once.
void ClientServer::Core::Settle(Client& client, ServerClock::time_point now) {
    const auto deadline = client.session->Deadline();
    if (!client.closing && deadline && now >= *deadline) client.session->Expired(client);
    if (!client.dead) Flush(client);
    const bool answered = client.replies.empty() && client.unsent.empty();
    if (client.dead || !answered || !(client.readEnded || client.closing)) return;
    // Its end read, nothing of it is left unread: the socket closes cleanly
    // as it is. Otherwise the client may still be sending.
    if (!client.readEnded) CloseCleanly(std::move(client.socket));
    client.dead = true;
}

void ClientServer::Core::ReadClient(Client& client) {
    uint8_t buffer[4096];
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
    client.session->Received(buffer, received, client);
}

void ClientServer::Core::Flush(Client& client) {
    // Replies leave in the order of their requests: a waiting one holds
    // back those after it.
    while (!client.replies.empty() && client.replies.front().kind != QueuedReply::Kind::Waiting) {
        QueuedReply& reply = client.replies.front();
        client.unsent += reply.kind == QueuedReply::Kind::WhenDue ? reply.render() : reply.text;
        client.replies.pop_front();
    }
    while (!client.unsent.empty()) {
        size_t sent = 0;
        const SocketStatus status = client.socket.Send(reinterpret_cast<const uint8_t*>(client.unsent.data()),
                                                       client.unsent.size(), sent);
        if (status.error == SocketError::WouldBlock || (status.ok() && sent == 0)) break;
        if (!status.ok()) {
            client.dead = true;
            return;
        }
        client.unsent.erase(0, sent);
    }
    // A client that does not read what it is sent is let go.
    if (client.unsent.size() > limits.unreadReplies) client.dead = true;
}

void ClientServer::Core::Finish(uint64_t clientId, uint64_t job, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        --waiting;
        const auto found = clients.find(clientId);
        if (found != clients.end()) {
            for (QueuedReply& reply : found->second->replies) {
                if (reply.job != job) continue;
                reply.kind = QueuedReply::Kind::Ready;
                reply.text = text;
                break;
            }
        }
    }
    waker.Wake();
}

void ClientServer::Core::Serve() {
    while (!stop) {
        std::vector<SocketWait> waits;
        std::vector<uint64_t> ids;
        int timeoutMs = 1000;
        {
            std::lock_guard<std::mutex> lock(mutex);
            waits.push_back({listener.Handle(), true, false});
            waits.push_back({waker.Handle(), true, false});
            const ServerClock::time_point now = ServerClock::now();
            const auto wait = [&](ServerClock::time_point due) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
                timeoutMs = std::max(0, std::min<int>(timeoutMs, static_cast<int>(left) + 1));
            };
            for (auto& [id, client] : clients) {
                const bool read = !client->readEnded && !client->closing;
                waits.push_back({client->socket.Handle(), read, !client->unsent.empty()});
                ids.push_back(id);
                if (const auto deadline = client->session->Deadline()) wait(*deadline);
                if (client->dead) timeoutMs = 0;
            }
            for (const ClosingConnection& connection : closingConnections) {
                waits.push_back({connection.socket.Handle(), true, false});
                wait(connection.until);
            }
        }
        WaitForSockets(waits, timeoutMs);
        if (stop) return;

        std::vector<std::function<void()>> posts;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (waits[1].readable) waker.Drain();
            ServeClosing(waits, 2 + ids.size());
            for (auto& [id, client] : clients) client->posts = &posts;
            for (size_t k = 0; k < ids.size(); ++k) {
                const auto found = clients.find(ids[k]);
                if (found != clients.end() && waits[k + 2].readable) ReadClient(*found->second);
            }
            // The clients that are done go before new ones are taken, so
            // that their places are free for them.
            const ServerClock::time_point now = ServerClock::now();
            for (auto it = clients.begin(); it != clients.end();) {
                Client& client = *it->second;
                Settle(client, now);
                if (client.dead) {
                    client.session->Closed(client);
                    it = clients.erase(it);  // closes its socket, unless it is being closed cleanly
                } else {
                    ++it;
                }
            }
            if (waits[0].readable) AcceptClients(posts);
            for (auto& [id, client] : clients) client->posts = nullptr;
        }
        for (auto& work : posts) post(std::move(work));
    }
}

ClientServer::ClientServer(Post post, NewSession newSession, std::string refusal, ListenerLimits limits)
    : m_core(std::make_shared<Core>(std::move(post), std::move(newSession), std::move(refusal), limits)) {}

ClientServer::~ClientServer() {
    if (m_core->thread.joinable()) {
        m_core->stop = true;
        m_core->waker.Wake();
        m_core->thread.join();
    }
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->clients.clear();
    m_core->closingConnections.clear();
    m_core->listener.Close();
}

SocketStatus ClientServer::Start(const ListenSettings& settings) {
    if (!settings.enabled || !m_core->waker.IsOpen()) return {SocketError::Other, 0};
    m_core->settings = settings;
    const SocketStatus status = m_core->listener.Open(settings.where, m_core->limits.clients * 2);
    if (!status.ok()) return status;
    m_core->thread = std::thread([core = m_core.get()] { core->Serve(); });
    return {};
}

std::string ClientServer::Where() const {
    IpEndpoint where = m_core->settings.where;
    where.port = Port();
    return EndpointText(where);
}

uint16_t ClientServer::Port() const {
    return m_core->listener.Port();
}

void ClientServer::ForEachClient(const std::function<void(ClientSession&, ClientContext&)>& visit) {
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        for (auto& [id, client] : m_core->clients) visit(*client->session, *client);
    }
    m_core->waker.Wake();
}
