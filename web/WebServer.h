#pragma once

#include "WebApi.h"
#include "listeners/Listener.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

// The web page's bounds, each with its answer.
struct WebLimits {
    int connections = 32;                         // the next: 503, then closed
    size_t head = 8 * 1024;                       // a request's head: 431, then closed
    size_t body = 16 * 1024;                      // a request's body: 413, then closed
    size_t scheduleBody = kWebScheduleBodyLimit;  // PUT /api/v1/schedule's body: 413, then closed
    std::chrono::milliseconds idle{30000};        // a request not read whole in time: closed
    std::chrono::milliseconds ping{20000};        // the WebSocket's ping; closed after two unanswered
    size_t unread = 256 * 1024;                   // what a WebSocket client leaves unread: closed
    int waitingCommands = 32;                     // changes of all clients waiting for the core: 503 busy
};

// The panel's web page and its API (WebApi.h, docs/web-api.md): HTTP/1.1
// and WebSocket on one thread of its own (Boost.Beast), every change run on
// the core's thread through its host, every change of the core pushed to
// the page's live connections.
class WebServer : public Listener {
public:
    explicit WebServer(ListenerHost& host, WebLimits limits = WebLimits());
    ~WebServer() override;

    SocketStatus Start(const ListenSettings& settings, const MatrixState& state) override;
    std::string Where() const override;
    uint16_t Port() const override;
    void RoutingChanged(const MatrixCommand& command, const RoutingRecord::Routing& outputs) override;
    void NamesChanged(const ChannelLabels& labels) override;
    void LocksChanged(const LockOwners& locks) override;
    void DeviceNameChanged(const std::string& name) override;
    void LineChanged(const LineState& line) override;
    void LineLogged(const std::string& line) override;
    void ScheduleChanged(const ScheduleView& schedule) override;
    // The page as _http._tcp, by the router's friendly name.
    ServiceRecord Announcement() const override;
    void Stop() override;

    // The token a change must carry (X-LcdWall-Token).
    std::string Token() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    std::thread m_thread;
};
