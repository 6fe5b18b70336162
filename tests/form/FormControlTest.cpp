// The control server through the form: a client's command runs as the
// window's buttons run theirs (the client's log line, SendCommand, the echo),
// the routing record follows every command sent and survives a restart, and
// lcdwall.ini decides whether anything listens.

#include "FormFixture.h"

#include "network/TcpListener.h"
#include "protocol/Decoder.h"
#include "schedule/CivilTime.h"
#include "sim/DeviceState.h"
#include "support/ControlClient.h"
#include "support/Pty.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace {

using C = Control;

const char* const kNotConnected = "端口没连上！";

// COM1 is a pseudo-terminal; lcdwall.ini enables the control server on a
// free loopback port.
class ControlFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
        port = FreeLoopbackPort();
    }
    void writeSettings(const std::string& control) {
        folder.writeFile("lcdwall.ini", "[Control]\r\n" + control);
    }
    void start(const std::string& extra = "") {
        writeSettings("Listen=127.0.0.1:" + std::to_string(port) + "\r\n" + extra);
        startForm();
    }
    void connectPort() {
        click(C::com_connect);
        ASSERT_TRUE(form->Core().Port().IsOpened());
    }
    // A client whose waits keep the form's posted work running, as the
    // window's event loop does.
    std::unique_ptr<ControlClient> client() {
        auto c = std::make_unique<ControlClient>(port, [this] { view.RunPosted(); });
        EXPECT_TRUE(c->connected());
        return c;
    }
    std::string ask(ControlClient& c, const std::string& line) {
        c.send(line + "\n");
        return c.line();
    }
    // The log lines from `first` on, without their time stamps.
    std::vector<std::string> logFrom(size_t first) const {
        std::vector<std::string> lines;
        for (size_t k = first; k < view.log.size(); ++k) lines.push_back(view.LogText(k));
        return lines;
    }
    std::string readLine(size_t count) {
        const std::vector<uint8_t> bytes = pty.read(count);
        return std::string(bytes.begin(), bytes.end());
    }

    Pty pty;
    uint16_t port = 0;
};

TEST_F(ControlFormTest, AClientsRouteGoesOutAsTheButtonsDoAndStatusSaysIt) {
    start();
    ASSERT_NE(form->Core().ListenerOf("Control"), nullptr);
    EXPECT_EQ(view.LogText(0), "Control server listening on 127.0.0.1:" + std::to_string(port));
    connectPort();
    auto c = client();
    const size_t before = view.log.size();
    EXPECT_EQ(ask(*c, "#a route 3 12"), "#a OK ROUTE 3 12");
    EXPECT_EQ(readLine(5), "3V12.");
    const std::vector<std::string> lines = logFrom(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 17), "Client 127.0.0.1:");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 12), ": ROUTE 3 12");
    EXPECT_EQ(lines[1], "CMD: 33 56 31 32 2E ");
    EXPECT_NE(ask(*c, "STATUS").find(" 12=3 "), std::string::npos);
    // A scene command pauses as the button does, before its OK.
    view.pauses.clear();
    EXPECT_EQ(ask(*c, "SAVE 4"), "OK SAVE 4");
    EXPECT_EQ(readLine(5), "SAVE4");
    ASSERT_EQ(view.pauses.size(), 1u);
    EXPECT_EQ(view.pauses[0].milliseconds, 100);
}

TEST_F(ControlFormTest, TheClientsLineIsInTheCaptionLanguage) {
    folder.writeFile("ZKP_Cfg.ini", "[Normal]\r\nLanguage_Select=0\r\n");
    start();
    auto c = client();
    const size_t before = view.log.size();
    EXPECT_EQ(ask(*c, "RECALL 2"), "ERR 20 not connected");
    const std::vector<std::string> lines = logFrom(before);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("客户端 127.0.0.1:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], kNotConnected);
    EXPECT_EQ(lines[2], "CMD: 43 41 4C 4C 32 ");
}

TEST_F(ControlFormTest, TheRecordFollowsScenesAndTheWindowAndComesBackAfterARestart) {
    start();
    connectPort();
    auto c = client();
    auto watcher = client();
    EXPECT_EQ(ask(*watcher, "WATCH ON"), "OK WATCH ON");
    EXPECT_EQ(ask(*c, "ROUTE 3 12"), "OK ROUTE 3 12");
    EXPECT_EQ(watcher->line(), "EVT ROUTE 3 12");
    EXPECT_EQ(ask(*c, "SAVE 2"), "OK SAVE 2");
    EXPECT_EQ(ask(*c, "ROUTE 5 ALL"), "OK ROUTE 5 ALL");
    EXPECT_EQ(ask(*c, "RECALL 2"), "OK RECALL 2");
    const std::string status = ask(*c, "STATUS");
    EXPECT_NE(status.find(" 12=3 "), std::string::npos) << status;
    EXPECT_NE(status.find(" 1=? "), std::string::npos) << status;
    // The window's own route: the watcher sees it, STATUS says it.
    choose(C::ComboBox2, 6);
    choose(C::ComboBox3, 0);
    click(C::Button6);
    EXPECT_EQ(watcher->line(), "EVT SAVE 2");
    EXPECT_EQ(watcher->line(), "EVT ROUTE 5 ALL");
    EXPECT_EQ(watcher->line(), "EVT RECALL 2");
    EXPECT_EQ(watcher->line(), "EVT ROUTE 7 1");
    pty.drain();

    // A restart: the record is read back from its file.
    c.reset();
    watcher.reset();
    form.reset();
    startForm();
    EXPECT_EQ(form->Core().Record().outputs[0], 7);
    EXPECT_EQ(form->Core().Record().outputs[11], 3);
    EXPECT_EQ(form->Core().Record().scenes.count('2'), 1u);
    c = client();
    EXPECT_NE(ask(*c, "STATUS").find("ROUTES 1=7 2=? "), std::string::npos);
    // A scene the panel never saw saved leaves every output unknown.
    connectPort();
    EXPECT_EQ(ask(*c, "RECALL 7"), "OK RECALL 7");
    EXPECT_EQ(ask(*c, "STATUS").find('=' + std::string("7")), std::string::npos);
    EXPECT_EQ(form->Core().Record().outputs, RoutingRecord::Routing{});
}

TEST_F(ControlFormTest, AClosedPortAnswersNotConnectedAndALostOneIsOpenedAgainWhenAsked) {
    start("Reconnect=yes\r\n");
    auto c = client();
    // Closed by nobody yet: the not-connected line, as for the window.
    EXPECT_EQ(ask(*c, "ROUTE 1 1"), "ERR 20 not connected");
    EXPECT_EQ(view.LogText(view.log.size() - 2), kNotConnected);

    connectPort();
    pty.closeMaster();  // the adapter is pulled out
    EXPECT_EQ(ask(*c, "ROUTE 1 2"), "ERR 20 not connected");
    EXPECT_EQ(view.Caption(C::com_connect), "Open");
    // Plugged in again (a new device behind the same COM number): the next
    // client command opens it and goes out.
    Pty second;
    std::filesystem::remove(folder.file("ports/com1"));
    folder.symlink(second.slavePath(), "ports/com1");
    EXPECT_EQ(ask(*c, "ROUTE 3 12"), "OK ROUTE 3 12");
    const std::vector<uint8_t> bytes = second.read(5);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "3V12.");
    EXPECT_EQ(view.Caption(C::com_connect), "Close");
    EXPECT_NE(std::find(view.log.begin(), view.log.end(), view.log.back()), view.log.end());

    // The operator's Close is never undone.
    click(C::com_connect);
    EXPECT_EQ(ask(*c, "ROUTE 3 12"), "ERR 20 not connected");
    EXPECT_FALSE(form->Core().Port().IsOpened());
}

TEST_F(ControlFormTest, WithoutReconnectALostPortStaysClosed) {
    start();
    auto c = client();
    connectPort();
    pty.closeMaster();
    EXPECT_EQ(ask(*c, "ROUTE 1 2"), "ERR 20 not connected");
    EXPECT_EQ(ask(*c, "ROUTE 1 2"), "ERR 20 not connected");
    EXPECT_FALSE(form->Core().Port().IsOpened());
}

TEST_F(ControlFormTest, AClientsCommandWaitsForAnOpenMessageBox) {
    start();
    folder.makeDirs("ZKP_Cfg.ini");  // the language choice cannot be stored: the error box
    ControlClient c(port);
    size_t logWhileBox = 0;
    int ranWhileBox = 0;
    view.whileBoxShows = [&] {
        // The box's own event loop runs the client's posted work...
        c.send("ROUTE 1 1\n");
        view.RunPostedUntil([&] { return (ranWhileBox += view.RunPosted()) > 0; }, 3000);
        logWhileBox = view.log.size();
    };
    click(C::language_select);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_GT(ranWhileBox, 0);
    // ...but the command itself ran only after the box closed.
    ASSERT_GT(view.log.size(), logWhileBox);
    EXPECT_EQ(view.LogText(logWhileBox).rfind("客户端 127.0.0.1:", 0), 0u) << view.LogText(logWhileBox);
    EXPECT_EQ(c.line(), "ERR 20 not connected");
}

TEST_F(ControlFormTest, NothingListensUnlessLcdwallIniAsksAndAllowsIt) {
    const std::string p = std::to_string(port);
    const struct {
        const char* what;
        std::string ini;      // empty: no file
        std::string logLine;  // empty: none
    } cases[] = {
        {"no lcdwall.ini", "", ""},
        {"no Listen", "[Control]\r\nReconnect=yes\r\n", ""},
        {"a LAN address without Allow", "[Control]\r\nListen=0.0.0.0:" + p + "\r\n",
         "Control server not started: 0.0.0.0:" + std::string(p) +
             " is not a loopback address, and Allow= lists no clients"},
        {"a name", "[Control]\r\nListen=wall.example:" + p + "\r\n",
         "Control server not started: Listen=wall.example:" + std::string(p) +
             " is not [HOST:]PORT with a numeric address"},
        {"a bad Allow entry", "[Control]\r\nListen=0.0.0.0:" + p + "\r\nAllow=everyone\r\n",
         "Control server not started: Allow= entry everyone is not an address or network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder.file("lcdwall.ini"));
        if (!c.ini.empty()) folder.writeFile("lcdwall.ini", c.ini);
        view.log.clear();
        startForm();
        EXPECT_EQ(form->Core().ListenerOf("Control"), nullptr);
        if (c.logLine.empty()) {
            EXPECT_TRUE(view.log.empty());
        } else {
            ASSERT_EQ(view.log.size(), 1u);
            EXPECT_EQ(view.LogText(0), c.logLine);
        }
        // Nothing answers on the port, on any address.
        ControlClient probe(port);
        EXPECT_FALSE(probe.connected());
        form.reset();
    }
    // A port another program holds: said, and the panel goes on.
    TcpListener holder;
    ASSERT_TRUE(holder.Open(LoopbackEndpoint(port)).ok());
    writeSettings("Listen=" + p + "\r\n");
    view.log.clear();
    startForm();
    EXPECT_EQ(form->Core().ListenerOf("Control"), nullptr);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_EQ(view.LogText(0).rfind(
                  "Control server not started: cannot listen on 127.0.0.1:" + p + " (system error ", 0),
              0u)
        << view.LogText(0);
}

TEST_F(ControlFormTest, ARecordFileThatIsNoRecordStartsEmptyWithALogLine) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"hostile", "outputs=1 2 3\n\x1b[2J\n"},
        {"too long", std::string(70000, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeFile("routing.txt", c.bytes);
        view.log.clear();
        startForm();
        EXPECT_EQ(form->Core().Record(), RoutingRecord{});
        ASSERT_EQ(view.log.size(), 1u);
        EXPECT_EQ(view.LogText(0).substr(0, 23), "The routing record " + folder.path().substr(0, 4));
        EXPECT_NE(view.LogText(0).find("; it starts empty"), std::string::npos);
        EXPECT_EQ(view.LogText(0).find('\x1b'), std::string::npos);
        form.reset();
    }
    // A folder in its place: said too, and the window's commands go on.
    std::filesystem::remove(folder.file("routing.txt"));
    folder.makeDirs("routing.txt");
    view.log.clear();
    startForm();
    EXPECT_EQ(view.log.size(), 1u);
    connectPort();
    click(C::Button6);
    EXPECT_EQ(view.LogText(view.log.size() - 2).rfind("The routing record", 0), 0u);  // cannot be written
    EXPECT_EQ(view.LogText(view.log.size() - 1), "CMD: 31 56 31 2E ");
}

// Eight clients at once, half sending all their commands in one go and half
// one at a time, while the window routes too: every OK'd command reaches the
// device once and in its client's order, busy ones never, and the log, the
// replies and the device agree.
TEST_F(ControlFormTest, EightClientsAndTheWindowAtOnceReconcile) {
    start();
    connectPort();
    constexpr int kClients = 8;
    constexpr int kCommands = 500;

    // The device: decodes what arrives on the line.
    std::mutex deviceMutex;
    std::map<int, std::vector<int>> outputsByInput;  // in the order they arrived
    std::atomic<bool> stopDevice{false};
    std::thread device([&] {
        Decoder decoder;
        while (!stopDevice) {
            const std::vector<uint8_t> bytes = pty.drain(20);
            std::lock_guard<std::mutex> lock(deviceMutex);
            for (const DecodedCommand& d : decoder.Feed(bytes.data(), bytes.size())) {
                if (d.kind == CommandKind::Route) outputsByInput[d.input].push_back(d.output);
            }
        }
    });

    struct Result {
        std::vector<int> okOutputs;
        int busy = 0;
        int other = 0;
    };
    std::vector<Result> results(kClients);
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k) {
        clients.emplace_back([&, k] {
            ControlClient c(port);  // the form's thread is pumped by the test
            const int input = k + 1;
            auto command = [input](int n) {
                return "#" + std::to_string(n) + " ROUTE " + std::to_string(input) + " " +
                       std::to_string(n % 32 + 1) + "\n";
            };
            auto take = [&](const std::string& reply, int n) {
                const std::string tag = "#" + std::to_string(n) + " ";
                if (reply == tag + "OK ROUTE " + std::to_string(input) + " " + std::to_string(n % 32 + 1)) {
                    results[k].okOutputs.push_back(n % 32 + 1);
                } else if (reply == tag + "ERR 22 busy") {
                    ++results[k].busy;
                } else {
                    ++results[k].other;
                }
            };
            if (k % 2 == 0) {
                std::string all;
                for (int n = 0; n < kCommands; ++n) all += command(n);
                c.send(all);
                for (int n = 0; n < kCommands; ++n) take(c.line(30000), n);
            } else {
                for (int n = 0; n < kCommands; ++n) {
                    c.send(command(n));
                    take(c.line(30000), n);
                }
            }
            ++finished;
        });
    }
    // The window's thread: runs the clients' commands and routes input 32
    // itself now and then.
    int windowRoutes = 0;
    choose(C::ComboBox2, 31);
    choose(C::ComboBox3, 4);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished < kClients && std::chrono::steady_clock::now() < end) {
        if (view.RunPosted() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (windowRoutes < 100 && ++windowRoutes) click(C::Button6);
    }
    for (std::thread& t : clients) t.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stopDevice = true;
    device.join();
    ASSERT_EQ(finished, kClients);

    int ok = 0, busy = 0;
    for (int k = 0; k < kClients; ++k) {
        SCOPED_TRACE("client " + std::to_string(k + 1));
        EXPECT_EQ(results[k].other, 0);
        EXPECT_EQ(static_cast<int>(results[k].okOutputs.size()) + results[k].busy, kCommands);
        // Exactly the OK'd commands reached the device, in the client's order.
        EXPECT_EQ(outputsByInput[k + 1], results[k].okOutputs);
        ok += static_cast<int>(results[k].okOutputs.size());
        busy += results[k].busy;
    }
    EXPECT_EQ(static_cast<int>(outputsByInput[32].size()), windowRoutes);
    // The floods overfilled the queue: busy replies came, and commands
    // went through all the same.
    EXPECT_GT(busy, 0);
    EXPECT_GT(ok, 0);
    // The log: a client line and an echo per OK, an echo per window route,
    // and a line for each command refused as busy.
    int clientLines = 0, busyLines = 0, echoes = 0;
    for (size_t n = 0; n < view.log.size(); ++n) {
        const std::string line = view.LogText(n);
        if (line.find(" refused, too many requests wait") != std::string::npos) {
            ++busyLines;
        } else if (line.rfind("Client 127.0.0.1:", 0) == 0) {
            ++clientLines;
        }
        if (line.rfind("CMD: ", 0) == 0) ++echoes;
    }
    EXPECT_EQ(clientLines, ok);
    EXPECT_EQ(busyLines, busy);
    EXPECT_EQ(echoes, ok + windowRoutes);
    RecordProperty("ok", ok);
    RecordProperty("busy", busy);
}

// The window runs the schedule too, on the machine's own clock: an entry due
// a few seconds from now goes out as a client's command would, named in the
// log, and SCHEDULE shows it.
TEST_F(ControlFormTest, TheWindowRunsAnEntryOfTheScheduleOnTheMachinesClock) {
    const LocalTime now = SystemTimeZone().Local(SystemNow());
    const std::string at = TimeOfDayText((now.second + 3) % kSecondsPerDay);
    folder.writeFile("schedule.ini", "[Soon]\r\nDays=daily\r\nTime=" + (at.size() == 5 ? at + ":00" : at) +
                                         "\r\nAction=ROUTE 3 12\r\n");
    start();
    connectPort();
    auto c = client();
    EXPECT_EQ(ask(*c, "SCHEDULE").substr(0, 6), "ENTRY ");
    EXPECT_EQ(c->line(), "OK SCHEDULE");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    auto logged = [this] {
        for (size_t k = 0; k < view.log.size(); ++k) {
            if (view.LogText(k) == "Schedule 'Soon': sent") return true;
        }
        return false;
    };
    while (!logged() && std::chrono::steady_clock::now() < until) {
        view.RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(logged());
    EXPECT_EQ(readLine(5), "3V12.");
    const std::vector<std::string> lines = logFrom(0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Schedule 'Soon': ROUTE 3 12"), lines.end());
}

}  // namespace
