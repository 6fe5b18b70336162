#pragma once

#include "VideohubProtocol.h"

#include "listeners/ClientServer.h"
#include "listeners/Listener.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VideohubState;

// The panel answering as a Videohub router: the protocol of
// VideohubProtocol.h over the listeners' client server. Routing and label
// requests run on the core's thread, one block at a time; locks, dumps and
// pings are answered on the server's thread. Every change reaches every
// client, whoever made it (a client, the window, the control server).
class VideohubServer : public Listener {
public:
    VideohubServer(ListenerHost& host, std::string uniqueId, ListenerLimits limits = ListenerLimits());
    ~VideohubServer() override;

    SocketStatus Start(const ListenSettings& settings, const MatrixState& state) override;
    std::string Where() const override { return m_server ? m_server->Where() : std::string(); }
    uint16_t Port() const override { return m_server ? m_server->Port() : 0; }
    // The outputs that changed go to every client.
    void RoutingChanged(const MatrixCommand& command, const RoutingRecord::Routing& outputs) override;
    // The names that changed go to every client.
    void NamesChanged(const ChannelLabels& labels) override;
    // The locks that changed go to every client, each as it sees them; the
    // friendly name too.
    void LocksChanged(const LockOwners& locks) override;
    void DeviceNameChanged(const std::string& name) override;
    // _blackmagic._tcp, with the TXT records routers send.
    ServiceRecord Announcement() const override;
    void Stop() override { m_server.reset(); }

private:
    std::shared_ptr<VideohubState> m_state;
    std::unique_ptr<ClientServer> m_server;
};

// Twelve hex digits from `seed` (the machine's name and the program's
// folder): the same for one installation, different for another.
std::string VideohubUniqueId(const std::string& seed);
