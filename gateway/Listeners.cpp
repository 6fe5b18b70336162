#include "Listeners.h"

#include "control/ControlServer.h"
#include "videohub/VideohubServer.h"

namespace {

// The Videohub protocol's own port.
constexpr uint16_t kVideohubPort = 9990;

std::unique_ptr<Listener> MakeControlServer(ListenerHost& host, const std::string&) {
    return std::make_unique<ControlServer>(host);
}

std::unique_ptr<Listener> MakeVideohubServer(ListenerHost& host, const std::string& seed) {
    return std::make_unique<VideohubServer>(host, VideohubUniqueId(seed));
}

}  // namespace

const std::vector<ListenerKind>& ListenerKinds() {
    static const std::vector<ListenerKind> kinds = {
        {"Control", 0, Text::ControlListening, Text::ControlNotStarted, MakeControlServer},
        {"Videohub", kVideohubPort, Text::VideohubListening, Text::VideohubNotStarted, MakeVideohubServer},
    };
    return kinds;
}
