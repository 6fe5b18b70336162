#pragma once

#include "VideohubProtocol.h"

#include "control/ClientServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VideohubState;

// The panel answering as a Videohub router: the protocol of
// VideohubProtocol.h over the panel's client server. Routing and label
// requests run on the panel's (form's) thread, one block at a time; locks,
// dumps and pings are answered on the server's thread. Every change reaches
// every client, whoever made it (a client, the window, the control server).
class VideohubServer {
public:
    // What the server asks of the panel, on the panel's thread but `post`.
    struct Panel {
        // Runs `work` on the panel's thread soon; must not wait for it.
        std::function<void(std::function<void()>)> post;
        // Sends the routes (1-based input, output) for the client at the
        // address given, one by one as the window's buttons do; false, with
        // the rest not sent, once one does not go out (or none when the
        // port cannot be used).
        std::function<bool(const std::string& client, const std::vector<std::pair<int, int>>& routes)> route;
        // Sets the names (0-based channels, "" : none) and keeps them; false
        // when they cannot be kept.
        std::function<bool(const std::string& client, bool inputs,
                           const std::vector<std::pair<int, std::string>>& names)>
            name;
    };

    VideohubServer(Panel panel, std::string uniqueId, ControlLimits limits = ControlLimits());
    ~VideohubServer();

    SocketStatus Start(const ListenSettings& settings) { return m_server->Start(settings); }
    std::string Where() const { return m_server->Where(); }
    uint16_t Port() const { return m_server->Port(); }

    // From the panel's thread: the record's outputs are now `outputs`; the
    // outputs that changed go to every client.
    void Announce(const RoutingRecord::Routing& outputs);
    // From the panel's thread: the names are now `labels`; those that
    // changed go to every client.
    void SetLabels(const ChannelLabels& labels);
    // Before serving: what the panel knows at start-up.
    void Preset(const RoutingRecord::Routing& outputs, const ChannelLabels& labels);

private:
    std::shared_ptr<VideohubState> m_state;
    std::unique_ptr<ClientServer> m_server;
};

// Twelve hex digits from `seed` (the machine's name and the program's
// folder): the same for one installation, different for another.
std::string VideohubUniqueId(const std::string& seed);
