#include "Listeners.h"

#include "control/ControlServer.h"
#include "videohub/VideohubServer.h"
#include "web/WebServer.h"

namespace {

// The Videohub protocol's own port; the web page's when Listen= names none.
constexpr uint16_t kVideohubPort = 9990;
constexpr uint16_t kWebPort = 8080;

std::unique_ptr<Listener> MakeControlServer(ListenerHost& host, const std::string&) {
    return std::make_unique<ControlServer>(host);
}

std::unique_ptr<Listener> MakeVideohubServer(ListenerHost& host, const std::string& seed) {
    return std::make_unique<VideohubServer>(host, VideohubUniqueId(seed));
}

std::unique_ptr<Listener> MakeWebServer(ListenerHost& host, const std::string&) {
    return std::make_unique<WebServer>(host);
}

}  // namespace

const std::vector<ListenerKind>& ListenerKinds() {
    static const std::vector<ListenerKind> kinds = {
        {"Control", 0, Text::ControlListening, Text::ControlNotStarted, MakeControlServer},
        {"Videohub", kVideohubPort, Text::VideohubListening, Text::VideohubNotStarted, MakeVideohubServer},
        {"Web", kWebPort, Text::WebListening, Text::WebNotStarted, MakeWebServer},
    };
    return kinds;
}
