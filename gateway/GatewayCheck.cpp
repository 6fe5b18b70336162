#include "GatewayCheck.h"

#include "Listeners.h"
#include "PortTexts.h"
#include "RouterState.h"
#include "i18n/Texts.h"
#include "network/TcpListener.h"
#include "platform/Platform.h"
#include "serial/PortDiscovery.h"
#include "settings/Settings.h"

#include <algorithm>

namespace {

// A folder the gateway writes in: there and writable, or one it can make.
bool CanWriteIn(const std::string& folder, bool mayMake) {
    if (FolderWritable(folder)) return true;
    if (!mayMake || PathExists(folder)) return false;
    const size_t slash = folder.find_last_of(kPathSeparators);
    return slash != std::string::npos && FolderWritable(slash == 0 ? "/" : folder.substr(0, slash));
}

}  // namespace

GatewayCheck CheckGateway(const GatewayPaths& paths, uint8_t language) {
    GatewayCheck check;
    auto problem = [&check](const std::string& text) { check.problems.push_back(text); };
    const std::string iniPath = paths.config + "/" + kPanelIniFile;

    if (!FolderWritable(paths.config) && !PathExists(paths.config)) {
        problem("the configuration folder " + NativePath(paths.config) + " is missing");
    }
    check.plan.push_back(
        "configuration: " + NativePath(paths.config) +
        (PathExists(iniPath) ? "" : " (no " + std::string(kPanelIniFile) + ": nothing listens)"));
    check.plan.push_back("state: " + NativePath(paths.state));
    if (!FolderWritable(paths.state)) {
        problem("the state folder " + NativePath(paths.state) + " is not a folder this program may write in");
    }

    const GatewaySettings settings = ReadGatewaySettings(paths.config, ListenerKinds(), paths.logFolder);

    // The port, found as the gateway would find it.
    const NetworkPortTable network = ReadNetworkPorts(paths.config + "/" + kNetworkPortsFile);
    for (const RejectedNetworkPort& rejected : network.rejected)
        problem(NetworkPortLeftOutText(rejected, language));
    if (settings.badPort) {
        problem(TextOf(Text::PortSettingBad, language, settings.portText));
    } else if (settings.port == 0) {
        check.plan.push_back("port: none ([Port] Port= names none): commands get \"not connected\"");
    } else {
        PortListRoots roots = paths.ports;
        for (const auto& entry : network.ports) roots.reserved.insert(entry.first);
        const std::optional<std::vector<int>> numbers =
            WithNetworkPorts(ReadSerialPortNumbers(roots), network);
        std::map<int, std::string> devices = PortDeviceNames(roots);
        for (const auto& [number, address] : network.ports) devices[number] = address.Text();
        const bool present =
            numbers && std::find(numbers->begin(), numbers->end(), settings.port) != numbers->end();
        const auto device = devices.find(settings.port);
        check.plan.push_back("port: COM" + std::to_string(settings.port) +
                             (device == devices.end() ? "" : " = " + device->second) +
                             (present ? "" : " (not present now: tried until it is)") +
                             ", kept open and opened again when lost");
    }

    for (const ListenerKind& kind : ListenerKinds()) {
        const ListenSettings& listen = settings.listeners.at(kind.section);
        const std::string name = std::string("[") + kind.section + "]";
        if (listen.problem != ListenSettings::Problem::None) {
            problem(name + " " + ListenProblemText(listen, language));
        } else if (listen.enabled) {
            check.plan.push_back(name + " listens on " + EndpointText(listen.where) +
                                 (listen.allow.empty() ? "" : ", for the clients of Allow="));
        } else {
            check.plan.push_back(name + " not enabled");
        }
    }

    if (settings.logFolder.empty()) {
        check.plan.push_back("log: standard output only");
    } else {
        check.plan.push_back("log: standard output and " + NativePath(settings.logFolder));
        if (!CanWriteIn(settings.logFolder, true)) {
            problem("the log folder " + NativePath(settings.logFolder) + " cannot be made or written");
        }
    }

    // What the state folder keeps.
    bool exists = false;
    const std::string routing = paths.state + "/routing.txt";
    const std::optional<std::string> record = ReadSmallFile(routing, kRoutingFileLimit, &exists);
    std::string why;
    if (exists && (!record || !ParseRoutingFile(*record, &why))) {
        problem(TextOf(Text::RoutingRecordUnreadable, language, NativePath(routing),
                       record ? why : std::string("not a readable file of at most 64 KiB")));
    }
    const std::string labelsPath = paths.state + "/" + kLabelsFile;
    const std::optional<std::string> labels = ReadSmallFile(labelsPath, kLabelsFileLimit, &exists);
    std::vector<std::string> leftOut;
    if (labels) {
        ParseLabelsFile(*labels, &leftOut);
    } else if (exists) {
        leftOut.push_back("not a readable file of at most 64 KiB");
    }
    for (const std::string& line : leftOut)
        problem(TextOf(Text::LabelsLeftOut, language, NativePath(labelsPath), line));
    const std::string routerPath = paths.state + "/" + kRouterStateFile;
    const std::optional<std::string> router = ReadSmallFile(routerPath, kRouterFileLimit, &exists);
    std::vector<std::string> routerLeftOut;
    if (router) {
        ParseRouterFile(*router, &routerLeftOut);
    } else if (exists) {
        routerLeftOut.push_back("not a readable file of at most 64 KiB");
    }
    for (const std::string& line : routerLeftOut) {
        problem(TextOf(Text::RouterFileLeftOut, language, NativePath(routerPath), line));
    }
    return check;
}
