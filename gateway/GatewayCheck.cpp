#include "GatewayCheck.h"

#include "Listeners.h"
#include "PortTexts.h"
#include "StateFiles.h"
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
    const PortScan scan = ScanPortTables(paths.config, paths.ports);
    for (const RejectedNetworkPort& rejected : scan.network.rejected)
        problem(NetworkPortLeftOutText(rejected, language));
    if (settings.badPort) {
        problem(TextOf(Text::PortSettingBad, language, settings.portText));
    } else if (settings.port == 0) {
        check.plan.push_back("port: none ([Port] Port= names none): commands get \"not connected\"");
    } else {
        const bool present = scan.numbers && std::find(scan.numbers->begin(), scan.numbers->end(),
                                                       settings.port) != scan.numbers->end();
        const auto device = scan.devices.find(settings.port);
        check.plan.push_back("port: COM" + std::to_string(settings.port) +
                             (device == scan.devices.end() ? "" : " = " + device->second) +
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

    // The schedule, read as the gateway reads it.
    const std::string schedulePath = paths.config + "/" + kScheduleFile;
    bool scheduleExists = false;
    const std::optional<std::string> schedule =
        ReadSmallFile(schedulePath, kScheduleFileLimit, &scheduleExists);
    if (schedule) {
        const ScheduleRead read = ParseScheduleFile(*schedule);
        check.plan.push_back(TextOf(Text::ScheduleRead, language,
                                    std::to_string(read.schedule.entries.size()),
                                    std::to_string(read.schedule.salvos.size())));
        for (const ScheduleIssue& issue : read.issues)
            problem(ScheduleIssueText(issue, language, NativePath(schedulePath)));
    } else if (scheduleExists) {
        problem(TextOf(Text::ScheduleUnreadable, language, NativePath(schedulePath)));
    } else {
        check.plan.push_back("schedule: none (no " + std::string(kScheduleFile) + ")");
    }

    // What the state folder keeps.
    ReadRecordFile(paths.state, language, check.problems);
    ReadLabelsFile(paths.state, language, check.problems);
    ReadRouterFile(paths.state, language, check.problems);
    return check;
}
