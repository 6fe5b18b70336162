// The gateway on its own, with no face: a host of the test's that records
// what the gateway tells it and runs its posted work on the test's thread,
// a pseudo-terminal for the line, and a temporary folder for its files.

#include "gateway/Gateway.h"
#include "gateway/GatewayCheck.h"
#include "support/ChildProcess.h"
#include "support/ControlClient.h"
#include "support/PostedWork.h"
#include "support/Pty.h"
#include "support/TempDir.h"
#include "support/TestZone.h"
#include "support/VideohubClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class RecordingHost : public GatewayHost {
public:
    void Post(std::function<void()> work) override { posted.post(std::move(work)); }
    void LineLogged(const std::string& line, LogLevel level) override {
        lines.push_back(line.substr(20));  // without "yyyy-mm-dd hh:nn:ss "
        levels.push_back(level);
    }
    void PortChanged() override { ++portChanges; }
    void NamesChanged() override { ++namesChanges; }
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }

    PostedWork posted;
    std::vector<std::string> lines;
    std::vector<LogLevel> levels;
    std::vector<int> pauses;
    int portChanges = 0;
    int namesChanges = 0;
};

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.makeDirs("ports");
        folder.makeDirs("dev");
        folder.makeDirs("sys");
    }
    GatewayPaths paths() const {
        return {folder.path(), folder.path(),
                PortListRoots{folder.file("ports"), folder.file("dev"), folder.file("sys"), "", {}}, ""};
    }
    Gateway& start(Gateway::Options options = Gateway::Options()) {
        gateway = std::make_unique<Gateway>(host, paths(), options);
        gateway->SetLanguage(1);
        gateway->Start();
        gateway->ScanPorts();
        return *gateway;
    }
    // Runs the gateway's posted work until `done`, as its thread would.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            host.posted.run();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    size_t linesWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : host.lines) n += line.find(text) != std::string::npos;
        return n;
    }
    std::string fileText(const std::string& name) const { return FileText(folder.file(name)); }

    TempDir folder;
    RecordingHost host;
    std::unique_ptr<Gateway> gateway;
};

TEST_F(GatewayTest, EachMatrixCommandGoesOutWithItsPauseAndEchoAndIsRecorded) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com5");
    Gateway& g = start();
    ASSERT_TRUE(g.OpenPort(5));
    EXPECT_EQ(pty.lineSettings(), "9600 8N1");
    struct Case {
        MatrixCommand command;
        std::string bytes, echo;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {MatrixCommand::Route(3, 12), "3V12.", "CMD: 33 56 31 32 2E ", {}},
        {MatrixCommand::RouteToAll(5), "05TOALL", "CMD: 30 35 54 4F 41 4C 4C ", {}},
        {MatrixCommand::Save(2), "SAVE2", "CMD: 53 41 56 45 32 ", {100}},
        {MatrixCommand::Route(7, 1), "7V1.", "CMD: 37 56 31 2E ", {}},
        {MatrixCommand::Recall(2), "CALL2", "CMD: 43 41 4C 4C 32 ", {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandText(c.command));
        host.lines.clear();
        host.pauses.clear();
        EXPECT_EQ(g.Run("127.0.0.1:50000", c.command), CommandOutcome::Sent);
        const std::vector<uint8_t> sent = pty.read(c.bytes.size());
        EXPECT_EQ(std::string(sent.begin(), sent.end()), c.bytes);
        EXPECT_EQ(host.lines,
                  (std::vector<std::string>{"Client 127.0.0.1:50000: " + CommandText(c.command), c.echo}));
        EXPECT_EQ(host.pauses, c.pauses);
    }
    // Scene 2 was saved with every output on input 5: the recall brings it
    // back, and the record's file says so.
    RoutingRecord expected;
    expected.outputs.fill(5);
    expected.scenes['2'] = expected.outputs;
    EXPECT_EQ(g.Record(), expected);
    EXPECT_EQ(ParseRoutingFile(fileText("routing.txt")), expected);

    // The window's own bytes are recorded as the decoder reads them.
    const Bytes route = RouteCommand(9, 4);
    EXPECT_EQ(g.SendCommand(route.data(), static_cast<int>(route.size())), CommandOutcome::Sent);
    EXPECT_EQ(g.Record().outputs[3], 9);
}

TEST_F(GatewayTest, AClosedOrLostPortIsNotConnectedAndALostOneIsSaidToTheHost) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com5");
    Gateway& g = start();
    EXPECT_EQ(g.Run("c", MatrixCommand::Route(1, 2)), CommandOutcome::NotConnected);
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"Client c: ROUTE 1 2", "端口没连上！", "CMD: 31 56 32 2E "}));
    EXPECT_EQ(host.levels[1], LogLevel::Warning);
    EXPECT_EQ(g.Record().outputs[1], 0);  // nothing went out: nothing recorded

    ASSERT_TRUE(g.OpenPort(5));
    EXPECT_EQ(host.portChanges, 0);  // the face's own open: it refreshes itself
    pty.closeMaster();
    // The line's watch finds it within a few looks, or the next command does.
    pumpUntil([&] { return !g.PortOpen(); }, 3000);
    if (g.PortOpen()) {
        EXPECT_EQ(g.Run("c", MatrixCommand::Route(1, 2)), CommandOutcome::NotConnected);
    }
    EXPECT_FALSE(g.PortOpen());
    EXPECT_EQ(host.portChanges, 1);
}

TEST_F(GatewayTest, NamesAreKeptInTheirFileAndAFileThatCannotBeWrittenChangesNothing) {
    Gateway& g = start();
    EXPECT_TRUE(g.NameChannels("c", true, {{2, "Camera 3"}}));
    EXPECT_TRUE(g.NameChannels("c", false, {{11, "大厅左"}}));
    EXPECT_EQ(g.Labels().inputs[2], "Camera 3");
    EXPECT_EQ(host.namesChanges, 2);
    EXPECT_EQ(ParseLabelsFile(fileText("labels.ini")), g.Labels());
    EXPECT_EQ(linesWith("Client c: INPUT 3 NAME Camera 3"), 1u);

    // A folder where the file should be: refused, the names stay.
    ::unlink(folder.file("labels.ini").c_str());
    folder.makeDirs("labels.ini");
    EXPECT_FALSE(g.NameChannels("c", true, {{2, ""}}));
    EXPECT_EQ(g.Labels().inputs[2], "Camera 3");
    EXPECT_EQ(linesWith("cannot be written"), 1u);
}

TEST_F(GatewayTest, TheLogKeepsTheNewestLinesForThoseWhoAttachLater) {
    Gateway& g = start();
    host.lines.clear();
    for (int k = 0; k < 1005; ++k) g.Log("line " + std::to_string(k));
    const std::vector<std::string> recent = g.RecentLines();
    ASSERT_EQ(recent.size(), Gateway::kRecentLines);
    EXPECT_EQ(recent.front().substr(20), "line 5");
    EXPECT_EQ(recent.back().substr(20), "line 1004");
    EXPECT_EQ(host.lines.size(), 1005u);  // the face got every line once
}

TEST(GatewayRetry, TheWaitDoublesFromTheFirstToTheLongest) {
    struct Case {
        int previous, expected;
    };
    const Case cases[] = {{0, 2000},     {2000, 4000},   {4000, 8000},
                          {8000, 16000}, {16000, 30000}, {30000, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous);
        EXPECT_EQ(NextRetryMs(c.previous, 2000, 30000), c.expected);
    }
}

TEST_F(GatewayTest, AKeptPortIsTriedUntilItIsThereAndOpenedAgainWhenItGoes) {
    folder.writeFile("lcdwall.ini", "[Port]\r\nPort=com5\r\n");
    Gateway::Options options;
    options.watchMs = 10;
    options.retryFirstMs = 40;
    options.retryLongestMs = 160;
    Gateway& g = start(options);
    ASSERT_TRUE(g.KeepPortOpen());
    EXPECT_FALSE(g.PortOpen());
    EXPECT_EQ(linesWith("COM5 cannot be opened, no such device; it is tried again"), 1u);
    // Tries at 0, 40, 120, 280, 440, … ms: in 600 ms some five, never one a look.
    const auto begin = std::chrono::steady_clock::now();
    pumpUntil([&] { return std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(600); },
              2000);
    EXPECT_GE(g.KeptPortTries(), 3);
    EXPECT_LE(g.KeptPortTries(), 7);
    EXPECT_EQ(linesWith("cannot be opened"), 1u);  // one line for the change, none a try

    // The device comes: opened at the next try, a command goes out.
    auto pty = std::make_unique<Pty>();
    folder.symlink(pty->slavePath(), "ports/com5");
    ASSERT_TRUE(pumpUntil([&] { return g.PortOpen(); }, 3000));
    EXPECT_EQ(linesWith("is open"), 1u);
    EXPECT_EQ(g.Run("c", MatrixCommand::Route(3, 12)), CommandOutcome::Sent);
    EXPECT_EQ(pty->read(5), (std::vector<uint8_t>{'3', 'V', '1', '2', '.'}));

    // It goes, and comes back as another device behind the same name.
    pty->closeMaster();
    ASSERT_TRUE(pumpUntil([&] { return !g.PortOpen(); }, 3000));
    EXPECT_EQ(linesWith("was lost"), 1u);
    pty = std::make_unique<Pty>();
    ::unlink(folder.file("ports/com5").c_str());
    folder.symlink(pty->slavePath(), "ports/com5");
    ASSERT_TRUE(pumpUntil([&] { return g.PortOpen(); }, 3000));
    EXPECT_EQ(linesWith("is open"), 2u);
    EXPECT_EQ(linesWith("cannot be opened"), 1u);
    EXPECT_EQ(g.Run("c", MatrixCommand::Route(4, 1)), CommandOutcome::Sent);
    EXPECT_EQ(pty->read(4), (std::vector<uint8_t>{'4', 'V', '1', '.'}));
}

TEST_F(GatewayTest, AReloadKeepsAnUnchangedListenersClientsAndRefusesABrokenFile) {
    const uint16_t port = FreeLoopbackPort();
    const std::string ini = "[Control]\r\nListen=" + std::to_string(port) + "\r\n";
    folder.writeFile("lcdwall.ini", ini);
    Gateway& g = start();
    ASSERT_NE(g.ListenerOf("Control"), nullptr);
    EXPECT_TRUE(g.AllListening());
    ControlClient client(port, [&] { host.posted.run(); });
    ASSERT_TRUE(client.connected());
    client.send("PING\n");
    EXPECT_EQ(client.line(), "PONG");

    // New names, the same listener: the client stays and sees them.
    folder.writeFile("labels.ini", "[Inputs]\r\n3=Camera 3\r\n");
    EXPECT_TRUE(g.Reload());
    client.send("NAMES\n");
    EXPECT_EQ(client.line(), "NAME IN 3 Camera 3");
    EXPECT_EQ(client.line(), "OK NAMES");

    // A broken file: one line, the settings before kept.
    host.lines.clear();
    folder.writeFile("lcdwall.ini", "[Control]\r\nListen=here\r\n");
    EXPECT_FALSE(g.Reload());
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_NE(host.lines[0].find("not taken, the settings before are kept: [Control] Listen=here"),
              std::string::npos);
    client.send("PING\n");
    EXPECT_EQ(client.line(), "PONG");

    // Another port: the listener starts again there, its clients are gone.
    const uint16_t other = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Control]\r\nListen=" + std::to_string(other) + "\r\n");
    EXPECT_TRUE(g.Reload());
    EXPECT_TRUE(client.closed());
    ASSERT_NE(g.ListenerOf("Control"), nullptr);
    EXPECT_EQ(g.ListenerOf("Control")->Port(), other);
}

// Two machines as the router sees them: 127.0.0.1 and 127.0.0.2.
const std::vector<uint8_t> kOtherMachine = {127, 0, 0, 2};

TEST_F(GatewayTest, ALockIsItsAddresssUntilReleasedOrForcedAndOutlivesARestart) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com5");
    const uint16_t hubPort = FreeLoopbackPort(), controlPort = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Videohub]\r\nListen=127.0.0.1:" + std::to_string(hubPort) +
                                        "\r\n[Control]\r\nListen=" + std::to_string(controlPort) + "\r\n");
    start();
    ASSERT_TRUE(gateway->OpenPort(5));
    auto pump = [this] { host.posted.run(); };
    {
        VideohubClient mine(hubPort, pump);
        ASSERT_TRUE(mine.readDump());
        EXPECT_EQ(mine.request({"VIDEO OUTPUT LOCKS:", "4 O"}), "ACK");
        EXPECT_EQ(mine.next(), (std::vector<std::string>{"VIDEO OUTPUT LOCKS:", "4 O"}));
    }
    // Closed and connected again from the same machine: still its own.
    VideohubClient again(hubPort, pump);
    ASSERT_TRUE(again.readDump());
    EXPECT_EQ(again.locks[4], 'O');
    VideohubClient other(hubPort, pump, kOtherMachine);
    ASSERT_TRUE(other.readDump());
    EXPECT_EQ(other.locks[4], 'L');
    // The other machine neither routes it, nor takes or releases it; the
    // control server's clients are held to it too.
    EXPECT_EQ(other.request({"VIDEO OUTPUT ROUTING:", "4 1"}), "NAK");
    EXPECT_EQ(other.request({"VIDEO OUTPUT LOCKS:", "4 U"}), "NAK");
    ControlClient control(controlPort, pump, {127, 0, 0, 1}, kOtherMachine);
    control.send("ROUTE 2 5\nROUTE 2 ALL\nRECALL 1\nSAVE 1\nROUTE 2 6\n");
    EXPECT_EQ(control.line(), "ERR 23 output locked");
    EXPECT_EQ(control.line(), "ERR 23 output locked");
    EXPECT_EQ(control.line(), "ERR 23 output locked");
    EXPECT_EQ(control.line(), "OK SAVE 1");
    EXPECT_EQ(control.line(), "OK ROUTE 2 6");
    EXPECT_EQ(pty.read(9), (std::vector<uint8_t>{'S', 'A', 'V', 'E', '1', '2', 'V', '6', '.'}));
    // Its own machine routes it.
    EXPECT_EQ(again.request({"VIDEO OUTPUT ROUTING:", "4 1"}), "ACK");
    EXPECT_EQ(pty.read(4), (std::vector<uint8_t>{'2', 'V', '5', '.'}));
    EXPECT_EQ(linesWith("LOCK OUTPUT 5"), 1u);
    EXPECT_GE(linesWith("Output 5 is locked by 127.0.0.1: the command is not sent"), 3u);
    EXPECT_TRUE(pumpUntil([&] { return linesWith("another address holds the lock") == 1; }));

    // Kept across a restart.
    gateway.reset();
    const std::string kept = fileText("router.ini");
    EXPECT_NE(kept.find("[Locks]\r\n5=127.0.0.1\r\n"), std::string::npos) << kept;
    start();
    EXPECT_EQ(gateway->Locks()[4], "127.0.0.1");
    VideohubClient later(hubPort, pump, kOtherMachine);
    ASSERT_TRUE(later.readDump());
    EXPECT_EQ(later.locks[4], 'L');
    // Forced open by anyone.
    EXPECT_EQ(later.request({"VIDEO OUTPUT LOCKS:", "4 F"}), "ACK");
    EXPECT_EQ(later.next(), (std::vector<std::string>{"VIDEO OUTPUT LOCKS:", "4 U"}));
    EXPECT_EQ(gateway->Locks()[4], "");
    EXPECT_EQ(linesWith("FORCE UNLOCK OUTPUT 5"), 1u);
}

TEST_F(GatewayTest, PipelinedBlocksAgainstAnothersForcesLeaveEveryClientsPictureTheRouters) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com5");
    const uint16_t hubPort = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Videohub]\r\nListen=127.0.0.1:" + std::to_string(hubPort) + "\r\n");
    start();
    ASSERT_TRUE(gateway->OpenPort(5));
    std::atomic<bool> draining{true};
    std::thread device([&] {  // the far end takes what it is sent
        while (draining) pty.drain(20);
    });
    // The gateway's thread runs beside the clients, as the window's would.
    std::atomic<bool> running{true};
    std::thread core([&] {
        while (running) {
            host.posted.run();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    VideohubClient a(hubPort), b(hubPort, {}, kOtherMachine), watcher(hubPort, {}, kOtherMachine);
    ASSERT_TRUE(a.readDump());
    ASSERT_TRUE(b.readDump());
    ASSERT_TRUE(watcher.readDump());
    // Each sends its blocks without waiting for their answers: A takes and
    // releases locks and routes, B forces them open and routes the same
    // outputs.
    std::string fromA, fromB;
    for (int round = 0; round < 60; ++round) {
        const std::string output = std::to_string(round % 4);
        fromA += "VIDEO OUTPUT LOCKS:\n" + output + " O\n\nVIDEO OUTPUT ROUTING:\n" + output + " " +
                 std::to_string(round % 7) + "\n\n";
        if (round % 3 == 0) fromA += "VIDEO OUTPUT LOCKS:\n" + output + " U\n\n";
        fromB += "VIDEO OUTPUT LOCKS:\n" + output + " F\n\nVIDEO OUTPUT ROUTING:\n" + output + " " +
                 std::to_string(round % 5 + 10) + "\n\n";
    }
    std::thread sendA([&] { a.sendRaw(fromA); });
    std::thread sendB([&] { b.sendRaw(fromB); });
    sendA.join();
    sendB.join();
    // Everything read, folded in the order it came.
    for (VideohubClient* c : {&a, &b, &watcher}) {
        while (!c->next(500).empty()) {
        }
    }
    running = false;
    core.join();
    draining = false;
    device.join();
    const LockOwners& owners = gateway->Locks();
    const RoutingRecord::Routing& outputs = gateway->Record().outputs;
    for (const auto& [c, ip] : {std::pair<VideohubClient*, std::string>{&a, "127.0.0.1"},
                                {&b, "127.0.0.2"},
                                {&watcher, "127.0.0.2"}}) {
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("output " + std::to_string(k) + " as " + ip + " sees it");
            const char lock = owners[k].empty() ? 'U' : owners[k] == ip ? 'O' : 'L';
            EXPECT_EQ(c->locks[k], lock);
            EXPECT_EQ(c->routing[k], outputs[k] == 0 ? 0 : outputs[k] - 1);
        }
    }
}

TEST_F(GatewayTest, TheRoutersFriendlyNameIsSetShownAndKept) {
    const uint16_t hubPort = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Videohub]\r\nListen=127.0.0.1:" + std::to_string(hubPort) + "\r\n");
    start();
    auto pump = [this] { host.posted.run(); };
    VideohubClient setter(hubPort, pump), watcher(hubPort, pump);
    ASSERT_TRUE(setter.readDump());
    ASSERT_TRUE(watcher.readDump());
    EXPECT_EQ(watcher.device["Friendly name"], "LCD Wall Control");
    EXPECT_EQ(setter.request({"VIDEOHUB DEVICE:", "Friendly name: 大厅 Wall A"}), "ACK");
    EXPECT_FALSE(watcher.next().empty());
    EXPECT_EQ(watcher.device["Friendly name"], "大厅 Wall A");
    EXPECT_EQ(setter.request({"VIDEOHUB DEVICE:", "Friendly name: " + std::string(65, 'x')}), "NAK");
    EXPECT_EQ(linesWith("DEVICE NAME 大厅 Wall A"), 1u);
    gateway.reset();
    start();
    VideohubClient later(hubPort, pump);
    ASSERT_TRUE(later.readDump());
    EXPECT_EQ(later.device["Friendly name"], "大厅 Wall A");
}

TEST_F(GatewayTest, TheCheckSaysWhatItWouldDoAndEveryProblem) {
    folder.writeFile("lcdwall.ini", "[Port]\r\nPort=COM5\r\n[Control]\r\nListen=4001\r\n");
    GatewayCheck good = CheckGateway(paths(), 1);
    EXPECT_TRUE(good.problems.empty());
    EXPECT_NE(std::find(good.plan.begin(), good.plan.end(), "[Control] listens on 127.0.0.1:4001"),
              good.plan.end());
    EXPECT_NE(
        std::find(good.plan.begin(), good.plan.end(),
                  "port: COM5 (not present now: tried until it is), kept open and opened again when lost"),
        good.plan.end());

    folder.writeFile(
        "lcdwall.ini",
        "[Port]\r\nPort=COM300\r\n[Control]\r\nListen=0.0.0.0:4001\r\n[Videohub]\r\nListen=x:y\r\n");
    folder.writeFile("ports.ini", "[Network]\r\nCOM20=ssh://rack:22\r\n");
    folder.writeFile("labels.ini", "[Inputs]\r\n40=Camera\r\n");
    folder.writeFile("routing.txt", "outputs=nonsense\n");
    folder.writeFile("router.ini", "[Locks]\r\n40=127.0.0.1\r\n");
    folder.writeFile("schedule.ini", "[Doors]\r\nDays=Mox\r\nTime=08:00\r\nAction=RECALL 1\r\n");
    const GatewayCheck bad = CheckGateway(paths(), 1);
    std::string said;
    for (const std::string& p : bad.problems) said += p + "\n";
    // The port, both listeners, ports.ini, labels.ini, routing.txt, router.ini, schedule.ini.
    EXPECT_EQ(bad.problems.size(), 8u) << said;
    EXPECT_NE(said.find("Schedule entry 'Doors' left out: Days=Mox names no days"), std::string::npos)
        << said;
    EXPECT_NE(said.find("[Port] Port=COM300 names no COM port"), std::string::npos) << said;
    EXPECT_NE(said.find("[Control] 0.0.0.0:4001 is not a loopback address"), std::string::npos) << said;
}

}  // namespace

// The schedule in the gateway: a clock of the test's in Berlin's zone, the
// looks made by the test (the gateway's timer makes them every second).
class GatewayScheduleTest : public GatewayTest {
protected:
    static constexpr const char* kFile =
        "[Salvo Morning]\r\nRoutes=3>1 3>2 7>12\r\n"
        "[Doors]\r\nDays=daily\r\nTime=08:00\r\nAction=SALVO Morning\r\nCatchUp=15\r\n"
        "[Night]\r\nDays=Mon-Fri\r\nTime=22:30\r\nAction=RECALL 2\r\n"
        "[Typo]\r\nDays=Mox\r\nTime=08:00\r\nAction=RECALL 1\r\n";

    void SetUp() override {
        GatewayTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com5");
    }
    // The local time in Berlin as the instant.
    static int64_t At(const std::string& local) {
        return FirstInstantAt(SystemTimeZone(), *ParseDate(local.substr(0, 10)),
                              *ParseTimeOfDay(local.substr(11)));
    }
    Gateway& startAt(const std::string& local) {
        now = At(local);
        Gateway::Options options;
        options.clock = [this] { return now.load(); };
        options.scheduleLookMs = 3600 * 1000;  // the test looks itself
        Gateway& g = start(options);
        g.OpenPort(5);
        host.posted.run();  // the first look, after the port opened
        return g;
    }
    void lookAt(const std::string& local) {
        now = At(local);
        gateway->LookAtSchedule();
    }
    std::string sent(size_t count) {
        const std::vector<uint8_t> bytes = pty.read(count);
        return std::string(bytes.begin(), bytes.end());
    }
    const ScheduleEntryView& shown(const std::string& name) {
        view = gateway->CurrentSchedule();
        for (const ScheduleEntryView& entry : view.entries) {
            if (entry.entry.name == name) return entry;
        }
        static const ScheduleEntryView none;
        return none;
    }

    TestZone zone{"Europe/Berlin"};
    Pty pty;
    std::atomic<int64_t> now{0};
    ScheduleView view;
};

TEST_F(GatewayScheduleTest, AnEntryRunsThroughTheCommandPathWithItsLogLinesAndControlClientsSeeIt) {
    folder.writeFile("schedule.ini", kFile);
    const uint16_t controlPort = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Control]\r\nListen=" + std::to_string(controlPort) + "\r\n");
    startAt("2027-01-04 07:59:58");
    EXPECT_EQ(linesWith("Schedule entry 'Typo' left out: Days=Mox names no days"), 1u);
    EXPECT_EQ(linesWith("Schedule: 2 entries, 1 salvos"), 1u);
    lookAt("2027-01-04 07:59:59");
    host.lines.clear();
    lookAt("2027-01-04 08:00:00");
    EXPECT_EQ(sent(13), "3V1.3V2.7V12.");
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"Schedule 'Doors': SALVO Morning", "Schedule 'Doors': ROUTE 3 1",
                                        "CMD: 33 56 31 2E ", "Schedule 'Doors': ROUTE 3 2",
                                        "CMD: 33 56 32 2E ", "Schedule 'Doors': ROUTE 7 12",
                                        "CMD: 37 56 31 32 2E ", "Schedule 'Doors': sent"}));
    EXPECT_EQ(gateway->Record().outputs[11], 7);
    // Once a day.
    lookAt("2027-01-04 08:00:05");
    EXPECT_EQ(linesWith("SALVO Morning"), 1u);
    EXPECT_EQ(shown("Doors").next, "2027-01-05 08:00:00");
    EXPECT_EQ(shown("Doors").lastOutcome, RunOutcome::Sent);
    EXPECT_EQ(shown("Doors").last, "2027-01-04 08:00:00");

    auto pump = [this] { host.posted.run(); };
    ControlClient control(controlPort, pump);
    control.send("SCHEDULE\nSALVO morning\nSALVO Evening\n");
    EXPECT_EQ(control.line(), "ENTRY 2027-01-05T08:00:00 daily 08:00 Doors = SALVO Morning");
    EXPECT_EQ(control.line(), "ENTRY 2027-01-04T22:30:00 Mon-Fri 22:30 Night = RECALL 2");
    EXPECT_EQ(control.line(), "OK SCHEDULE");
    EXPECT_EQ(control.line(), "OK SALVO morning");
    EXPECT_EQ(sent(13), "3V1.3V2.7V12.");
    EXPECT_EQ(control.line(), "ERR 15 unknown salvo");
    EXPECT_EQ(linesWith("SALVO Evening refused, there is no such salvo"), 1u);
}

TEST_F(GatewayScheduleTest, ASalvoWithOneLockedOutputSendsNothing) {
    folder.writeFile("schedule.ini", kFile);
    const uint16_t hubPort = FreeLoopbackPort(), controlPort = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Videohub]\r\nListen=127.0.0.1:" + std::to_string(hubPort) +
                                        "\r\n[Control]\r\nListen=" + std::to_string(controlPort) + "\r\n");
    startAt("2027-01-04 07:59:00");
    auto pump = [this] { host.posted.run(); };
    VideohubClient hub(hubPort, pump, kOtherMachine);
    ASSERT_TRUE(hub.readDump());
    EXPECT_EQ(hub.request({"VIDEO OUTPUT LOCKS:", "1 O"}), "ACK");  // output 2
    lookAt("2027-01-04 08:00:01");
    EXPECT_EQ(linesWith("Output 2 is locked by 127.0.0.2: the command is not sent"), 1u);
    EXPECT_EQ(linesWith("Schedule 'Doors': refused by a lock, nothing sent"), 1u);
    EXPECT_EQ(shown("Doors").lastOutcome, RunOutcome::Locked);
    // Another address's salvo is refused whole too; the lock's own address
    // takes it.
    ControlClient control(controlPort, pump);
    control.send("SALVO Morning\n");
    EXPECT_EQ(control.line(), "ERR 23 output locked");
    ControlClient holder(controlPort, pump, {127, 0, 0, 1}, kOtherMachine);
    holder.send("SALVO Morning\n");
    EXPECT_EQ(holder.line(), "OK SALVO Morning");
    EXPECT_EQ(sent(13), "3V1.3V2.7V12.");
}

TEST_F(GatewayScheduleTest, WhatCameDueWhileStoppedIsRunWithinCatchUpOrLoggedAsMissed) {
    folder.writeFile("schedule.ini", kFile);
    startAt("2027-01-04 07:00:00");
    lookAt("2027-01-04 07:00:01");
    gateway.reset();
    // Started again at 08:10 on Tuesday: Monday's 22:30 was missed, and
    // Doors (CatchUp=15) runs late; nothing before the stop counts.
    host.lines.clear();
    startAt("2027-01-05 08:10:00");
    EXPECT_EQ(
        linesWith("Schedule 'Night': the run of 2027-01-04 22:30:00 was missed while the gateway was not "
                  "running"),
        1u);
    EXPECT_EQ(linesWith("Schedule 'Doors': 1 runs before it were missed too"), 1u);
    EXPECT_EQ(linesWith("Schedule 'Doors': the run of 2027-01-05 08:00:00 is late but within its CatchUp"),
              1u);
    EXPECT_EQ(sent(13), "3V1.3V2.7V12.");
    EXPECT_EQ(shown("Night").lastOutcome, RunOutcome::Missed);
    // A restart finds them done, even with the clock put back an hour.
    gateway.reset();
    host.lines.clear();
    startAt("2027-01-05 07:10:00");
    lookAt("2027-01-05 08:00:00");
    EXPECT_EQ(linesWith("Schedule '"), 0u);
}

TEST_F(GatewayScheduleTest, AReloadOrAnEditorTakesTheNewScheduleAndNothingOfTheFileIsLost) {
    folder.writeFile("schedule.ini",
                     "[Salvo Morning]\r\nRoutes=3>1\r\n[Doors]\r\nDays=daily\r\nTime=08:00\r\n"
                     "Action=SALVO Morning\r\n");
    startAt("2027-01-04 07:00:00");
    ScheduleEntryText night{"Night", "Sat,Sun", "22:30", "RECALL 2", "", "the loop", "yes"};
    ScheduleEntryText doors = EntryText(gateway->TheSchedule().entries[0]);
    const std::string read = gateway->CurrentSchedule().revision;
    ASSERT_EQ(gateway->ChangeSchedule("web admin 127.0.0.1:5000", {doors, night}, read).result,
              ScheduleChange::Result::Done);
    // A second editor who read the schedule before would undo the first's
    // change: refused.
    EXPECT_NE(gateway->CurrentSchedule().revision, read);
    EXPECT_EQ(gateway->ChangeSchedule("web admin 127.0.0.2:5000", {doors}, read).result,
              ScheduleChange::Result::FileChanged);
    EXPECT_EQ(linesWith("Client web admin 127.0.0.1:5000: the schedule changed, 2 entries now"), 1u);
    const std::string written = fileText("schedule.ini");
    EXPECT_NE(written.find("[Night]\r\nDays=Sat,Sun\r\nTime=22:30\r\nAction=RECALL 2\r\nComment=the loop\r\n"
                           "Paused=yes\r\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(ParseScheduleFile(written).schedule, gateway->TheSchedule());
    EXPECT_EQ(shown("Night").next, "");  // paused

    // A bad entry is refused with its reason; nothing changes.
    ScheduleEntryText late = night;
    late.time = "25:00";
    const ScheduleChange refused = gateway->ChangeSchedule("web admin 127.0.0.1:5000", {doors, late}, "");
    EXPECT_EQ(refused.result, ScheduleChange::Result::Refused);
    EXPECT_EQ(refused.issue.name, "Night");
    EXPECT_EQ(refused.issue.problem, ScheduleProblem::BadTime);
    EXPECT_EQ(fileText("schedule.ini"), written);

    // Someone wrote the file since it was read: the editor may not undo it;
    // a reload takes it, its bad part left out, and from then on the file
    // is not rewritten until mended.
    folder.writeFile("schedule.ini", written + "[Broken]\r\nDays=daily\r\n");
    EXPECT_EQ(gateway->ChangeSchedule("web admin 127.0.0.1:5000", {doors}, "").result,
              ScheduleChange::Result::FileChanged);
    gateway->Reload();
    EXPECT_EQ(linesWith("Schedule entry 'Broken' left out: Time= is no time of day"), 1u);
    EXPECT_EQ(gateway->TheSchedule().entries.size(), 2u);
    EXPECT_FALSE(gateway->CurrentSchedule().editable);
    EXPECT_EQ(gateway->ChangeSchedule("web admin 127.0.0.1:5000", {doors}, "").result,
              ScheduleChange::Result::LeftOut);
    EXPECT_NE(fileText("schedule.ini").find("[Broken]"), std::string::npos);
}
