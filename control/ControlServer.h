#pragma once

#include "ControlProtocol.h"
#include "ControlSettings.h"

#include "network/Socket.h"

#include <functional>
#include <memory>
#include <string>

// The control server's bounds, each with what a client gets for it.
struct ControlLimits {
    int clients = 8;                   // the next one: ERR 30, then closed
    int waitingCommands = 32;          // in all clients: ERR 22, never sent
    int firstLineMs = 10000;           // no command by then: ERR 31, then closed
    size_t unreadReplies = 64 * 1024;  // replies a client leaves unread: closed
};

// The control server: accepts clients on the address of its settings and
// speaks the control protocol with them on a thread of its own. Commands
// that reach the device run on the panel's (form's) thread, one at a time,
// through `run`; everything else is answered here. Nothing a client does
// blocks the panel or another client.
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
    ~ControlServer();  // closes every connection and stops the thread
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens as `settings` say and starts serving; the system's refusal
    // otherwise (nothing listens then).
    SocketStatus Start(const ListenSettings& settings);
    // Where it listens: "127.0.0.1:4001".
    std::string Where() const;
    uint16_t Port() const;

    // From the panel's thread: a routing or scene command went to the device
    // (the event line for the watching clients, see EventText) and the
    // record's outputs are now `outputs` (STATUS says them).
    void Announce(const std::string& event, const RoutingRecord::Routing& outputs);
    // The record's outputs, before any command (at start-up).
    void SetOutputs(const RoutingRecord::Routing& outputs);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};
