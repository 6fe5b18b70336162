// The control server on loopback, with a panel of the test's own: the
// commands that reach the device are answered by `run` on the thread that
// pumps the posted work, as the window's thread would.

#include "control/ControlServer.h"
#include "network/TcpListener.h"
#include "support/ControlClient.h"
#include "support/FakeListenerHost.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <cstdlib>
#endif

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class ControlServerTest : public ::testing::Test {
protected:
    // Starts the server on 127.0.0.1 with `allow` and the limits given.
    void start(const std::string& allow = "", ListenerLimits limits = ListenerLimits()) {
        host.run = [this](const std::string& client, const MatrixCommand& command) {
            ran.push_back(client + " " + CommandText(command));
            return CommandOutcome::Sent;
        };
        server.reset();
        server = std::make_unique<ControlServer>(host, limits);
        const ListenSettings settings =
            ParseListenSettings("127.0.0.1:" + std::to_string(FreeLoopbackPort()), allow, "");
        ASSERT_TRUE(settings.enabled);
        ASSERT_TRUE(server->Start(settings, MatrixState()).ok());
    }
    // Runs the work posted so far, as the window's thread does when free.
    void pump() {
        if (pumping) host.posted.run();
    }
    size_t waitingWork() { return host.posted.waiting(); }
    std::unique_ptr<ControlClient> client(const std::vector<uint8_t>& ip = {127, 0, 0, 1}) {
        auto c = std::make_unique<ControlClient>(
            server->Port(), [this] { pump(); }, ip);
        EXPECT_TRUE(c->connected());
        return c;
    }

    FakeListenerHost host;
    std::vector<std::string> ran;  // on the pumping thread only
    bool pumping = true;
    std::unique_ptr<ControlServer> server;
};

TEST_F(ControlServerTest, RepliesComeInTheOrderOfTheCommandsWithTheirTags) {
    start();
    auto c = client();
    c->send("#1 ROUTE 3 12\nPING\r\n#x route 5 all\rHELP\nSTATUS\n#2 FLY\n");
    EXPECT_EQ(c->line(), "#1 OK ROUTE 3 12");
    EXPECT_EQ(c->line(), "PONG");
    EXPECT_EQ(c->line(), "#x OK ROUTE 5 ALL");
    EXPECT_EQ(c->line().substr(0, 10), "HELP ROUTE");
    EXPECT_EQ(c->line().substr(0, 14), "ROUTES 1=? 2=?");  // nothing announced yet
    EXPECT_EQ(c->line(), "#2 ERR 10 unknown command");
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].substr(0, 10), "127.0.0.1:");
    EXPECT_NE(ran[0].find(" ROUTE 3 12"), std::string::npos);
}

TEST_F(ControlServerTest, StatusSaysTheRecordAndWatchersSeeEveryCommandSent) {
    start();
    auto watcher = client();
    auto other = client();
    watcher->send("WATCH ON\n");
    EXPECT_EQ(watcher->line(), "OK WATCH ON");
    RoutingRecord::Routing outputs{};
    outputs[11] = 3;
    server->RoutingChanged(MatrixCommand::Route(3, 12), outputs);  // the window's own route
    EXPECT_EQ(watcher->line(), "EVT ROUTE 3 12");
    other->send("STATUS\n");
    EXPECT_EQ(other->line().substr(0, 45), "ROUTES 1=? 2=? 3=? 4=? 5=? 6=? 7=? 8=? 9=? 10");
    other->send("STATUS\n");
    EXPECT_NE(other->line().find(" 12=3 "), std::string::npos);
    watcher->send("WATCH OFF\n");
    EXPECT_EQ(watcher->line(), "OK WATCH OFF");
    server->RoutingChanged(MatrixCommand::Recall(2), outputs);
    watcher->send("PING\n");
    EXPECT_EQ(watcher->line(), "PONG");  // no event before it
}

TEST_F(ControlServerTest, BeyondThirtyTwoWaitingCommandsEachFurtherOneIsBusyAndNeverSent) {
    start();
    pumping = false;  // the window is busy
    auto c = client();
    std::string burst;
    for (int k = 1; k <= 40; ++k) burst += "ROUTE " + std::to_string(k % 32 + 1) + " 1\n";
    c->send(burst);
    // Every line read, 32 handed to the panel.
    for (int wait = 0; wait < 500 && waitingWork() < 32; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitingWork(), 32u);
    pumping = true;
    int ok = 0, busy = 0;
    for (int k = 0; k < 40; ++k) {
        const std::string reply = c->line();
        if (reply.rfind("OK ROUTE", 0) == 0) ++ok;
        if (reply == "ERR 22 busy") ++busy;
        // The busy ones are the last eight, in their places.
        EXPECT_EQ(reply == "ERR 22 busy", k >= 32) << k << ": " << reply;
    }
    EXPECT_EQ(ok, 32);
    EXPECT_EQ(busy, 8);
    EXPECT_EQ(ran.size(), 32u);
    // Room again once they ran.
    c->send("ROUTE 1 1\n");
    EXPECT_EQ(c->line(), "OK ROUTE 1 1");
}

TEST_F(ControlServerTest, TheBoundsOfClientsLinesAndWaitsHold) {
    ListenerLimits limits;
    limits.firstLineMs = 300;
    start("", limits);

    // A client that sends no command in time, and one that did.
    auto silent = client();
    auto talker = client();
    talker->send("PING\n");
    EXPECT_EQ(talker->line(), "PONG");
    EXPECT_EQ(silent->line(3000), "ERR 31 no command in time");
    EXPECT_TRUE(silent->closed());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    talker->send("PING\n");
    EXPECT_EQ(talker->line(), "PONG");

    // An over-long line, then the next command as usual.
    talker->send(std::string(300, 'R') + "\nPING\n");
    EXPECT_EQ(talker->line(), "ERR 12 line too long");
    EXPECT_EQ(talker->line(), "PONG");

    // The ninth client.
    std::vector<std::unique_ptr<ControlClient>> more;
    for (int k = 0; k < 7; ++k) {
        more.push_back(client());
        more.back()->send("PING\n");
        EXPECT_EQ(more.back()->line(), "PONG");
    }
    auto ninth = client();
    EXPECT_EQ(ninth->line(), "ERR 30 too many clients");
    EXPECT_TRUE(ninth->closed());
    // The eight still served.
    more.back()->send("PING\n");
    EXPECT_EQ(more.back()->line(), "PONG");
}

// A client refused and closed reads its refusal and then the end of the
// stream, never a reset, even when it sends its line first and then ends
// its sending half (as `nc -q 1` does): the server reads and drops what such
// a client still sends before it closes the socket. The place of a client
// being closed is free at once.
TEST_F(ControlServerTest, ARefusedClientReadsItsRefusalAndThenTheEndNeverAReset) {
    ListenerLimits limits;
    limits.firstLineMs = 300;
    start("", limits);
    using End = ControlClient::End;
    std::vector<std::unique_ptr<ControlClient>> eight;
    for (int k = 0; k < 8; ++k) {
        eight.push_back(client());
        eight.back()->send("PING\n");
        EXPECT_EQ(eight.back()->line(), "PONG");
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto ninth = client();
        ninth->send("ROUTE 3 12\n");
        ninth->shutdownSend();
        EXPECT_EQ(ninth->line(), "ERR 30 too many clients");
        EXPECT_EQ(ninth->end(), End::Closed);
    }

    // One of the eight goes: its place is taken by one that sends no
    // command in time, and that one's, while it is being closed, by the next.
    eight.pop_back();
    auto silent = client();
    EXPECT_EQ(silent->line(3000), "ERR 31 no command in time");
    auto next = client();
    next->send("PING\n");
    EXPECT_EQ(next->line(), "PONG");
    silent->send("ROUTE 3 12\n");
    silent->shutdownSend();
    EXPECT_EQ(silent->end(), End::Closed);
    EXPECT_TRUE(ran.empty());
}

#ifndef _WIN32
// The README's own example, with Debian's netcat (scripts/install-deps.sh
// installs it), as the ninth client.
TEST_F(ControlServerTest, NetcatAsTheNinthClientPrintsTheRefusal) {
    ASSERT_EQ(std::system("command -v nc >/dev/null"), 0) << "no nc: scripts/install-deps.sh installs it";
    start();
    std::vector<std::unique_ptr<ControlClient>> eight;
    for (int k = 0; k < 8; ++k) {
        eight.push_back(client());
        eight.back()->send("PING\n");
        EXPECT_EQ(eight.back()->line(), "PONG");
    }
    // Five at once (each waits its second after its input's end).
    TempDir dir;
    std::vector<std::unique_ptr<ChildProcess>> ninth;
    for (int k = 0; k < 5; ++k) {
        ninth.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c",
                                     "printf 'ROUTE 3 12\\n' | timeout -k 1 10 nc -q 1 127.0.0.1 " +
                                         std::to_string(server->Port())},
            dir.file("nc" + std::to_string(k) + ".txt")));
        ASSERT_TRUE(ninth.back()->started());
    }
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ninth[k]->waitExit(15000), 0);
        EXPECT_EQ(FileText(dir.file("nc" + std::to_string(k) + ".txt")), "ERR 30 too many clients\r\n");
    }
    EXPECT_TRUE(ran.empty());
}
#endif

TEST_F(ControlServerTest, AHalfClosedClientIsAnsweredAndOneThatNeverReadsIsLetGo) {
    start();
    auto half = client();
    half->send("ROUTE 1 2\nPING\n");
    half->shutdownSend();
    EXPECT_EQ(half->line(), "OK ROUTE 1 2");
    EXPECT_EQ(half->line(), "PONG");
    EXPECT_TRUE(half->closed());

    // Sends and sends, reads nothing: closed once 64 KiB of replies wait,
    // while another client goes on.
    auto deaf = client();
    auto other = client();
    std::string many;
    for (int k = 0; k < 2000; ++k) many += "HELP\n";
    bool closed = false;
    for (int round = 0; round < 200 && !closed; ++round) {
        deaf->send(many);
        closed = deaf->closed(10);
    }
    EXPECT_TRUE(closed);
    other->send("PING\n");
    EXPECT_EQ(other->line(), "PONG");
}

TEST_F(ControlServerTest, AClientThatAllowDoesNotNameIsClosedWithoutAWord) {
    // Loopback, but only 127.0.0.2 may connect: this client is 127.0.0.1.
    start("127.0.0.2");
    auto stranger = client();
    stranger->send("PING\n");
    EXPECT_EQ(stranger->end(), ControlClient::End::Closed);  // its end, not a reset
    EXPECT_EQ(stranger->line(100), "");
    EXPECT_TRUE(ran.empty());
    // Named, it is served.
    server.reset();
    start("127.0.0.0/30");
    auto named = client();
    named->send("PING\n");
    EXPECT_EQ(named->line(), "PONG");
}

}  // namespace
