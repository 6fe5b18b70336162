// The web listener over Boost.Beast: one io_context on the server's own
// thread runs the acceptor, every HTTP connection and every WebSocket. The
// core's thread only ever posts to it; what it asks of the core goes
// through ListenerHost::Post, and the answer comes back by a post to the
// io_context.

#include "WebServer.h"

#include "WebApi.h"
#include "WebAuth.h"
#include "WebFiles.h"
#include "i18n/WebTexts.h"
#include "network/TcpListener.h"
#include "videohub/VideohubProtocol.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Every answer's headers against other sites: no script or frame from
// elsewhere, no guessed types, no referrer.
void Harden(http::fields& fields) {
    fields.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
    fields.set("X-Content-Type-Options", "nosniff");
    fields.set("Referrer-Policy", "no-referrer");
}

IpEndpoint EndpointFrom(const tcp::endpoint& endpoint) {
    IpEndpoint result;
    result.port = endpoint.port();
    if (endpoint.address().is_v4()) {
        const auto bytes = endpoint.address().to_v4().to_bytes();
        result.ip.assign(bytes.begin(), bytes.end());
    } else {
        const auto v6 = endpoint.address().to_v6();
        if (v6.is_v4_mapped()) {
            const auto bytes = asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_bytes();
            result.ip.assign(bytes.begin(), bytes.end());
        } else {
            const auto bytes = v6.to_bytes();
            result.ip.assign(bytes.begin(), bytes.end());
        }
    }
    return result;
}

tcp::endpoint AsioEndpoint(const IpEndpoint& where) {
    if (where.ip.size() == 4) {
        asio::ip::address_v4::bytes_type bytes;
        std::copy(where.ip.begin(), where.ip.end(), bytes.begin());
        return {asio::ip::address_v4(bytes), where.port};
    }
    asio::ip::address_v6::bytes_type bytes;
    std::copy(where.ip.begin(), where.ip.end(), bytes.begin());
    return {asio::ip::address_v6(bytes), where.port};
}

int SystemError(const beast::error_code& error) {
    return error.value() == 0 ? -1 : error.value();
}

// Something the server can close at its stop.
class Closable {
public:
    virtual ~Closable() = default;
    virtual void Close() = 0;
};

std::string TextsJson() {
    nlohmann::json zh = nlohmann::json::object();
    nlohmann::json en = nlohmann::json::object();
    for (const WebText& text : WebPageTexts()) {
        zh[text.key] = text.chinese;
        en[text.key] = text.english;
    }
    return nlohmann::json{{"zh", zh}, {"en", en}}.dump();
}

}  // namespace

struct WebServer::Core : std::enable_shared_from_this<WebServer::Core> {
    Core(ListenerHost& h, WebLimits l) : host(h), limits(l) {}

    ListenerHost& host;
    const WebLimits limits;
    ListenSettings settings;
    const std::string token = NewWebToken();
    std::string where;
    uint16_t port = 0;
    bool alive = true;  // the core's thread only: false once stopped

    std::mutex mutex;  // the state: written on the core's thread, read on the server's
    WebState state;
    std::string uniqueId;

    std::atomic<int> connections{0};
    std::atomic<int> waiting{0};

    // The server's thread only.
    bool signIn = false;  // a role has a password: every request needs a session
    WebSessions sessions;
    SignInBound signIns;
    std::vector<std::weak_ptr<Closable>> open;
    std::vector<std::weak_ptr<class EventSession>> events;

    // Last, so that it goes first: the handlers it still holds end before
    // anything they reach.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};

    void Accept();
    void Keep(const std::shared_ptr<Closable>& closable) {
        open.erase(std::remove_if(open.begin(), open.end(), [](const auto& w) { return w.expired(); }),
                   open.end());
        open.push_back(closable);
    }
    void Shutdown() {
        beast::error_code ignored;
        acceptor.close(ignored);
        for (const auto& weak : open) {
            if (auto closable = weak.lock()) closable->Close();
        }
        open.clear();
    }
    WebState Snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return state;
    }
    // A change of the core's, on its thread: the state changed, then every
    // live page told on the server's.
    template <typename Edit>
    void Change(Edit edit) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            edit(state);
        }
        asio::post(io, [this] { Broadcast(); });
    }
    // Signed out: the session's live pages are closed with it.
    void EndSession(const std::string& cookie);
    void Broadcast();
    void BroadcastLog(const std::vector<std::string>& lines);
    // Runs on the core's thread, then `answer` with the error (none: done)
    // on the server's.
    template <typename Work, typename Answer>
    void AskCore(Work work, Answer answer);
};

// A taken place among the connections, given back when the connection ends.
class Slot {
public:
    explicit Slot(std::atomic<int>& count) : m_count(&count) { ++*m_count; }
    Slot(Slot&& other) noexcept : m_count(other.m_count) { other.m_count = nullptr; }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
        if (m_count) --*m_count;
    }

private:
    std::atomic<int>* m_count;
};

// A live page: the whole state on connecting, after every change, and the
// new log lines; what the page sends is read and dropped.
class EventSession : public Closable, public std::enable_shared_from_this<EventSession> {
public:
    EventSession(WebServer::Core& core, tcp::socket socket, Slot slot, std::string viewerIp, WebRole role,
                 std::string cookie)
        : m_core(core),
          m_ws(std::move(socket)),
          m_slot(std::move(slot)),
          m_viewerIp(std::move(viewerIp)),
          m_role(role),
          m_cookie(std::move(cookie)) {}

    void Accept(http::request<http::string_body> request) {
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = m_core.limits.idle;
        // A ping after half of the idle time; closed when nothing comes back
        // for all of it: two pings unanswered.
        timeout.idle_timeout = 2 * m_core.limits.ping;
        timeout.keep_alive_pings = true;
        beast::get_lowest_layer(m_ws).expires_never();
        m_ws.set_option(timeout);
        m_ws.set_option(
            websocket::stream_base::decorator([](websocket::response_type& response) { Harden(response); }));
        m_ws.read_message_max(4096);
        m_ws.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (error) return;
            self->m_core.events.push_back(self);
            self->Send(
                StateMessage(self->m_core.Snapshot(), self->m_viewerIp, self->m_role, self->m_core.signIn));
            self->Read();
        });
    }

    void Send(std::string message) {
        if (m_closed) return;
        if (m_queued + message.size() > m_core.limits.unread) return Close();  // it does not read
        m_queued += message.size();
        m_queue.push_back(std::move(message));
        if (m_queue.size() == 1) Write();
    }

    const std::string& ViewerIp() const { return m_viewerIp; }
    WebRole Role() const { return m_role; }
    // The session it was opened in ("" without sign-in).
    const std::string& Cookie() const { return m_cookie; }

    void Close() override {
        if (m_closed) return;
        m_closed = true;
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_ws).close();
    }

private:
    void Read() {
        m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code error, size_t) {
            if (error) return self->Close();
            self->m_buffer.consume(self->m_buffer.size());
            self->Read();
        });
    }

    void Write() {
        m_ws.text(true);
        m_ws.async_write(asio::buffer(m_queue.front()),
                         [self = shared_from_this()](beast::error_code error, size_t) {
                             if (error) return self->Close();
                             self->m_queued -= self->m_queue.front().size();
                             self->m_queue.pop_front();
                             if (!self->m_queue.empty()) self->Write();
                         });
    }

    WebServer::Core& m_core;
    websocket::stream<beast::tcp_stream> m_ws;
    Slot m_slot;
    std::string m_viewerIp;
    WebRole m_role;
    std::string m_cookie;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_queue;
    size_t m_queued = 0;
    bool m_closed = false;
};

namespace {

using Response = http::response<http::string_body>;

// One HTTP connection: requests one at a time, each answered in turn.
class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(WebServer::Core& core, tcp::socket socket, Slot slot)
        : m_core(core), m_stream(std::move(socket)), m_slot(std::move(slot)) {
        beast::error_code error;
        m_peer = EndpointFrom(m_stream.socket().remote_endpoint(error));
        m_local = EndpointFrom(m_stream.socket().local_endpoint(error));
        m_client = "web " + EndpointText(m_peer);
    }

    void Read() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<uint32_t>(m_core.limits.head));
        // The larger bound while the head is read, the path's own once it
        // names the path.
        m_parser->body_limit(std::max(m_core.limits.body, m_core.limits.scheduleBody));
        // The whole request within the idle time, however slowly it comes.
        m_stream.expires_after(m_core.limits.idle);
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, size_t) { self->GotHead(error); });
    }

    void Close() override {
        // A connection that waits on the core is let go with it.
        const std::shared_ptr<HttpSession> keep = std::move(m_waitingOnCore);
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

private:
    void GotHead(beast::error_code error) {
        if (error) return Got(error);
        const http::request<http::string_body>& head = m_parser->get();
        const size_t limit =
            BodyLimit(std::string(head.method_string()), TargetPath(std::string(head.target())),
                      m_core.limits.body, m_core.limits.scheduleBody);
        // A length given in the head is weighed now; a chunked body as it
        // comes, against what is left of the bound.
        const boost::optional<uint64_t> length = m_parser->content_length();
        if (length && *length > limit) return Got(http::error::body_limit);
        m_parser->body_limit(limit);
        if (m_parser->is_done()) return Got({});
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code error, size_t) { self->Got(error); });
    }

    void Got(beast::error_code error) {
        if (error == http::error::header_limit) return Refuse(431, "request head too large");
        if (error == http::error::body_limit) return Refuse(413, "request body too large");
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::operation_aborted)
            return Close();
        // Anything else the parser refuses (a bad method, target or
        // field) is answered before the close; a lost connection is not.
        if (error.category() == beast::error_code(http::error::bad_target).category() &&
            error != http::error::partial_message)
            return Refuse(400, "bad request");
        if (error) return Close();
        Handle(m_parser->release());
    }

    void Refuse(int status, const char* text) {
        WebError error{status, 10, text};
        Response response = Answer(error, 11, false);
        Send(std::move(response));
    }

    Response Answer(const WebError& error, unsigned version, bool keepAlive) {
        Response response{static_cast<http::status>(error.status), version};
        response.set(http::field::content_type, "application/json");
        response.set(http::field::cache_control, "no-store");
        response.body() = ErrorJson(error);
        Finish(response, keepAlive);
        return response;
    }

    Response Json(std::string body, unsigned version, bool keepAlive) {
        Response response{http::status::ok, version};
        response.set(http::field::content_type, "application/json");
        response.set(http::field::cache_control, "no-store");
        response.body() = std::move(body);
        Finish(response, keepAlive);
        return response;
    }

    void Finish(Response& response, bool keepAlive) {
        Harden(response);
        response.set("X-LcdWall-Token", m_core.token);
        response.keep_alive(keepAlive);
        response.prepare_payload();
    }

    void Handle(http::request<http::string_body> request) {
        const unsigned version = request.version();
        const bool keepAlive = request.keep_alive();
        const std::string method(request.method_string());
        const std::string path = TargetPath(std::string(request.target()));
        const std::string host(request[http::field::host]);
        const std::string origin(request[http::field::origin]);
        if (path.empty()) return Send(Answer(WebErrors::BadRequest(), version, false));
        // DNS rebinding: another site's name that leads here is not ours.
        if (!HostAllowed(host, m_local, m_core.settings.hosts))
            return Send(Answer({421, 41, "not this host"}, version, false));

        // Without sign-in everyone is admin; with it, the session says.
        WebRole role = WebRole::Admin;
        std::string cookie;
        if (m_core.signIn) {
            cookie = SessionCookie(std::string(request[http::field::cookie]));
            role = cookie.empty() ? WebRole::None : m_core.sessions.Use(cookie, WebClock::now());
        }
        const bool open = method == "GET" && (path == "/api/v1/texts" || path == "/" || FindWebFile(path));
        if (role == WebRole::None && !open && path != "/api/v1/login")
            return Send(Answer(WebErrors::SignInNeeded(), version, keepAlive));

        if (websocket::is_upgrade(request)) {
            if (path != "/api/v1/events") return Send(Answer(WebErrors::NotFound(), version, false));
            if (origin.empty() || !OriginAllowed(origin, host))
                return Send(Answer(WebErrors::NotAllowed(), version, false));
            auto events = std::make_shared<EventSession>(m_core, m_stream.release_socket(), std::move(m_slot),
                                                         IpText(m_peer.ip), role, cookie);
            m_core.Keep(events);
            events->Accept(std::move(request));
            return;
        }

        if (method == "GET" || method == "HEAD") {
            if (path == "/api/v1/state") {
                return Send(Json(StateJson(m_core.Snapshot(), IpText(m_peer.ip), role, m_core.signIn),
                                 version, keepAlive));
            }
            if (path == "/api/v1/texts") return Send(Json(TextsJson(), version, keepAlive));
            if (const WebFile* file = FindWebFile(path == "/" ? "/index.html" : path)) {
                Response response{http::status::ok, version};
                response.set(http::field::content_type, file->type);
                response.set(http::field::cache_control, "no-cache");
                response.body().assign(reinterpret_cast<const char*>(file->data), file->size);
                Finish(response, keepAlive);
                return Send(std::move(response));
            }
            const bool change = IsChangePath("POST", path) || IsChangePath("PUT", path);
            return Send(Answer(change ? WebError{405, 10, "method not allowed"} : WebErrors::NotFound(),
                               version, keepAlive));
        }

        const bool signing = method == "POST" && (path == "/api/v1/login" || path == "/api/v1/logout");
        if (!signing && !IsChangePath(method, path)) {
            const bool known = path.rfind("/api/v1/", 0) == 0 || FindWebFile(path) || path == "/";
            return Send(Answer(known ? WebError{405, 10, "method not allowed"} : WebErrors::NotFound(),
                               version, keepAlive));
        }
        // Another site's page cannot change anything, whatever it sends.
        if (!OriginAllowed(origin, host)) return Send(Answer(WebErrors::NotAllowed(), version, keepAlive));
        if (!SameToken(std::string(request["X-LcdWall-Token"]), m_core.token))
            return Send(Answer({409, 11, "token needed"}, version, keepAlive));
        if (path == "/api/v1/login") return SignIn(request.body(), version, keepAlive);
        if (path == "/api/v1/logout") {
            if (!cookie.empty()) m_core.EndSession(cookie);
            Response response = Json(R"({"ok":true})", version, keepAlive);
            response.set(http::field::set_cookie, SessionEndCookie());
            return Send(std::move(response));
        }
        std::variant<WebChange, WebError> parsed = ParseChange(path, request.body());
        if (auto* error = std::get_if<WebError>(&parsed)) {
            m_core.host.Refused(m_client, method + " " + path, Refusal::Malformed);
            return Send(Answer(*error, version, keepAlive));
        }
        // The role on the server, whatever the page shows or hides.
        if (!RoleMay(role, std::get<WebChange>(parsed))) {
            m_core.host.Refused(m_client, method + " " + path, Refusal::NotAllowed);
            return Send(Answer(WebErrors::NotAllowed(), version, keepAlive));
        }
        if (m_core.waiting >= m_core.limits.waitingCommands) {
            m_core.host.Refused(m_client, method + " " + path, Refusal::Busy);
            return Send(Answer(WebErrors::Busy(), version, keepAlive));
        }
        Run(std::get<WebChange>(std::move(parsed)), role, version, keepAlive);
    }

    // POST /api/v1/login: a role's password begins a session.
    void SignIn(const std::string& body, unsigned version, bool keepAlive) {
        const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("password") || !parsed["password"].is_string())
            return Send(Answer(WebErrors::BadRequest(), version, keepAlive));
        const std::string ip = IpText(m_peer.ip);
        const auto now = WebClock::now();
        if (!m_core.signIns.Allowed(ip, now)) {
            m_core.host.Refused(m_client, "POST /api/v1/login", Refusal::Busy);
            return Send(Answer(WebErrors::TooManySignIns(), version, keepAlive));
        }
        const WebRole role =
            m_core.signIn ? RoleOfPassword(parsed["password"].get<std::string>(),
                                           m_core.settings.operatorPassword, m_core.settings.adminPassword)
                          : WebRole::None;
        if (role == WebRole::None) {
            m_core.signIns.Failed(ip, now);
            m_core.host.Refused(m_client, "POST /api/v1/login", Refusal::WrongPassword);
            return Send(Answer(WebErrors::WrongPassword(), version, keepAlive));
        }
        Response response =
            Json(nlohmann::json{{"role", role == WebRole::Admin ? "admin" : "operator"}}.dump(), version,
                 keepAlive);
        response.set(http::field::set_cookie, SessionSetCookie(m_core.sessions.Begin(role, now)));
        Send(std::move(response));
    }

    // The change on the core's thread; its answer here when it is done.
    void Run(WebChange change, WebRole role, unsigned version, bool keepAlive) {
        ++m_core.waiting;
        // Nothing else holds the connection while the core works: it holds
        // itself until the answer comes or the server stops.
        m_waitingOnCore = shared_from_this();
        ListenerHost& host = m_core.host;
        // The log names the role that signed in: "web operator 10.0.0.5:50312".
        const std::string client = !m_core.signIn           ? m_client
                                   : role == WebRole::Admin ? "web admin " + EndpointText(m_peer)
                                                            : "web operator " + EndpointText(m_peer);
        const std::weak_ptr<HttpSession> weak = shared_from_this();
        WebServer::Core* core = &m_core;
        // The work keeps the core (and its io_context) while it waits on
        // the core's thread; the connection it may answer is not kept.
        auto keep = m_core.shared_from_this();
        host.Post([keep, core, weak, change = std::move(change), client, version, keepAlive] {
            if (!keep->alive) return;
            std::optional<WebError> error;
            std::string answer = R"({"ok":true})";
            ListenerHost& h = core->host;
            // A change of the schedule is answered with the schedule it left.
            auto withSchedule = [&h] {
                return R"({"ok":true,"schedule":)" + ScheduleJson(h.CurrentSchedule()) + "}";
            };
            switch (change.kind) {
                case WebChange::Kind::Commands:
                    error = OutcomeError(change.commands.size() == 1 ? h.Run(client, change.commands[0])
                                                                     : h.RunAll(client, change.commands));
                    break;
                case WebChange::Kind::Salvo: {
                    const std::optional<CommandOutcome> outcome = h.RunSalvo(client, change.salvo);
                    error = outcome ? OutcomeError(*outcome) : WebErrors::UnknownSalvo();
                    break;
                }
                case WebChange::Kind::Schedule:
                    error = ScheduleChangeError(h.ChangeSchedule(client, change.entries, change.revision));
                    if (!error) answer = withSchedule();
                    break;
                case WebChange::Kind::ScheduleReload:
                    h.ReloadSchedule(client);
                    answer = withSchedule();
                    break;
                case WebChange::Kind::Names:
                    if ((!change.inputNames.empty() && !h.NameChannels(client, true, change.inputNames)) ||
                        (!change.outputNames.empty() && !h.NameChannels(client, false, change.outputNames)))
                        error = WebError{500, 24, "not kept"};
                    break;
                case WebChange::Kind::Lock:
                    if (!h.Lock(client, {{change.output, change.lock}})) error = WebErrors::Locked();
                    break;
            }
            asio::post(core->io, [core, weak, error, answer = std::move(answer), version, keepAlive] {
                --core->waiting;
                if (auto self = weak.lock()) {
                    self->m_waitingOnCore.reset();
                    self->Send(error ? self->Answer(*error, version, keepAlive)
                                     : self->Json(answer, version, keepAlive));
                }
            });
        });
    }

    void Send(Response response) {
        auto shared = std::make_shared<Response>(std::move(response));
        const bool keepAlive = shared->keep_alive();
        http::async_write(m_stream, *shared,
                          [self = shared_from_this(), shared, keepAlive](beast::error_code error, size_t) {
                              if (error) return self->Close();
                              if (!keepAlive) {
                                  beast::error_code ignored;
                                  self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                                  return self->Drain();
                              }
                              self->Read();
                          });
    }

    // After the answer to a request that ends the connection: what the
    // client still sends is read and dropped for a second at most, so that
    // no reset throws the answer away.
    void Drain() {
        m_stream.expires_after(std::chrono::seconds(1));
        m_stream.async_read_some(asio::buffer(m_drain),
                                 [self = shared_from_this()](beast::error_code error, size_t) {
                                     if (error) return self->Close();
                                     self->Drain();
                                 });
    }

    WebServer::Core& m_core;
    beast::tcp_stream m_stream;
    Slot m_slot;
    std::shared_ptr<HttpSession> m_waitingOnCore;
    IpEndpoint m_peer, m_local;
    std::string m_client;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    char m_drain[512];
};

}  // namespace

namespace {

// The refusal of a connection beyond the bound: its answer, then the end
// of sending, then what it still sends dropped for a second at most.
class Refused : public std::enable_shared_from_this<Refused> {
public:
    explicit Refused(tcp::socket socket) : m_stream(std::move(socket)) {}

    void Run() {
        m_text =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nConnection: close\r\n"
            "Cache-Control: no-store\r\nContent-Length: ";
        const std::string body = ErrorJson({503, 30, "too many connections"});
        m_text += std::to_string(body.size()) + "\r\n\r\n" + body;
        m_stream.expires_after(std::chrono::seconds(1));
        asio::async_write(m_stream, asio::buffer(m_text),
                          [self = shared_from_this()](beast::error_code error, size_t) {
                              if (error) return;
                              beast::error_code ignored;
                              self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              self->Drain();
                          });
    }

private:
    void Drain() {
        m_stream.async_read_some(asio::buffer(m_drain),
                                 [self = shared_from_this()](beast::error_code error, size_t) {
                                     if (!error) self->Drain();
                                 });
    }

    beast::tcp_stream m_stream;
    std::string m_text;
    char m_drain[512];
};

}  // namespace

void WebServer::Core::Accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (!error) {
            beast::error_code ignored;
            const IpEndpoint peer = EndpointFrom(socket.remote_endpoint(ignored));
            if (!ClientAllowed(settings.allow, peer.ip)) {
                socket.close(ignored);  // not named in Allow=: without a word
            } else if (connections >= limits.connections) {
                std::make_shared<Refused>(std::move(socket))->Run();
            } else {
                auto session = std::make_shared<HttpSession>(*this, std::move(socket), Slot(connections));
                Keep(session);
                session->Read();
            }
        }
        Accept();
    });
}

void WebServer::Core::Broadcast() {
    const WebState now = Snapshot();
    events.erase(std::remove_if(events.begin(), events.end(), [](const auto& w) { return w.expired(); }),
                 events.end());
    for (const auto& weak : events) {
        if (auto session = weak.lock())
            session->Send(StateMessage(now, session->ViewerIp(), session->Role(), signIn));
    }
}

void WebServer::Core::EndSession(const std::string& cookie) {
    sessions.End(cookie);
    for (const auto& weak : events) {
        auto session = weak.lock();
        if (session && session->Cookie() == cookie) session->Close();
    }
}

void WebServer::Core::BroadcastLog(const std::vector<std::string>& lines) {
    const std::string message = LogMessage(lines);
    for (const auto& weak : events) {
        if (auto session = weak.lock()) session->Send(message);
    }
}

WebServer::WebServer(ListenerHost& host, WebLimits limits) : m_core(std::make_shared<Core>(host, limits)) {}

WebServer::~WebServer() {
    Stop();
}

SocketStatus WebServer::Start(const ListenSettings& settings, const MatrixState& state) {
    Core& core = *m_core;
    core.settings = settings;
    core.signIn = !settings.operatorPassword.empty() || !settings.adminPassword.empty();
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        core.state.matrix = state;
        const size_t keep = std::min(state.log.size(), kWebLogLines);
        core.state.log.assign(state.log.end() - static_cast<std::ptrdiff_t>(keep), state.log.end());
        core.state.matrix.log.clear();
        std::vector<int>& scenes = core.state.matrix.scenes;
        scenes.erase(
            std::remove_if(scenes.begin(), scenes.end(), [](int k) { return k < 1 || k > kMatrixScenes; }),
            scenes.end());
    }
    beast::error_code error;
    const tcp::endpoint where = AsioEndpoint(settings.where);
    core.acceptor.open(where.protocol(), error);
    if (!error) core.acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) core.acceptor.bind(where, error);
    if (!error) core.acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        beast::error_code ignored;
        core.acceptor.close(ignored);
        return {SocketError::Other, SystemError(error)};
    }
    const IpEndpoint bound = EndpointFrom(core.acceptor.local_endpoint(error));
    core.port = bound.port;
    core.where = EndpointText(bound);
    core.Accept();
    m_thread = std::thread([core = m_core] { core->io.run(); });
    return {};
}

std::string WebServer::Where() const {
    return m_core->where;
}
uint16_t WebServer::Port() const {
    return m_core->port;
}
std::string WebServer::Token() const {
    return m_core->token;
}

void WebServer::RoutingChanged(const MatrixCommand& command, const RoutingRecord::Routing& outputs) {
    m_core->Change([&](WebState& state) {
        state.matrix.outputs = outputs;
        std::vector<int>& scenes = state.matrix.scenes;
        if (command.kind == MatrixCommand::Kind::Save &&
            std::find(scenes.begin(), scenes.end(), command.scene) == scenes.end()) {
            scenes.push_back(command.scene);
            std::sort(scenes.begin(), scenes.end());
        }
    });
}

void WebServer::NamesChanged(const ChannelLabels& labels) {
    m_core->Change([&](WebState& state) { state.matrix.labels = labels; });
}

void WebServer::LocksChanged(const LockOwners& locks) {
    m_core->Change([&](WebState& state) { state.matrix.locks = locks; });
}

void WebServer::DeviceNameChanged(const std::string& name) {
    m_core->Change([&](WebState& state) { state.matrix.deviceName = name; });
}

void WebServer::LineChanged(const LineState& line) {
    m_core->Change([&](WebState& state) { state.matrix.line = line; });
}

void WebServer::LineLogged(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->state.log.push_back(line);
        if (m_core->state.log.size() > kWebLogLines) m_core->state.log.pop_front();
    }
    asio::post(m_core->io, [core = m_core.get(), line] { core->BroadcastLog({line}); });
}

void WebServer::ScheduleChanged(const ScheduleView& schedule) {
    m_core->Change([&](WebState& state) { state.matrix.schedule = schedule; });
}

ServiceRecord WebServer::Announcement() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    const std::string& name = m_core->state.matrix.deviceName;
    ServiceRecord record;
    record.type = "_http._tcp";
    record.name = InstanceName(name.empty() ? std::string(kVideohubDefaultName) : name);
    record.txt = {{"path", "/"}};
    return record;
}

void WebServer::Stop() {
    m_core->alive = false;
    if (!m_thread.joinable()) return;
    // Every connection closed on the server's thread, then the thread ends.
    std::promise<void> closed;
    asio::post(m_core->io, [core = m_core.get(), &closed] {
        core->Shutdown();
        closed.set_value();
    });
    closed.get_future().wait_for(std::chrono::seconds(1));
    m_core->io.stop();
    m_thread.join();
}
