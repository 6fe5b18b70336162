// The Videohub protocol's blocks, the names file, and the Videohub router
// on loopback with a panel of the test's own.

#include "network/TcpListener.h"
#include "routing/Labels.h"
#include "support/FakeListenerHost.h"
#include "support/VideohubClient.h"
#include "videohub/VideohubProtocol.h"
#include "videohub/VideohubServer.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

namespace {

// A new splitter for each call, so nothing carries over from one request to the next; a block
// without its blank line gives an empty result.
std::vector<VideohubBlock> Split(const std::string& bytes) {
    VideohubBlockSplitter splitter;
    return splitter.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// What a request block comes to: its kind, or NAK.
std::string Outcome(const std::string& text) {
    const std::vector<VideohubBlock> blocks = Split(text);
    if (blocks.size() != 1) return "no block";
    const std::optional<VideohubRequest> request = ParseVideohubBlock(blocks[0]);
    if (!request) return "NAK";
    switch (request->kind) {
        case VideohubRequest::Kind::Ping:
            return "ping";
        case VideohubRequest::Kind::Dump:
            return "dump " + request->header;
        case VideohubRequest::Kind::Routing: {
            std::string routes = "routes";
            for (const auto& [output, input] : request->routes)
                routes += " " + std::to_string(output) + "<" + std::to_string(input);
            return routes;
        }
        case VideohubRequest::Kind::InputLabels:
        case VideohubRequest::Kind::OutputLabels: {
            std::string labels = request->kind == VideohubRequest::Kind::InputLabels ? "inputs" : "outputs";
            for (const auto& [channel, name] : request->labels)
                labels += " " + std::to_string(channel) + "=" + name;
            return labels;
        }
        case VideohubRequest::Kind::Locks: {
            std::string locks = "locks";
            for (const auto& [output, what] : request->locks) locks += " " + std::to_string(output) + what;
            return locks;
        }
        case VideohubRequest::Kind::DeviceName:
            return "name " + request->deviceName;
    }
    return "?";
}

TEST(VideohubBlocks, EachRequestIsUnderstoodOrRefusedWhole) {
    const struct {
        const char* what;
        std::string block;
        const char* outcome;
    } cases[] = {
        {"ping", "PING:\n\n", "ping"},
        {"a route", "VIDEO OUTPUT ROUTING:\n11 2\n\n", "routes 11<2"},
        {"CRLF line ends", "VIDEO OUTPUT ROUTING:\r\n0 31\r\n31 0\r\n\r\n", "routes 0<31 31<0"},
        {"bare header", "VIDEO OUTPUT ROUTING:\n\n", "dump VIDEO OUTPUT ROUTING"},
        {"bare labels", "INPUT LABELS:\n\n", "dump INPUT LABELS"},
        {"bare device", "VIDEOHUB DEVICE:\n\n", "dump VIDEOHUB DEVICE"},
        {"labels", "INPUT LABELS:\n2 Camera 3\n3 摄像机 4\n\n", "inputs 2=Camera 3 3=摄像机 4"},
        {"a label cleared", "OUTPUT LABELS:\n4 \n\n", "outputs 4="},
        {"locks", "VIDEO OUTPUT LOCKS:\n5 O\n6 U\n7 F\n\n", "locks 5O 6U 7F"},
        {"the friendly name", "VIDEOHUB DEVICE:\nFriendly name: Wall A\n\n", "name Wall A"},
        // Blocks of the document the router has nothing for: asked for, they
        // are its empty blocks; set, they are refused.
        {"alarms asked for", "ALARM STATUS:\n\n", "dump ALARM STATUS"},
        {"serial ports asked for", "SERIAL PORT ROUTING:\n\n", "dump SERIAL PORT ROUTING"},
        // Refused whole.
        {"output 32 (counted from 0)", "VIDEO OUTPUT ROUTING:\n32 0\n\n", "NAK"},
        {"input 32 (counted from 0)", "VIDEO OUTPUT ROUTING:\n0 32\n\n", "NAK"},
        {"a good line and a bad one", "VIDEO OUTPUT ROUTING:\n1 1\n2 x\n\n", "NAK"},
        {"a sign", "VIDEO OUTPUT ROUTING:\n-1 0\n\n", "NAK"},
        {"an exponent", "VIDEO OUTPUT ROUTING:\n1e1 0\n\n", "NAK"},
        {"a third field", "VIDEO OUTPUT ROUTING:\n1 2 3\n\n", "NAK"},
        {"no blank between", "VIDEO OUTPUT ROUTING:\n12\n\n", "NAK"},
        {"binary", std::string("VIDEO OUTPUT ROUTING:\n\x00\x01 \x02\n\n", 28), "NAK"},
        {"a name with an escape", "INPUT LABELS:\n1 \x1b[2Jgone\n\n", "NAK"},
        {"a name not UTF-8", "INPUT LABELS:\n1 \xff\xfe\n\n", "NAK"},
        {"a name over 64 bytes", "INPUT LABELS:\n1 " + std::string(65, 'x') + "\n\n", "NAK"},
        {"a lock of another kind", "VIDEO OUTPUT LOCKS:\n5 L\n\n", "NAK"},
        {"ping with lines", "PING:\n1 2\n\n", "NAK"},
        {"an unknown block", "SERIAL PORT ROUTING:\n0 1\n\n", "NAK"},
        {"the device is the server's", "VIDEOHUB DEVICE:\nVideo inputs: 64\n\n", "NAK"},
        {"a name and more", "VIDEOHUB DEVICE:\nFriendly name: A\nVideo inputs: 64\n\n", "NAK"},
        {"an empty name", "VIDEOHUB DEVICE:\nFriendly name: \n\n", "NAK"},
        {"a name with an escape", "VIDEOHUB DEVICE:\nFriendly name: \x1b[2J\n\n", "NAK"},
        {"a block of no document", "TAKE MODE:\n0 true\n\n", "NAK"},
        {"no colon", "VIDEO OUTPUT ROUTING\n1 1\n\n", "NAK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Outcome(c.block), c.outcome);
    }
}

TEST(VideohubBlocks, BlocksEndAtABlankLineAndOneBeyond64KiBOverflows) {
    VideohubBlockSplitter splitter;
    auto feed = [&splitter](const std::string& bytes) {
        return splitter.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).size();
    };
    EXPECT_EQ(feed("\n\nPING:\n"), 0u);  // blank lines between blocks are nothing
    EXPECT_TRUE(splitter.Holding());
    EXPECT_EQ(feed("\nPING:\n\nPI"), 2u);
    EXPECT_TRUE(splitter.Holding());  // from the block's first byte
    EXPECT_EQ(feed("NG:\n\n"), 1u);
    EXPECT_FALSE(splitter.Holding());
    std::string big = "INPUT LABELS:\n";
    while (big.size() <= kVideohubBlockLimit) big += "1 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    EXPECT_EQ(feed(big + "\n"), 0u);
    EXPECT_TRUE(splitter.Overflowed());
}

TEST(VideohubBlocks, TheDumpSaysTheRouterAsTheDocumentDoes) {
    ChannelLabels labels;
    labels.inputs[2] = "Camera 3";
    LockOwners owners;
    owners[4] = "10.0.0.7";
    owners[5] = "10.0.0.9";
    RoutingRecord::Routing outputs{};
    outputs[11] = 3;
    const std::string dump = VideohubDump("0123456789AB", "", labels, owners, "10.0.0.7", outputs);
    EXPECT_EQ(dump.rfind("PROTOCOL PREAMBLE:\nVersion: 2.8\n\nVIDEOHUB DEVICE:\nDevice present: true\n", 0),
              0u);
    EXPECT_NE(
        dump.find(
            "\nUnique ID: 0123456789AB\nVideo inputs: 32\nVideo processing units: 0\nVideo outputs: 32\n"
            "Video monitoring outputs: 0\nSerial ports: 0\n\nINPUT LABELS:\n0 Input 1\n1 Input 2\n2 Camera "
            "3\n"),
        std::string::npos);
    EXPECT_NE(dump.find("\n31 Output 32\n\nVIDEO OUTPUT LOCKS:\n0 U\n"), std::string::npos);
    EXPECT_NE(dump.find("\n4 O\n5 L\n6 U\n"), std::string::npos);
    // An output never commanded shows input 0.
    EXPECT_NE(dump.find("VIDEO OUTPUT ROUTING:\n0 0\n"), std::string::npos);
    EXPECT_NE(dump.find("\n11 2\n"), std::string::npos);
    EXPECT_EQ(dump.substr(dump.size() - 15), "\nEND PRELUDE:\n\n");
    // The ID stays for one installation and differs for another.
    EXPECT_EQ(VideohubUniqueId("wall-pc|/opt/lcdwall"), VideohubUniqueId("wall-pc|/opt/lcdwall"));
    EXPECT_NE(VideohubUniqueId("wall-pc|/opt/lcdwall"), VideohubUniqueId("wall-pc2|/opt/lcdwall"));
    EXPECT_EQ(VideohubUniqueId("x").size(), 12u);
    EXPECT_EQ(StoredLabel(true, 2, "Input 3"), "");
    EXPECT_EQ(StoredLabel(false, 2, "Output 3"), "");
    EXPECT_EQ(StoredLabel(true, 2, "Camera"), "Camera");
}

TEST(VideohubBlocks, TheRouterIsAnnouncedAsItsDumpSaysIt) {
    const ServiceRecord record = VideohubAnnouncement("0123456789AB", "");
    EXPECT_EQ(record.type, "_blackmagic._tcp");
    EXPECT_EQ(record.name, "LCD Wall Control");
    const std::vector<std::pair<std::string, std::string>> txt = {{"txtvers", "1"},
                                                                  {"name", "LCD Wall Control"},
                                                                  {"class", "Videohub"},
                                                                  {"protocol version", "2.8"},
                                                                  {"unique id", "0123456789AB"}};
    EXPECT_EQ(record.txt, txt);
    // A friendly name of 64 bytes (a DNS label holds 63) is cut before the
    // character that does not fit whole, in the name and its TXT record.
    const std::string wide = std::string(61, 'A') + "大";  // 64 bytes
    const ServiceRecord cut = VideohubAnnouncement("0123456789AB", wide);
    EXPECT_EQ(cut.name, std::string(61, 'A'));
    EXPECT_EQ(cut.txt[1].second, cut.name);
    EXPECT_EQ(InstanceName("墙 A"), "墙 A");
    EXPECT_EQ(InstanceName("Wall\tA"), "WallA");

    // Loopback is never announced; any other address, the any address too.
    for (const auto& [address, announced] : std::vector<std::pair<std::string, bool>>{{"127.0.0.1", false},
                                                                                      {"127.8.0.1", false},
                                                                                      {"::1", false},
                                                                                      {"0.0.0.0", true},
                                                                                      {"::", true},
                                                                                      {"192.0.2.10", true},
                                                                                      {"fe80::1", true}}) {
        EXPECT_EQ(IsAnnounced(*NumericEndpoint(address, 9990)), announced) << address;
    }
}

TEST(LabelsFile, NamesInAnyScriptRoundTripAndBadLinesAreLeftOutAndSaid) {
    ChannelLabels labels;
    labels.inputs[0] = "Camera 1";
    labels.inputs[31] = "摄像机 32";
    labels.outputs[11] = "Stage left — Bühne";
    const std::string file = FormatLabelsFile(labels);
    EXPECT_NE(file.find("[Inputs]\r\n1=Camera 1\r\n32=摄像机 32\r\n[Outputs]\r\n12=Stage left"),
              std::string::npos);
    std::vector<std::string> problems;
    EXPECT_EQ(ParseLabelsFile(file, &problems), labels);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(ParseLabelsFile("\xEF\xBB\xBF[inputs]\n 3 = Cam \n"), [] {
        ChannelLabels l;
        l.inputs[2] = "Cam";
        return l;
    }());

    const std::string hostile =
        "[Inputs]\n"
        "1=ok\n"
        "0=zero\n"
        "33=beyond\n"
        "x=letters\n"
        "2=\x1b]0;title\x07\n"
        "3=" +
        std::string(65, 'y') +
        "\n"
        "4=\xc3\x28\n"
        "1=again\n"
        "[Cameras]\n"
        "5=elsewhere\n";
    problems.clear();
    const ChannelLabels read = ParseLabelsFile(hostile, &problems);
    EXPECT_EQ(read.inputs[0], "ok");
    for (int k = 1; k < ChannelLabels::kChannels; ++k) EXPECT_EQ(read.inputs[k], "") << k;
    EXPECT_EQ(problems.size(), 8u);
    for (const std::string& p : problems) EXPECT_EQ(p.find('\x1b'), std::string::npos) << p;
    EXPECT_EQ(ChannelEntry(3, "Camera 3"), "3 Camera 3");
    EXPECT_EQ(ChannelEntry(3, ""), "3");
}

// The router with a panel of the test's own: routes and names are noted and
// taken, on the thread that pumps the posted work.
class VideohubServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ListenerLimits limits;
        limits.firstLineMs = 300;
        host.run = [this](const std::string&, const MatrixCommand& route) {
            outputs[route.output - 1] = route.input;
            server->RoutingChanged(route, outputs);
            ++sent;
            return CommandOutcome::Sent;
        };
        server = std::make_unique<VideohubServer>(host, "0123456789AB", limits);
        const std::string where = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
        ASSERT_TRUE(server->Start(ParseListenSettings(where, "", ""), MatrixState()).ok());
    }
    void pump() { host.posted.run(); }
    std::unique_ptr<VideohubClient> client() {
        auto c = std::make_unique<VideohubClient>(server->Port(), [this] { pump(); });
        EXPECT_TRUE(c->connected());
        EXPECT_TRUE(c->readDump());
        return c;
    }

    FakeListenerHost host;
    RoutingRecord::Routing outputs{};
    size_t sent = 0;
    // Declared last and so destroyed first: the server is gone before the queue and the record
    // that its callbacks use.
    std::unique_ptr<VideohubServer> server;
};

TEST_F(VideohubServerTest, LocksAreTheCoresAndEachClientSeesThemAsItsAddressHoldsThem) {
    // The core holds the locks (the gateway's tests show whose they are);
    // here it takes every request, or none while `refuse` says so.
    LockOwners owners;
    bool refuse = false;
    host.lock = [&](const std::string& client, const std::vector<std::pair<int, char>>& locks) {
        if (refuse) return false;
        for (const auto& [output, what] : locks)
            owners[output] = what == 'O' ? ClientIp(client) : std::string();
        server->LocksChanged(owners);
        return true;
    };
    auto a = client();
    auto b = client();
    EXPECT_EQ(a->request({"VIDEO OUTPUT LOCKS:", "5 O"}), "ACK");
    EXPECT_EQ(a->next(), (std::vector<std::string>{"VIDEO OUTPUT LOCKS:", "5 O"}));
    // The same address: its lock too.
    EXPECT_EQ(b->next(), (std::vector<std::string>{"VIDEO OUTPUT LOCKS:", "5 O"}));
    // Another address's, as the core says it is: L.
    owners[6] = "10.0.0.7";
    server->LocksChanged(owners);
    EXPECT_EQ(a->next(), (std::vector<std::string>{"VIDEO OUTPUT LOCKS:", "6 L"}));
    // A refusal of the core is a NAK, and the log hears of it.
    refuse = true;
    EXPECT_EQ(b->request({"VIDEO OUTPUT LOCKS:", "6 O"}), "NAK");
    // A client that goes leaves its address's locks as they are.
    a.reset();
    EXPECT_EQ(b->request({"VIDEO OUTPUT LOCKS:"}), "ACK");
    const std::vector<std::string> locks = b->next();
    ASSERT_EQ(locks.size(), 33u);
    EXPECT_EQ(locks[6], "5 O");
    EXPECT_EQ(locks[7], "6 L");
    // What a router has nothing for is answered at once, never with silence.
    EXPECT_EQ(b->request({"ALARM STATUS:"}), "ACK");
    EXPECT_EQ(b->next(), (std::vector<std::string>{"ALARM STATUS:"}));
    EXPECT_EQ(b->request({"FLY:", "0 1"}), "NAK");
    const std::lock_guard<std::mutex> guard(host.refusedMutex);
    ASSERT_EQ(host.refused.size(), 1u);
    EXPECT_NE(host.refused[0].find(" an unknown block"), std::string::npos);
}

TEST_F(VideohubServerTest, AnUnendedOrOversizedBlockClosesTheConnection) {
    auto listener = client();  // sends nothing: stays
    auto slow = client();
    slow->sendRaw("VIDEO OUTPUT ROUTING:\n1 1\n");  // no blank line
    EXPECT_EQ(slow->end(), ControlClient::End::Closed);
    auto big = client();
    std::string block = "INPUT LABELS:\n";
    while (block.size() < 70 * 1024) block += "1 yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n";
    big->sendRaw(block + "\n");
    EXPECT_EQ(big->end(), ControlClient::End::Closed);  // the rest read and dropped: no reset
    EXPECT_EQ(sent, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(listener->request({"PING:"}), "ACK");
}

// The wait for a block's end runs from its first byte: a header line never
// ended holds a place no longer than a whole block may take, and then the
// place is free for another client.
TEST_F(VideohubServerTest, ABlockBegunInItsHeaderLineIsClosedInTimeAndItsPlaceFreed) {
    std::vector<std::unique_ptr<VideohubClient>> seven;
    for (int k = 0; k < 7; ++k) seven.push_back(client());
    auto partial = client();
    partial->sendRaw("VIDEO OUT");
    EXPECT_EQ(partial->end(), ControlClient::End::Closed);
    auto next = client();  // the eighth place again, not the refusal
    EXPECT_EQ(next->request({"PING:"}), "ACK");
    EXPECT_EQ(seven.front()->request({"PING:"}), "ACK");
}

// Blocks sent back to back, each within the wait but the bytes never at a
// block's end between reads, are each given the wait from their own first
// byte, not from the first block's.
TEST_F(VideohubServerTest, EachBlockHasTheWaitFromItsOwnFirstByte) {
    ListenerLimits limits;
    limits.firstLineMs = 1000;
    VideohubServer roomy(host, "0123456789AB", limits);
    const std::string where = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    ASSERT_TRUE(roomy.Start(ParseListenSettings(where, "", ""), MatrixState()).ok());
    VideohubClient c(roomy.Port(), [this] { pump(); });
    ASSERT_TRUE(c.readDump());
    for (const char* piece : {"PING:\n", "\nPING:\n", "\nPING:\n", "\n"}) {
        if (*piece != 'P') std::this_thread::sleep_for(std::chrono::milliseconds(600));
        c.sendRaw(piece);
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.next(), std::vector<std::string>{"ACK"}) << k;
    EXPECT_EQ(c.end(100), ControlClient::End::Open);
}

}  // namespace
