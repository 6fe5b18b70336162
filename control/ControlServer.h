#pragma once

#include "ControlProtocol.h"
#include "listeners/ClientServer.h"
#include "listeners/ListenSettings.h"
#include "listeners/Listener.h"

#include <functional>
#include <memory>
#include <string>

struct ControlServerState;

// The control server: the control protocol (ControlProtocol.h) over the
// listeners' client server. Commands that reach the device run on the
// core's thread, one at a time, through the host; everything else is
// answered on the server's thread.
class ControlServer : public Listener {
public:
    explicit ControlServer(ListenerHost& host, ListenerLimits limits = ListenerLimits());
    ~ControlServer() override;

    SocketStatus Start(const ListenSettings& settings, const MatrixState& state) override;
    std::string Where() const override { return m_server ? m_server->Where() : std::string(); }
    uint16_t Port() const override { return m_server ? m_server->Port() : 0; }
    // The event line for the watching clients (see EventText); STATUS says
    // the outputs from now on.
    void RoutingChanged(const MatrixCommand& command, const RoutingRecord::Routing& outputs) override;
    // NAMES says them from now on.
    void NamesChanged(const ChannelLabels& labels) override;
    void Stop() override { m_server.reset(); }

private:
    std::shared_ptr<ControlServerState> m_shared;
    std::unique_ptr<ClientServer> m_server;
};
