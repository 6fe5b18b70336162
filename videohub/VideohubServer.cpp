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
    LockOwners locks;        // each output's lock: the address holding it
    std::string deviceName;  // the friendly name, empty: the router's own

    // While a client's block runs on the core's thread: that client, and
    // what changed meanwhile, which it gets after its ACK and the others at
    // once when the block is done.
    uint64_t requester = 0;
    std::vector<int> changedOutputs, changedInputNames, changedOutputNames, changedLocks;
    bool deviceChanged = false;
};

namespace {

using Channels = std::vector<int>;

// Keeps each channel once, in the order of its first change.
void Note(Channels& channels, int k) {
    if (std::find(channels.begin(), channels.end(), k) == channels.end()) channels.push_back(k);
}

// What changed, by kind.
struct Changes {
    Channels outputs, inputNames, outputNames, locks;
    bool device = false;
    bool Empty() const {
        return outputs.empty() && inputNames.empty() && outputNames.empty() && locks.empty() && !device;
    }
};

// The changes as blocks, as the client at `viewer` (its address) is to see
// them.
std::string ChangeBlocks(const VideohubState& s, const Changes& c, const std::string& viewer) {
    std::string text;
    if (c.device) text += DeviceBlock(s.uniqueId, s.deviceName);
    if (!c.inputNames.empty()) text += LabelsBlock(true, s.labels, c.inputNames);
    if (!c.outputNames.empty()) text += LabelsBlock(false, s.labels, c.outputNames);
    if (!c.locks.empty()) text += LocksBlock(s.locks, viewer, c.locks);
    if (!c.outputs.empty()) text += RoutingBlock(s.outputs, c.outputs);
    return text;
}

// Tells every client but `except` (0: none) of the changes, each as it sees
// them.
void Tell(ClientServer& server, const std::shared_ptr<VideohubState>& state, const Changes& changes,
          uint64_t except) {
    if (changes.Empty()) return;
    server.ForEachClient([&](ClientSession&, ClientContext& other) {
        if (other.Id() == except) return;
        std::string text;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            text = ChangeBlocks(*state, changes, ClientIp(other.Address()));
        }
        other.Send(text);
    });
}

// One Videohub client.
class VideohubSession : public ClientSession {
public:
    VideohubSession(std::shared_ptr<VideohubState> state, ListenerHost* host, ClientServer* server,
                    int blockEndMs)
        : m_state(std::move(state)), m_host(host), m_server(server), m_blockEndMs(blockEndMs) {}

    void Opened(ClientContext& client) override {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        client.Reply(VideohubDump(m_state->uniqueId, m_state->deviceName, m_state->labels, m_state->locks,
                                  ClientIp(client.Address()), m_state->outputs));
    }
    void Received(const uint8_t* data, size_t size, ClientContext& client) override {
        const std::vector<VideohubBlock> blocks = m_splitter.Feed(data, size);
        for (const VideohubBlock& block : blocks) Take(block, client);
        if (m_splitter.Overflowed()) {
            // A block beyond 64 KiB is no request of this protocol.
            client.CloseWhenAnswered();
            return;
        }
        // The wait runs from a block's first byte: one still held after
        // others ended in these bytes began in them.
        if (!m_splitter.Holding()) {
            m_blockDue.reset();
        } else if (!m_blockDue || !blocks.empty()) {
            m_blockDue = ServerClock::now() + std::chrono::milliseconds(m_blockEndMs);
        }
    }
    // A block begun must end (its blank line) within the limit's wait (10 s);
    // a client that sends nothing may listen for as long as it likes.
    std::optional<ServerClock::time_point> Deadline() const override { return m_blockDue; }
    void Expired(ClientContext& client) override { client.CloseWhenAnswered(); }
    // Its locks stay: they are its address's, until it or another takes
    // them away.

private:
    void Take(const VideohubBlock& block, ClientContext& client);
    void SubmitBlock(ClientContext& client, const std::string& header, std::function<bool()> work);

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
        // Named in the log by its header alone, never by what it holds.
        const std::string header = block.header.empty() || block.header.back() != ':'
                                       ? std::string("a block without a header")
                                       : block.header.substr(0, block.header.size() - 1);
        const bool known = header != "a block without a header" && IsVideohubHeader(header);
        m_host->Refused(client.Address(), known ? header : "an unknown block",
                        known ? Refusal::Malformed : Refusal::Unknown);
        client.Reply(NakText());
        return;
    }
    switch (request->kind) {
        case VideohubRequest::Kind::Ping:
            client.Reply(AckText());
            return;
        case VideohubRequest::Kind::Dump:
            client.ReplyWhenDue(
                [state = m_state, header = request->header, viewer = ClientIp(client.Address())] {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    std::string blockText;
                    if (header == "PROTOCOL PREAMBLE") blockText = PreambleBlock();
                    if (header == "VIDEOHUB DEVICE")
                        blockText = DeviceBlock(state->uniqueId, state->deviceName);
                    if (header == "INPUT LABELS") blockText = LabelsBlock(true, state->labels);
                    if (header == "OUTPUT LABELS") blockText = LabelsBlock(false, state->labels);
                    if (header == "VIDEO OUTPUT LOCKS") blockText = LocksBlock(state->locks, viewer);
                    if (header == "VIDEO OUTPUT ROUTING") blockText = RoutingBlock(state->outputs);
                    if (IsEmptyVideohubBlock(header)) blockText = EmptyBlock(header);
                    return AckText() + blockText;
                });
            return;
        case VideohubRequest::Kind::Locks:
            SubmitBlock(client, request->header,
                        [host = m_host, address = client.Address(), locks = request->locks] {
                            return host->Lock(address, locks);
                        });
            return;
        case VideohubRequest::Kind::DeviceName:
            SubmitBlock(client, request->header,
                        [host = m_host, address = client.Address(), name = request->deviceName] {
                            return host->SetDeviceName(address, name);
                        });
            return;
        case VideohubRequest::Kind::Routing: {
            std::vector<MatrixCommand> routes;
            for (const auto& [output, input] : request->routes)
                routes.push_back(MatrixCommand::Route(input + 1, output + 1));
            // An output another address holds is refused by the core, for
            // every listener alike: then none of them is sent.
            SubmitBlock(client, request->header, [host = m_host, address = client.Address(), routes] {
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
            SubmitBlock(client, request->header, [host = m_host, address = client.Address(), inputs, names] {
                return host->NameChannels(address, inputs, names);
            });
            return;
        }
    }
}

// Runs a block's work on the core's thread: ACK or NAK, then what changed
// meanwhile, which the other clients get at once, each as it sees it.
void VideohubSession::SubmitBlock(ClientContext& client, const std::string& header,
                                  std::function<bool()> work) {
    const bool taken = client.Submit([state = m_state, server = m_server, id = client.Id(),
                                      viewer = ClientIp(client.Address()), work = std::move(work)] {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->requester = id;
            state->changedOutputs.clear();
            state->changedInputNames.clear();
            state->changedOutputNames.clear();
            state->changedLocks.clear();
            state->deviceChanged = false;
        }
        const bool ok = work();
        Changes changes;
        std::string mine;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->requester = 0;
            changes = Changes{state->changedOutputs, state->changedInputNames, state->changedOutputNames,
                              state->changedLocks, state->deviceChanged};
            mine = ChangeBlocks(*state, changes, viewer);
        }
        Tell(*server, state, changes, id);
        return (ok ? AckText() : NakText()) + mine;
    });
    if (!taken) {
        m_host->Refused(client.Address(), header, Refusal::Busy);
        client.Reply(NakText());
    }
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
        m_state->locks = state.locks;
        m_state->deviceName = state.deviceName;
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
    Changes changes;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (int k = 0; k < kVideohubChannels; ++k) {
            if (labels.inputs[k] != m_state->labels.inputs[k]) changes.inputNames.push_back(k);
            if (labels.outputs[k] != m_state->labels.outputs[k]) changes.outputNames.push_back(k);
        }
        m_state->labels = labels;
        if (m_state->requester != 0) {
            for (const int k : changes.inputNames) Note(m_state->changedInputNames, k);
            for (const int k : changes.outputNames) Note(m_state->changedOutputNames, k);
            return;
        }
    }
    if (m_server) Tell(*m_server, m_state, changes, 0);
}

void VideohubServer::LocksChanged(const LockOwners& locks) {
    Changes changes;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (int k = 0; k < kVideohubChannels; ++k) {
            if (locks[k] != m_state->locks[k]) changes.locks.push_back(k);
        }
        m_state->locks = locks;
        if (m_state->requester != 0) {
            for (const int k : changes.locks) Note(m_state->changedLocks, k);
            return;
        }
    }
    if (m_server) Tell(*m_server, m_state, changes, 0);
}

void VideohubServer::DeviceNameChanged(const std::string& name) {
    Changes changes;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (name == m_state->deviceName) return;
        m_state->deviceName = name;
        if (m_state->requester != 0) {
            m_state->deviceChanged = true;
            return;
        }
        changes.device = true;
    }
    if (m_server) Tell(*m_server, m_state, changes, 0);
}

ServiceRecord VideohubServer::Announcement() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return VideohubAnnouncement(m_state->uniqueId, m_state->deviceName);
}

std::string VideohubUniqueId(const std::string& seed) {
    // FNV-1a, 64 bits, of the seed; its low 48 bits as twelve hex digits,
    // the length of the IDs Videohubs give.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : seed) {
        // Without the cast, a byte from 0x80 up would be widened with its sign where char is
        // signed, and the ID would depend on the platform.
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    char text[16];
    // Leading zeros keep the length at twelve, so a value of 0xAB gives "0000000000AB"; with the
    // closing zero that takes 13 of the 16 characters.
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
    return text;
}
