// lcdwall-gateway as systemd runs it, end to end: the program itself,
// started with NOTIFY_SOCKET on a datagram socket of the test's, the
// emulator (lcdwall-sim) on the line as COM9, and clients of both listeners
// on loopback; signals as the service manager sends them.

#include "routing/RoutingRecord.h"
#include "support/ChildProcess.h"
#include "support/ControlClient.h"
#include "support/TempDir.h"
#include "support/VideohubClient.h"
#include "support/WebClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// The socket the gateway notifies: one datagram a notification.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : m_path(path) {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~NotifySocket() {
        close(m_fd);
        unlink(m_path.c_str());
    }
    // The next notification's first line ("READY=1"); empty when none came
    // within `timeoutMs`.
    std::string next(int timeoutMs = 5000) {
        timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[512];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        const std::string text(buffer, static_cast<size_t>(n));
        return text.substr(0, text.find('\n'));
    }
    // The next notification that is not WATCHDOG=1.
    std::string nextState(int timeoutMs = 5000) {
        for (;;) {
            const std::string text = next(timeoutMs);
            if (text != "WATCHDOG=1") return text;
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
};

bool Accepts(uint16_t port) {
    ControlClient probe(port);
    return probe.connected();
}

class GatewayServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.makeDirs("config/ports");
        folder.makeDirs("state");
        controlPort = FreeLoopbackPort();
        videohubPort = FreeLoopbackPort();
        writeIni("[Port]\r\nPort=COM9\r\n[Control]\r\nListen=" + std::to_string(controlPort) +
                 "\r\n[Videohub]\r\nListen=127.0.0.1:" + std::to_string(videohubPort) + "\r\n");
        plugEmulator();
    }
    void writeIni(const std::string& text) { folder.writeFile("config/lcdwall.ini", text); }
    std::string link() const { return folder.file("config/ports/com9"); }
    // The emulator on a new pseudo-terminal, linked as COM9.
    void plugEmulator() {
        emulator = std::make_unique<ChildProcess>(
            std::vector<std::string>{LCDWALL_SIM_PROGRAM, "--json", "--link", "9", "--ports",
                                     folder.file("config/ports")},
            folder.file("sim.log"));
        struct stat st {};
        ASSERT_TRUE(Eventually([&] { return lstat(link().c_str(), &st) == 0; }, 5000));
    }
    void unplugEmulator() {
        emulator->signal(SIGTERM);
        EXPECT_TRUE(emulator->waitExit(3000));
    }
    void startGateway(const std::vector<std::string>& environment = {}) {
        std::vector<std::string> env = {"NOTIFY_SOCKET=" + notifyPath};
        env.insert(env.end(), environment.begin(), environment.end());
        gateway = std::make_unique<ChildProcess>(
            std::vector<std::string>{LCDWALL_GATEWAY_PROGRAM, "--config", folder.file("config"), "--state",
                                     folder.file("state")},
            folder.file("gateway.log"), env);
        ASSERT_TRUE(gateway->started());
    }
    std::string gatewayLog() const { return FileText(folder.file("gateway.log")); }
    std::string emulatorLog() const { return FileText(folder.file("sim.log")); }
    bool emulatorGot(const std::string& bytes) {
        return Eventually(
            [&] { return emulatorLog().find("\"bytes\":\"" + bytes + "\"") != std::string::npos; }, 3000);
    }
    static bool Eventually(const std::function<bool()>& done, int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    size_t logLinesWith(const std::string& text) const {
        const std::string log = gatewayLog();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    TempDir folder;
    std::string notifyPath = folder.file("notify");
    NotifySocket notify{notifyPath};
    uint16_t controlPort = 0, videohubPort = 0;
    std::unique_ptr<ChildProcess> emulator;
    std::unique_ptr<ChildProcess> gateway;
};

TEST_F(GatewayServiceTest, ReadyOnceItListensAndTheWatchdogHearsFromItsCommandThread) {
    startGateway({"WATCHDOG_USEC=200000"});
    ASSERT_EQ(notify.nextState(), "READY=1");
    // Ready means listening: both take a client at once.
    EXPECT_TRUE(Accepts(controlPort));
    EXPECT_TRUE(Accepts(videohubPort));
    // At half the watchdog's interval: four take some 400 ms (a loaded
    // machine is given room).
    const auto begin = std::chrono::steady_clock::now();
    int watchdogs = 0;
    while (watchdogs < 4 && notify.next(1000) == "WATCHDOG=1") ++watchdogs;
    EXPECT_EQ(watchdogs, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
    EXPECT_NE(gatewayLog().find("COM9 = /dev/pts/"), std::string::npos) << gatewayLog();  // the link's device
}

TEST_F(GatewayServiceTest, BothListenersClientsRouteToTheEmulatorByteForByte) {
    startGateway();
    ASSERT_EQ(notify.nextState(), "READY=1");
    ControlClient control(controlPort);
    control.send("ROUTE 3 12\n");
    EXPECT_EQ(control.line(), "OK ROUTE 3 12");
    EXPECT_TRUE(emulatorGot("33 56 31 32 2E"));
    VideohubClient hub(videohubPort);
    ASSERT_TRUE(hub.readDump());
    EXPECT_EQ(hub.routing[11], 2);  // the control client's route, counted from 0
    EXPECT_EQ(hub.request({"VIDEO OUTPUT ROUTING:", "4 6"}), "ACK");
    EXPECT_TRUE(emulatorGot("37 56 35 2E"));
    // Each line names its client.
    EXPECT_EQ(logLinesWith(": ROUTE 3 12"), 1u);
    EXPECT_EQ(logLinesWith(": ROUTE 7 5"), 1u);

    // What the listeners refuse, they refuse here as in the window.
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"FLY 1", "ERR 10 unknown command"},          {"ROUTE 3", "ERR 11 wrong words"},
        {"ROUTE 33 1", "ERR 13 number out of range"}, {"ROUTE 0x3 1", "ERR 11 wrong words"},
        {"RECALL 10", "ERR 13 number out of range"},  {"ROUTE \x01 1", "ERR 14 not ASCII text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        control.send(std::string(c.line) + "\n");
        EXPECT_EQ(control.line(), c.reply);
    }
    control.send(std::string(300, 'A') + "\n");
    EXPECT_EQ(control.line(), "ERR 12 line too long");
    EXPECT_EQ(hub.request({"VIDEO OUTPUT ROUTING:", "32 0"}), "NAK");
    EXPECT_EQ(hub.request({"SERIAL PORT ROUTING:", "0 1"}), "NAK");
}

TEST_F(GatewayServiceTest, SighupTakesNewNamesAndKeepsAnUnchangedListenersClients) {
    startGateway();
    ASSERT_EQ(notify.nextState(), "READY=1");
    VideohubClient hub(videohubPort);
    ASSERT_TRUE(hub.readDump());
    folder.writeFile("state/labels.ini", "[Inputs]\r\n3=Camera 3\r\n");
    gateway->signal(SIGHUP);
    EXPECT_EQ(notify.nextState(), "RELOADING=1");
    EXPECT_EQ(notify.nextState(), "READY=1");
    // The same connection gets the new name.
    EXPECT_EQ(hub.next(), (std::vector<std::string>{"INPUT LABELS:", "2 Camera 3"}));
    EXPECT_EQ(hub.inputLabels[2], "Camera 3");

    // A broken lcdwall.ini: one line, the listeners as they were.
    writeIni("[Port]\r\nPort=COM9\r\n[Control]\r\nListen=nowhere\r\n");
    gateway->signal(SIGHUP);
    EXPECT_EQ(notify.nextState(), "RELOADING=1");
    EXPECT_EQ(notify.nextState(), "READY=1");
    EXPECT_EQ(logLinesWith("not taken, the settings before are kept"), 1u) << gatewayLog();
    ControlClient control(controlPort);
    control.send("PING\n");
    EXPECT_EQ(control.line(), "PONG");
    EXPECT_FALSE(hub.closed(100));
}

TEST_F(GatewayServiceTest, SigtermStopsWithinTwoSecondsWithTheRecordCurrent) {
    startGateway();
    ASSERT_EQ(notify.nextState(), "READY=1");
    ControlClient control(controlPort);
    control.send("ROUTE 3 12\nSAVE 4\n");
    EXPECT_EQ(control.line(), "OK ROUTE 3 12");
    EXPECT_EQ(control.line(), "OK SAVE 4");
    const auto begin = std::chrono::steady_clock::now();
    gateway->signal(SIGTERM);
    EXPECT_EQ(notify.nextState(), "STOPPING=1");
    EXPECT_EQ(gateway->waitExit(2000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    const std::optional<RoutingRecord> record = ParseRoutingFile(FileText(folder.file("state/routing.txt")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->outputs[11], 3);
    EXPECT_EQ(record->scenes.at('4')[11], 3);
}

TEST_F(GatewayServiceTest, TheEmulatorUnpluggedAndPluggedAgainIsOpenedAgainByItself) {
    startGateway();
    ASSERT_EQ(notify.nextState(), "READY=1");
    unplugEmulator();
    ASSERT_TRUE(Eventually([&] { return logLinesWith("was lost") == 1; }, 3000)) << gatewayLog();
    plugEmulator();
    // The first try after the loss fails; the next, 2 s later, finds it.
    ASSERT_TRUE(Eventually([&] { return logLinesWith("is open") == 2; }, 5000)) << gatewayLog();
    ControlClient control(controlPort);
    control.send("ROUTE 5 ALL\n");
    EXPECT_EQ(control.line(), "OK ROUTE 5 ALL");
    EXPECT_TRUE(emulatorGot("30 35 54 4F 41 4C 4C"));
    EXPECT_EQ(logLinesWith("cannot be opened"), 0u) << gatewayLog();  // the loss was the one line
}

TEST_F(GatewayServiceTest, JournalPrioritiesWhenTheJournalReadsItsOutput) {
    writeIni("[Port]\r\nPort=COM9\r\n[Control]\r\nListen=0.0.0.0:1\r\n");
    // Standard output is the file the test made: JOURNAL_STREAM names it.
    folder.writeFile("gateway.log", "");
    struct stat st {};
    ASSERT_EQ(stat(folder.file("gateway.log").c_str(), &st), 0);
    startGateway({"JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)});
    ASSERT_EQ(notify.nextState(), "READY=1");
    EXPECT_TRUE(Eventually([&] { return logLinesWith("is open") == 1; }, 3000));
    EXPECT_EQ(logLinesWith("<4>"), 1u) << gatewayLog();  // the control server not started
    EXPECT_EQ(logLinesWith("<6>"), 1u) << gatewayLog();  // the port open
}

TEST_F(GatewayServiceTest, CheckSaysWhatItWouldDoAndFailsOnAnyProblem) {
    auto check = [&](const std::string& output) {
        ChildProcess run({LCDWALL_GATEWAY_PROGRAM, "--check", "--config", folder.file("config"), "--state",
                          folder.file("state")},
                         folder.file(output));
        return run.waitExit(5000);
    };
    EXPECT_EQ(check("good.txt"), 0);
    const std::string good = FileText(folder.file("good.txt"));
    EXPECT_NE(good.find("port: COM9 = /dev/pts/"), std::string::npos) << good;
    EXPECT_NE(good.find("[Control] listens on 127.0.0.1:" + std::to_string(controlPort)), std::string::npos);
    writeIni("[Port]\r\nPort=COM0\r\n[Videohub]\r\nListen=10.0.0.1\r\n");
    EXPECT_EQ(check("bad.txt"), 1);
    const std::string bad = FileText(folder.file("bad.txt"));
    EXPECT_NE(bad.find("problem: [Port] Port=COM0 names no COM port"), std::string::npos) << bad;
    EXPECT_NE(bad.find("problem: [Videohub] 10.0.0.1:9990 is not a loopback address"), std::string::npos)
        << bad;
    ChildProcess unknown({LCDWALL_GATEWAY_PROGRAM, "--frobnicate"}, folder.file("unknown.txt"));
    EXPECT_EQ(unknown.waitExit(5000), 2);
}

// The web page's API and its live connection through the gateway: a route
// of the page reaches the device byte for byte with its log line, and a
// route of another client, the line's loss and new log lines reach the page.
TEST_F(GatewayServiceTest, TheWebPagesRouteReachesTheDeviceAndOtherClientsRoutesReachThePage) {
    const uint16_t webPort = FreeLoopbackPort();
    writeIni("[Port]\r\nPort=COM9\r\n[Control]\r\nListen=" + std::to_string(controlPort) +
             "\r\n[Web]\r\nListen=" + std::to_string(webPort) + "\r\n");
    startGateway();
    ASSERT_EQ(notify.nextState(), "READY=1");
    ASSERT_TRUE(Eventually([&] { return logLinesWith("Web page listening on 127.0.0.1:") == 1; }, 3000))
        << gatewayLog();
    WebClient page(webPort, nullptr);
    WebEvents events(webPort, "http://" + page.host());
    ASSERT_TRUE(events.ok());
    // The line open, and the log from the start, the listener's own line too.
    const std::string first = events.next();
    EXPECT_NE(first.find("\"open\":true"), std::string::npos);
    EXPECT_NE(first.find("Web page listening on"), std::string::npos) << first;

    const WebReply routed = page.change("POST", "/api/v1/route", R"({"input":3,"output":12})");
    EXPECT_EQ(routed.status, 200) << routed.body;
    EXPECT_TRUE(emulatorGot("33 56 31 32 2E"));
    EXPECT_EQ(logLinesWith("Client web 127.0.0.1:"), 1u) << gatewayLog();

    ControlClient control(controlPort);
    control.send("ROUTE 7 12\n");
    EXPECT_EQ(control.line(), "OK ROUTE 7 12");
    bool seen = false;
    for (std::string message = events.next(); !message.empty() && !seen; message = events.next())
        seen = nlohmann::json::parse(message, nullptr, false)
                   .value("/state/outputs/11/input"_json_pointer, nlohmann::json()) == 7;
    EXPECT_TRUE(seen);

    unplugEmulator();
    bool lost = false;
    for (std::string message = events.next(); !message.empty() && !lost; message = events.next())
        lost = message.find("\"open\":false") != std::string::npos;
    EXPECT_TRUE(lost);
}

// The schedule as the service runs it, under a clock the test sets with
// libfaketime: Berlin just before its clock goes from 02:00 to 03:00, so an
// entry at 02:30 runs at 03:00, once.
TEST_F(GatewayServiceTest, AScheduledRouteReachesTheEmulatorAtTheFirstMinuteAfterTheSpringForward) {
#ifndef LCDWALL_FAKETIME_LIBRARY
    GTEST_SKIP() << "no libfaketime";
#else
    folder.writeFile("config/schedule.ini",
                     "[Spring]\nDays=daily\nTime=02:30\nAction=ROUTE 3 12\n"
                     "[Broken]\nDays=daily\nTime=8 o'clock\nAction=RECALL 1\n");
    // A sanitized gateway lets the clock's library come first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    startGateway(
        {"TZ=Europe/Berlin", std::string("LD_PRELOAD=") + LCDWALL_FAKETIME_LIBRARY,
         "FAKETIME=@2027-03-28 01:59:57", "FAKETIME_DONT_FAKE_MONOTONIC=1",
         "ASAN_OPTIONS=" + std::string(asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"});
    ASSERT_EQ(notify.nextState(), "READY=1");
    EXPECT_EQ(logLinesWith("Schedule entry 'Broken' left out: Time=8 o'clock is no time of day"), 1u)
        << gatewayLog();
    ControlClient control(controlPort);
    control.send("SCHEDULE\n");
    EXPECT_EQ(control.line(), "ENTRY 2027-03-28T03:00:00 daily 02:30 Spring = ROUTE 3 12");
    EXPECT_EQ(control.line(), "OK SCHEDULE");
    // Three seconds on the clock, and the line's first look.
    EXPECT_TRUE(Eventually([&] { return emulatorLog().find("33 56 31 32 2E") != std::string::npos; }, 10000))
        << gatewayLog();
    EXPECT_EQ(logLinesWith("Schedule 'Spring': ROUTE 3 12"), 1u) << gatewayLog();
    // At 03:00 by the clock the gateway logs with.
    EXPECT_EQ(logLinesWith("2027-03-28 03:00:00 Schedule 'Spring': ROUTE 3 12") +
                  logLinesWith("2027-03-28 03:00:01 Schedule 'Spring': ROUTE 3 12"),
              1u)
        << gatewayLog();
    EXPECT_TRUE(Eventually([&] { return logLinesWith("Schedule 'Spring': sent") == 1; }, 2000));
    control.send("SCHEDULE\n");
    EXPECT_EQ(control.line(), "ENTRY 2027-03-29T02:30:00 daily 02:30 Spring = ROUTE 3 12");
#endif
}

}  // namespace
