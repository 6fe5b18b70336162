#pragma once

#include "ClientServer.h"
#include "ControlProtocol.h"
#include "ControlSettings.h"

#include <functional>
#include <memory>
#include <string>

struct ControlServerState;

// The control server: the control protocol (ControlProtocol.h) over the
// panel's client server. Commands that reach the device run on the panel's
// (form's) thread, one at a time, through `run`; everything else is answered
// on the server's thread.
class ControlServer {
public:
    // What the server asks of the panel.
    struct Panel {
        // Runs `work` on the panel's thread soon; called from the server's
        // thread, must not wait for the panel.
        std::function<void(std::function<void()>)> post;
        // Runs a command that reaches the device, for the client at the
        // address given, and returns the reply ("OK …", "ERR …"). On the
        // panel's thread.
        std::function<std::string(const std::string& client, const ControlRequest& request)> run;
    };

    explicit ControlServer(Panel panel, ControlLimits limits = ControlLimits());
    ~ControlServer();

    // Listens as `settings` say and starts serving; the system's refusal
    // otherwise (nothing listens then).
    SocketStatus Start(const ListenSettings& settings) { return m_server->Start(settings); }
    std::string Where() const { return m_server->Where(); }
    uint16_t Port() const { return m_server->Port(); }

    // From the panel's thread: a routing or scene command went to the device
    // (the event line for the watching clients, see EventText) and the
    // record's outputs are now `outputs` (STATUS says them).
    void Announce(const std::string& event, const RoutingRecord::Routing& outputs);
    // The record's outputs, before any command (at start-up).
    void SetOutputs(const RoutingRecord::Routing& outputs);
    // The channels' names (NAMES says them).
    void SetLabels(const ChannelLabels& labels);

private:
    std::shared_ptr<ControlServerState> m_shared;
    std::unique_ptr<ClientServer> m_server;
};
