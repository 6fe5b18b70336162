#include "ControlServer.h"

#include <mutex>

// What the sessions and the panel's side share: the outputs STATUS says and
// the names NAMES says.
struct ControlServerState {
    // Guards both members below: the panel's side writes them while replies read them on the
    // server's thread.
    std::mutex mutex;
    RoutingRecord::Routing outputs{};
    ChannelLabels labels;
};

namespace {

// One client of the control protocol.
class ControlSession : public ClientSession {
public:
    ControlSession(std::shared_ptr<ControlServerState> shared, ListenerHost* host, int firstLineMs)
        : m_shared(std::move(shared)),
          m_host(host),
          m_firstLineDue(ServerClock::now() + std::chrono::milliseconds(firstLineMs)) {}

    bool watching() const { return m_watching; }

    void Received(const uint8_t* data, size_t size, ClientContext& client) override {
        for (const ControlLineSplitter::Piece& piece : m_splitter.Feed(data, size)) Take(piece, client);
    }
    // Until its first valid command a client has kFirstLineMs; after it, it
    // may stay idle (keep-alive finds a dead peer).
    std::optional<ServerClock::time_point> Deadline() const override {
        if (m_commanded) return std::nullopt;
        return m_firstLineDue;
    }
    void Expired(ClientContext& client) override {
        client.Reply(ReplyLine({}, ErrorReply(ControlError::NoCommandInTime)));
        client.CloseWhenAnswered();
    }

private:
    void Take(const ControlLineSplitter::Piece& piece, ClientContext& client);

    std::shared_ptr<ControlServerState> m_shared;
    ListenerHost* m_host;  // outlives the server
    ControlLineSplitter m_splitter;
    ServerClock::time_point m_firstLineDue;
    // Set by the first line that parses as a request; blank lines and errors leave the deadline
    // running.
    bool m_commanded = false;
    bool m_watching = false;
};

void ControlSession::Take(const ControlLineSplitter::Piece& piece, ClientContext& client) {
    if (piece.tooLong) {
        client.Reply(ReplyLine({}, ErrorReply(ControlError::LineTooLong)));
        return;
    }
    const ControlLine line = ParseControlLine(piece.line);
    if (line.blank) return;
    if (!line.request) {
        client.Reply(ReplyLine(line.tag, ErrorReply(*line.error)));
        return;
    }
    m_commanded = true;
    const ControlRequest request = *line.request;
    const std::string tag = line.tag;
    switch (request.verb) {
        case ControlVerb::Ping:
            client.Reply(ReplyLine(tag, "PONG"));
            return;
        case ControlVerb::Help:
            client.Reply(ReplyLine(tag, HelpText()));
            return;
        case ControlVerb::Status:
            // Said when its turn comes: after the commands before it ran.
            client.ReplyWhenDue([shared = m_shared, tag] {
                std::lock_guard<std::mutex> lock(shared->mutex);
                return ReplyLine(tag, StatusText(shared->outputs));
            });
            return;
        case ControlVerb::Names:
            client.ReplyWhenDue([shared = m_shared, tag] {
                std::lock_guard<std::mutex> lock(shared->mutex);
                return NamesReply(tag, shared->labels);
            });
            return;
        case ControlVerb::Schedule:
            // Asked of the core on its thread, in its turn.
            if (!client.Submit(
                    [host = m_host, tag] { return ScheduleReply(tag, host->CurrentSchedule()); })) {
                m_host->Refused(client.Address(), RequestText(request), Refusal::Busy);
                client.Reply(ReplyLine(tag, ErrorReply(ControlError::Busy)));
            }
            return;
        case ControlVerb::WatchOn:
        case ControlVerb::WatchOff:
            // From the moment the line is read: events of commands sent before
            // may still arrive, as they happened before.
            m_watching = request.verb == ControlVerb::WatchOn;
            client.Reply(ReplyLine(tag, "OK " + RequestText(request)));
            return;
        default:
            break;
    }
    const bool taken = client.Submit([host = m_host, address = client.Address(), request, tag] {
        if (request.verb == ControlVerb::Salvo) {
            const std::optional<CommandOutcome> outcome = host->RunSalvo(address, request.salvo);
            return ReplyLine(
                tag, outcome ? OutcomeReply(request, *outcome) : ErrorReply(ControlError::UnknownSalvo));
        }
        const CommandOutcome outcome = host->Run(address, *MatrixCommandOf(request));
        return ReplyLine(tag, OutcomeReply(request, outcome));
    });
    if (!taken) {
        m_host->Refused(client.Address(), RequestText(request), Refusal::Busy);
        client.Reply(ReplyLine(tag, ErrorReply(ControlError::Busy)));
    }
}

}  // namespace

ControlServer::ControlServer(ListenerHost& host, ListenerLimits limits)
    : m_shared(std::make_shared<ControlServerState>()) {
    m_server = std::make_unique<ClientServer>(
        [&host](std::function<void()> work) { host.Post(std::move(work)); },
        [shared = m_shared, host = &host, limits](uint64_t, const std::string&) {
            return std::make_unique<ControlSession>(shared, host, limits.firstLineMs);
        },
        ReplyLine({}, ErrorReply(ControlError::TooManyClients)), limits);
}

// m_server is declared last and so is destroyed first, which closes the connections and stops the
// thread before m_shared is let go.
ControlServer::~ControlServer() = default;

SocketStatus ControlServer::Start(const ListenSettings& settings, const MatrixState& state) {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->outputs = state.outputs;
        m_shared->labels = state.labels;
    }
    return m_server->Start(settings);
}

void ControlServer::RoutingChanged(const MatrixCommand& command, const RoutingRecord::Routing& outputs) {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->outputs = outputs;
    }
    if (!m_server) return;
    const std::string line = ReplyLine({}, EventText(command));
    m_server->ForEachClient([&line](ClientSession& session, ClientContext& client) {
        if (static_cast<ControlSession&>(session).watching()) client.Send(line);
    });
}

void ControlServer::NamesChanged(const ChannelLabels& labels) {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->labels = labels;
}
