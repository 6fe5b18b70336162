#include "WebClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

tcp::endpoint Loopback(uint16_t port) {
    return {asio::ip::make_address_v4("127.0.0.1"), port};
}

WebReply ReplyOf(const http::response<http::string_body>& response) {
    WebReply reply;
    reply.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = std::string(field.value());
    }
    reply.body = response.body();
    return reply;
}

// Reads one answer from `stream` within its expiry.
WebReply ReadReply(beast::tcp_stream& stream) {
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 20);
    beast::error_code error;
    http::read(stream, buffer, parser, error);
    if (error) return {};
    return ReplyOf(parser.get());
}

}  // namespace

WebClient::WebClient(uint16_t port, std::function<void()> idle) : m_port(port), m_idle(std::move(idle)) {}

template <typename Work>
WebReply WebClient::whileIdle(Work work) {
    auto answer = std::async(std::launch::async, std::move(work));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (answer.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
        if (m_idle) m_idle();
    }
    WebReply reply = answer.get();
    const auto token = reply.headers.find("x-lcdwall-token");
    if (token != reply.headers.end()) this->token = token->second;
    return reply;
}

WebReply WebClient::request(const std::string& method, const std::string& target, const std::string& body,
                            const std::vector<std::pair<std::string, std::string>>& headers) {
    return whileIdle([port = m_port, host = host(), method, target, body, headers] {
        asio::io_context io;
        beast::tcp_stream stream(io);
        beast::error_code error;
        stream.expires_after(std::chrono::seconds(10));
        stream.connect(Loopback(port), error);
        if (error) return WebReply{};
        http::request<http::string_body> request{http::string_to_verb(method), target, 11};
        request.set(http::field::host, host);
        for (const auto& [name, value] : headers) {
            if (value.empty()) {
                request.erase(name);
            } else {
                request.set(name, value);
            }
        }
        request.body() = body;
        if (!body.empty()) request.set(http::field::content_type, "application/json");
        request.keep_alive(false);
        request.prepare_payload();
        http::write(stream, request, error);
        if (error) return WebReply{};
        return ReadReply(stream);
    });
}

WebReply WebClient::change(const std::string& method, const std::string& target, const std::string& body) {
    if (token.empty()) request("GET", "/api/v1/state");
    return request(method, target, body, {{"X-LcdWall-Token", token}, {"Origin", "http://" + host()}});
}

WebReply WebClient::raw(const std::string& bytes, std::chrono::milliseconds wait) {
    return whileIdle([port = m_port, bytes, wait] {
        asio::io_context io;
        beast::tcp_stream stream(io);
        beast::error_code error;
        stream.expires_after(wait);
        stream.connect(Loopback(port), error);
        if (error) return WebReply{};
        asio::write(stream, asio::buffer(bytes), error);
        // A refusal may come while the bytes still go out: read it anyway.
        return ReadReply(stream);
    });
}

struct WebEvents::State {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    bool ok = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> messages;
    bool closed = false;
    bool reading = true;
    std::thread reader;
};

WebEvents::WebEvents(uint16_t port, const std::string& origin, const std::string& cookie)
    : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    beast::error_code error;
    beast::get_lowest_layer(s.ws).expires_after(std::chrono::seconds(5));
    beast::get_lowest_layer(s.ws).socket().open(tcp::v4(), error);
    // A small window: a client that stops reading is soon seen as one.
    beast::get_lowest_layer(s.ws).socket().set_option(asio::socket_base::receive_buffer_size(4096), error);
    beast::get_lowest_layer(s.ws).connect(Loopback(port), error);
    if (error) return;
    s.ws.set_option(websocket::stream_base::decorator([origin, cookie](websocket::request_type& request) {
        if (!origin.empty()) request.set(http::field::origin, origin);
        if (!cookie.empty()) request.set(http::field::cookie, cookie);
    }));
    s.ws.handshake("127.0.0.1:" + std::to_string(port), "/api/v1/events", error);
    if (error) return;
    beast::get_lowest_layer(s.ws).expires_never();
    s.ok = true;
    s.reader = std::thread([state = m_state] {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->changed.wait(lock, [&] { return state->reading || state->closed; });
                if (state->closed) return;
            }
            beast::flat_buffer buffer;
            beast::error_code readError;
            state->ws.read(buffer, readError);
            std::lock_guard<std::mutex> lock(state->mutex);
            if (readError) {
                state->closed = true;
                state->changed.notify_all();
                return;
            }
            state->messages.push_back(beast::buffers_to_string(buffer.data()));
            state->changed.notify_all();
        }
    });
}

WebEvents::~WebEvents() {
    if (!m_state->reader.joinable()) return;
    beast::error_code ignored;
    beast::get_lowest_layer(m_state->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->closed = true;
        m_state->changed.notify_all();
    }
    m_state->reader.join();
}

bool WebEvents::ok() const {
    return m_state->ok;
}

std::string WebEvents::next(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait_for(lock, wait, [&] { return !m_state->messages.empty() || m_state->closed; });
    if (m_state->messages.empty()) return {};
    std::string message = std::move(m_state->messages.front());
    m_state->messages.pop_front();
    return message;
}

void WebEvents::pauseReading() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->reading = false;
}

bool WebEvents::endsWithin(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->reading = true;
    m_state->changed.notify_all();
    return m_state->changed.wait_for(lock, wait, [&] {
        m_state->messages.clear();
        return m_state->closed;
    });
}
