// lcdwall-gateway: the panel's core with no window. It holds the matrix's
// line, keeps the port of [Port] Port= open, and serves the listeners of
// lcdwall.ini, as the window does while it runs.

#include "GatewayMain.h"

#include "gateway/GatewayCheck.h"
#include "gateway/Ticker.h"
#include "gateway/WorkQueue.h"
#include "i18n/Texts.h"
#include "platform/Platform.h"
#include "serial/PortList.h"
#include "settings/Settings.h"
#include "web/WebAuth.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#ifndef LCDWALL_VERSION
#define LCDWALL_VERSION "unknown"
#endif

namespace {

const char* const kUsage =
    "Usage: lcdwall-gateway [--config DIR] [--state DIR] [--check]\n"
    "       lcdwall-gateway --hash-password\n"
    "Runs the LCD Wall Control panel's core with no window: it keeps the port of\n"
    "lcdwall.ini's [Port] Port= open and serves the listeners lcdwall.ini enables.\n"
    "\n"
    "  --config DIR  reads lcdwall.ini, ports.ini and the ports/ links there\n"
    "  --state DIR   keeps routing.txt and labels.ini there\n"
    "                (both: the program's own folder when not given)\n"
    "  --check       prints what it would do and every problem of its files;\n"
    "                exits 1 on any problem, 0 otherwise\n"
    "  --hash-password  reads a password on standard input and prints its hash\n"
    "                for [Web] OperatorPassword= or AdminPassword=\n"
    "  --help        prints this\n"
    "  --version     prints the version\n";

struct Options {
    std::string config, state;
    bool check = false, help = false, version = false, hashPassword = false;
};

// The options, or nullopt with `error` saying why.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        auto folderOf = [&](std::string& folder) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                error = a + " needs a folder";
                return false;
            }
            folder = arguments[++i];
            return true;
        };
        if (a == "--config") {
            if (!folderOf(options.config)) return std::nullopt;
        } else if (a == "--state") {
            if (!folderOf(options.state)) return std::nullopt;
        } else if (a.rfind("--config=", 0) == 0 && a.size() > 9) {
            options.config = a.substr(9);
        } else if (a.rfind("--state=", 0) == 0 && a.size() > 8) {
            options.state = a.substr(8);
        } else if (a == "--check") {
            options.check = true;
        } else if (a == "--hash-password") {
            options.hashPassword = true;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return options;
}

// The gateway's host with no window: its thread is the queue's, its log the
// service link's.
class HeadlessHost : public GatewayHost {
public:
    HeadlessHost(WorkQueue& queue, ServiceLink& link) : m_queue(queue), m_link(link) {}
    void Post(std::function<void()> work) override { m_queue.Post(std::move(work)); }
    void LineLogged(const std::string& line, LogLevel level) override { m_link.WriteLogLine(line, level); }
    void PortChanged() override {}
    void Pause(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    WorkQueue& m_queue;
    ServiceLink& m_link;
};

// The password is the first line of standard input (its line end left
// out); it is never echoed or kept.
int PrintPasswordHash() {
    std::string password;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) password += static_cast<char>(c);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        std::fprintf(stderr, "lcdwall-gateway: no password on standard input\n");
        return 2;
    }
    const std::string hash = HashPassword(password);
    std::fill(password.begin(), password.end(), '\0');
    if (hash.empty()) {
        std::fprintf(stderr, "lcdwall-gateway: the hash could not be made\n");
        return 1;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}

int Check(const GatewayPaths& paths) {
    const GatewayCheck check = CheckGateway(paths, 1);
    for (const std::string& line : check.plan) std::printf("%s\n", line.c_str());
    for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
    std::printf("%s\n", check.problems.empty() ? "no problems" : "problems found");
    return check.problems.empty() ? 0 : 1;
}

}  // namespace

int GatewayMain(const std::vector<std::string>& arguments, ServiceLink& link, const std::string& folder,
                const std::string& logFolder) {
    std::string error;
    const std::optional<Options> options = ParseOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "lcdwall-gateway: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("lcdwall-gateway %s\n", LCDWALL_VERSION);
        return 0;
    }
    if (options->hashPassword) return PrintPasswordHash();
    GatewayPaths paths;
    paths.config = options->config.empty() ? folder : options->config;
    paths.state = options->state.empty() ? folder : options->state;
    paths.ports = ProgramPortListRoots(paths.config);
    paths.logFolder = logFolder;
    if (options->check) return Check(paths);

    WorkQueue queue;
    HeadlessHost host(queue, link);
    Gateway::Options gatewayOptions;
    // A stop must end within 2 s: the log file gets one of them.
    gatewayOptions.logCloseWaitMs = 1000;
    std::optional<Gateway> gateway(std::in_place, host, paths, gatewayOptions);
    // The language of the log: the form's settings file, when the folder has
    // one (English without).
    gateway->SetLanguage(ReadPanelSettings(paths.config + "/" + kSettingsFile).languageIndex);
    link.Watch([&queue] { queue.Post([&queue] { queue.Quit(); }); },
               [&queue, &link, &gateway] {
                   queue.Post([&link, &gateway] {
                       link.Reloading();
                       gateway->Reload();
                       link.Ready();
                   });
               });
    gateway->Start();
    if (!gateway->KeepPortOpen() && !gateway->Settings().badPort) {
        gateway->Warn(TextOf(Text::NoPortSetting, gateway->Language()));
    }
    link.Ready();
    // The watchdog hears from the thread that runs the commands, so that a
    // command loop that hangs is found.
    std::unique_ptr<Ticker> watchdog;
    if (const int interval = link.WatchdogIntervalMs(); interval > 0) {
        watchdog = std::make_unique<Ticker>(
            interval, [&queue, &link] { queue.Post([&link] { link.WatchdogAlive(); }); });
    }
    queue.Run();
    // Nothing of the system's reaches the queue from now on.
    link.StopWatching();
    link.Stopping();
    watchdog.reset();
    // The listeners stop, the log file is written, the port closes.
    gateway.reset();
    return 0;
}
