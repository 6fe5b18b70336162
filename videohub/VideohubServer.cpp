#include "VideohubServer.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

// What the sessions, the blocks running on the panel's thread and the
// panel's side share.
struct VideohubState {
    std::mutex mutex;  // never held while the client server's lock is taken
    std::string uniqueId;
    RoutingRecord::Routing outputs{};  // as the clients were told
    ChannelLabels labels;
    std::array<uint64_t, kVideohubChannels> owners{};  // each output's lock: the client, 0 none

    // While a client's block runs on the panel's thread: that client, and
    // what changed meanwhile, which it gets after its ACK and the others at
    // once when the block is done.
    uint64_t requester = 0;
    std::vector<int> changedOutputs, changedInputNames, changedOutputNames;
};

namespace {

using Channels = std::vector<int>;

void Note(Channels& channels, int k) {
    if (std::find(channels.begin(), channels.end(), k) == channels.end()) channels.push_back(k);
}

// The changes as blocks, as `viewer` is to see them.
std::string ChangeBlocks(const VideohubState& s, const Channels& outputs, const Channels& inputNames,
                         const Channels& outputNames) {
    std::string text;
    if (!inputNames.empty()) text += LabelsBlock(true, s.labels, inputNames);
    if (!outputNames.empty()) text += LabelsBlock(false, s.labels, outputNames);
    if (!outputs.empty()) text += RoutingBlock(s.outputs, outputs);
    return text;
}

// One Videohub client.
class VideohubSession : public ClientSession {
public:
    VideohubSession(std::shared_ptr<VideohubState> state, ListenerHost* host, ClientServer* server,
                    int blockEndMs)
        : m_state(std::move(state)), m_host(host), m_server(server), m_blockEndMs(blockEndMs) {}

    void Opened(ClientContext& client) override {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        client.Reply(
            VideohubDump(m_state->uniqueId, m_state->labels, m_state->owners, client.Id(), m_state->outputs));
    }
    void Received(const uint8_t* data, size_t size, ClientContext& client) override {
        for (const VideohubBlock& block : m_splitter.Feed(data, size)) Take(block, client);
        if (m_splitter.Overflowed()) {
            // A block beyond 64 KiB is no request of this protocol.
            client.CloseWhenAnswered();
            return;
        }
        if (!m_splitter.Holding()) {
            m_blockDue.reset();
        } else if (!m_blockDue) {
            m_blockDue = ServerClock::now() + std::chrono::milliseconds(m_blockEndMs);
        }
    }
    // A block begun must end (its blank line) within the limit's wait (10 s);
    // a client that sends nothing may listen for as long as it likes.
    std::optional<ServerClock::time_point> Deadline() const override { return m_blockDue; }
    void Expired(ClientContext& client) override { client.CloseWhenAnswered(); }
    // Its locks end with it.
    void Closed(ClientContext& client) override {
        Channels released;
        std::array<uint64_t, kVideohubChannels> owners{};
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            for (int k = 0; k < kVideohubChannels; ++k) {
                if (m_state->owners[k] != client.Id()) continue;
                m_state->owners[k] = 0;
                released.push_back(k);
            }
            owners = m_state->owners;
        }
        if (released.empty()) return;
        client.ForEachClient([&](ClientSession&, ClientContext& other) {
            if (other.Id() != client.Id()) other.Send(LocksBlock(owners, other.Id(), released));
        });
    }

private:
    void Take(const VideohubBlock& block, ClientContext& client);
    void Lock(const VideohubRequest& request, ClientContext& client);
    void SubmitBlock(ClientContext& client, std::function<bool()> work);

    std::shared_ptr<VideohubState> m_state;
    ListenerHost* m_host;    // outlives the server
    ClientServer* m_server;  // outlives its sessions
    int m_blockEndMs;
    VideohubBlockSplitter m_splitter;
    std::optional<ServerClock::time_point> m_blockDue;
};

void VideohubSession::Take(const VideohubBlock& block, ClientContext& client) {
    const std::optional<VideohubRequest> request = ParseVideohubBlock(block);
    if (!request) {
        client.Reply(NakText());
        return;
    }
    switch (request->kind) {
        case VideohubRequest::Kind::Ping:
            client.Reply(AckText());
            return;
        case VideohubRequest::Kind::Dump:
            client.ReplyWhenDue([state = m_state, header = request->header, viewer = client.Id()] {
                std::lock_guard<std::mutex> lock(state->mutex);
                std::string blockText;
                if (header == "PROTOCOL PREAMBLE") blockText = PreambleBlock();
                if (header == "VIDEOHUB DEVICE") blockText = DeviceBlock(state->uniqueId);
                if (header == "INPUT LABELS") blockText = LabelsBlock(true, state->labels);
                if (header == "OUTPUT LABELS") blockText = LabelsBlock(false, state->labels);
                if (header == "VIDEO OUTPUT LOCKS") blockText = LocksBlock(state->owners, viewer);
                if (header == "VIDEO OUTPUT ROUTING") blockText = RoutingBlock(state->outputs);
                return AckText() + blockText;
            });
            return;
        case VideohubRequest::Kind::Locks:
            Lock(*request, client);
            return;
        case VideohubRequest::Kind::Routing: {
            std::vector<MatrixCommand> routes;
            for (const auto& [output, input] : request->routes)
                routes.push_back(MatrixCommand::Route(input + 1, output + 1));
            SubmitBlock(client, [state = m_state, host = m_host, address = client.Address(), id = client.Id(),
                                 outputs = request->routes, routes] {
                {
                    // An output another client holds is not this client's to route.
                    std::lock_guard<std::mutex> lock(state->mutex);
                    for (const auto& route : outputs) {
                        const uint64_t owner = state->owners[route.first];
                        if (owner != 0 && owner != id) return false;
                    }
                }
                return host->RunAll(address, routes) == CommandOutcome::Sent;
            });
            return;
        }
        case VideohubRequest::Kind::InputLabels:
        case VideohubRequest::Kind::OutputLabels: {
            const bool inputs = request->kind == VideohubRequest::Kind::InputLabels;
            std::vector<std::pair<int, std::string>> names;
            for (const auto& [channel, name] : request->labels)
                names.emplace_back(channel, StoredLabel(inputs, channel, name));
            SubmitBlock(client, [host = m_host, address = client.Address(), inputs, names] {
                return host->NameChannels(address, inputs, names);
            });
            return;
        }
    }
}

// Runs a block's work on the panel's thread: ACK or NAK, then what changed
// meanwhile, which the other clients get at once.
void VideohubSession::SubmitBlock(ClientContext& client, std::function<bool()> work) {
    const bool taken =
        client.Submit([state = m_state, server = m_server, id = client.Id(), work = std::move(work)] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->requester = id;
                state->changedOutputs.clear();
                state->changedInputNames.clear();
                state->changedOutputNames.clear();
            }
            const bool ok = work();
            std::string changes;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->requester = 0;
                changes = ChangeBlocks(*state, state->changedOutputs, state->changedInputNames,
                                       state->changedOutputNames);
            }
            if (!changes.empty()) {
                server->ForEachClient([&](ClientSession&, ClientContext& other) {
                    if (other.Id() != id) other.Send(changes);
                });
            }
            return (ok ? AckText() : NakText()) + changes;
        });
    if (!taken) client.Reply(NakText());
}

void VideohubSession::Lock(const VideohubRequest& request, ClientContext& client) {
    Channels changed;
    std::array<uint64_t, kVideohubChannels> owners{};
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Taking or releasing another client's lock is refused whole; only
        // 'F' takes it away.
        for (const auto& [output, what] : request.locks) {
            const uint64_t owner = m_state->owners[output];
            if ((what == 'O' || what == 'U') && owner != 0 && owner != client.Id()) {
                client.Reply(NakText());
                return;
            }
        }
        for (const auto& [output, what] : request.locks) {
            const uint64_t now = what == 'O' ? client.Id() : 0;
            if (m_state->owners[output] == now) continue;
            m_state->owners[output] = now;
            Note(changed, output);
        }
        owners = m_state->owners;
    }
    client.Reply(AckText() + (changed.empty() ? std::string() : LocksBlock(owners, client.Id(), changed)));
    if (changed.empty()) return;
    client.ForEachClient([&](ClientSession&, ClientContext& other) {
        if (other.Id() != client.Id()) other.Send(LocksBlock(owners, other.Id(), changed));
    });
}

}  // namespace

VideohubServer::VideohubServer(ListenerHost& host, std::string uniqueId, ListenerLimits limits)
    : m_state(std::make_shared<VideohubState>()) {
    m_state->uniqueId = std::move(uniqueId);
    // The sessions reach the server to tell the others of a block's changes.
    auto server = std::make_shared<ClientServer*>(nullptr);
    m_server = std::make_unique<ClientServer>(
        [&host](std::function<void()> work) { host.Post(std::move(work)); },
        [state = m_state, host = &host, server, blockEndMs = limits.firstLineMs](uint64_t,
                                                                                 const std::string&) {
            return std::make_unique<VideohubSession>(state, host, *server, blockEndMs);
        },
        NakText(), limits);
    *server = m_server.get();
}

VideohubServer::~VideohubServer() = default;

SocketStatus VideohubServer::Start(const ListenSettings& settings, const MatrixState& state) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->outputs = state.outputs;
        m_state->labels = state.labels;
    }
    return m_server->Start(settings);
}

void VideohubServer::RoutingChanged(const MatrixCommand&, const RoutingRecord::Routing& outputs) {
    std::string changes;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        Channels changed;
        for (int k = 0; k < kVideohubChannels; ++k) {
            // Unknown reads as input 0 on the wire: only what a client sees counts.
            const int before = m_state->outputs[k] == 0 ? 1 : m_state->outputs[k];
            const int after = outputs[k] == 0 ? 1 : outputs[k];
            if (before != after) changed.push_back(k);
        }
        m_state->outputs = outputs;
        if (changed.empty()) return;
        if (m_state->requester != 0) {
            for (const int k : changed) Note(m_state->changedOutputs, k);
            return;
        }
        changes = RoutingBlock(outputs, changed);
    }
    if (m_server)
        m_server->ForEachClient([&](ClientSession&, ClientContext& client) { client.Send(changes); });
}

void VideohubServer::NamesChanged(const ChannelLabels& labels) {
    std::string changes;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        Channels inputs, outputs;
        for (int k = 0; k < kVideohubChannels; ++k) {
            if (labels.inputs[k] != m_state->labels.inputs[k]) inputs.push_back(k);
            if (labels.outputs[k] != m_state->labels.outputs[k]) outputs.push_back(k);
        }
        m_state->labels = labels;
        if (m_state->requester != 0) {
            for (const int k : inputs) Note(m_state->changedInputNames, k);
            for (const int k : outputs) Note(m_state->changedOutputNames, k);
            return;
        }
        changes = ChangeBlocks(*m_state, {}, inputs, outputs);
    }
    if (!changes.empty() && m_server)
        m_server->ForEachClient([&](ClientSession&, ClientContext& client) { client.Send(changes); });
}

std::string VideohubUniqueId(const std::string& seed) {
    // FNV-1a, 64 bits, of the seed; its low 48 bits as twelve hex digits,
    // the length of the IDs Videohubs give.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : seed) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
    return text;
}
