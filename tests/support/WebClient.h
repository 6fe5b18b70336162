#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A browser's or a script's side of the web page's server, on loopback,
// through Boost.Beast: one connection a request. While a request waits,
// `idle` runs (it pumps the work the server posted to the test's core).
struct WebReply {
    int status = 0;                              // 0: no answer (closed, reset, time-out)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class WebClient {
public:
    WebClient(uint16_t port, std::function<void()> idle);

    // A request with the Host header "127.0.0.1:<port>" unless `headers`
    // names another (an empty value leaves the field out).
    WebReply request(const std::string& method, const std::string& target, const std::string& body = {},
                     const std::vector<std::pair<std::string, std::string>>& headers = {});
    // A change as the page sends it: the token, the page's own Origin.
    WebReply change(const std::string& method, const std::string& target, const std::string& body);
    // `bytes` as they are, then the one answer read (or none within
    // `wait`).
    WebReply raw(const std::string& bytes, std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string token;  // the last X-LcdWall-Token seen

private:
    template <typename Work>
    WebReply whileIdle(Work work);

    uint16_t m_port;
    std::function<void()> m_idle;
};

// A live connection to /api/v1/events: the messages as they come.
class WebEvents {
public:
    // Opens it with `origin` (empty: none) and a Cookie header (empty:
    // none); `ok()` says whether the server took it.
    WebEvents(uint16_t port, const std::string& origin, const std::string& cookie = {});
    ~WebEvents();
    bool ok() const;
    // The next message within `wait`; "" when none came.
    std::string next(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    // Reads nothing more after the message it is in: what the server sends
    // piles up, as for a client that does not read.
    void pauseReading();
    // Reads again, dropping what comes: whether the server ended the
    // connection within `wait`.
    bool endsWithin(std::chrono::milliseconds wait);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
