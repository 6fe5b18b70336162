// The serial port through a serial device server that fails: each way of
// failing with the bound it keeps and the reason the operator is given.
// Every server here is the test's own, on 127.0.0.1.

#include "serial/NetworkLine.h"
#include "serial/Serialport.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

constexpr int kPort = 7;

// TSerialPort with COM7 leading to `url`.
struct NetworkPort {
    explicit NetworkPort(const std::string& url) { table.ports.emplace(kPort, *ParseNetworkAddress(url)); }
    bool open() { return port.Open(kPort, 9600); }
    int send(size_t size, uint8_t value = 0x41) {
        const std::vector<char> bytes(size, static_cast<char>(value));
        return port.SendData(bytes.data(), static_cast<int>(size));
    }

    PortListRoots roots;
    NetworkPortTable table;
    TSerialPort port{roots, &table};
};

TEST(NetworkLine, OpenFailsWithinItsBoundAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<std::string(LoopbackServer&)> setUp;  // the URL to open
        PortFailure failure;
        long long atLeastMs, atMostMs;
    };
    const Case cases[] = {
        {"refused: nothing listens",
         [](LoopbackServer& s) {
             s.stopListening();
             return s.url();
         },
         PortFailure::Refused, 0, 1000},
        {"a listener that never answers",
         [](LoopbackServer& s) {
             s.fillBacklog();
             return s.url();
         },
         PortFailure::NoAnswer, 2900, 3300},
        {"an RFC 2217 server that never negotiates", [](LoopbackServer& s) { return s.url("rfc2217"); },
         PortFailure::NoAnswer, 2900, 3300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(0);
        NetworkPort network(c.setUp(server));
        const auto start = Clock::now();
        EXPECT_FALSE(network.open());
        const long long took = MillisecondsSince(start);
        EXPECT_EQ(network.port.LastFailure(), c.failure);
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LE(took, c.atMostMs);
        EXPECT_FALSE(network.port.IsOpened());
    }
}

TEST(NetworkLine, ANameThatDoesNotResolveOrHangsCostsAtMostTheBound) {
    // The resolver is the test's, so that no name server is asked. The one
    // that hangs waits until the test lets it go; its state outlives the
    // test, as the thread that runs it may.
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
    };
    const auto gate = std::make_shared<Gate>();
    const HostResolver hangs = [gate](const std::string&, uint16_t, int&) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->released.wait(lock, [&] { return gate->release; });
        return std::vector<SocketAddress>{};
    };
    const HostResolver unknown = [](const std::string&, uint16_t, int& error) {
        error = -2;  // EAI_NONAME
        return std::vector<SocketAddress>{};
    };
    const NetworkAddress address = *ParseNetworkAddress("tcp://rack-9.invalid:4001");

    auto start = Clock::now();
    LineStatus status = MakeNetworkLine(address, unknown)->Open(address.Text(), 9600);
    EXPECT_EQ(status.failure, PortFailure::UnknownHost);
    EXPECT_LE(MillisecondsSince(start), 200);

    start = Clock::now();
    status = MakeNetworkLine(address, hangs)->Open(address.Text(), 9600);
    EXPECT_EQ(status.failure, PortFailure::NameServerSilent);
    EXPECT_GE(MillisecondsSince(start), 2900);
    EXPECT_LE(MillisecondsSince(start), 3300);
    {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->release = true;
    }
    gate->released.notify_all();
}

TEST(NetworkLine, AServerThatGoesAwayIsALostDevice) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        LoopbackServer server;
        NetworkPort network(server.url());
        ASSERT_TRUE(network.open());
        ASSERT_TRUE(server.accept());
        EXPECT_EQ(network.send(14), 14);
        EXPECT_EQ(server.drain().size(), 14u);
        server.closeClient(reset);
        // The next command finds it gone, as a pulled USB adapter is found.
        const auto start = Clock::now();
        int sent = network.send(14);
        for (int tries = 0; tries < 3 && !network.port.DeviceLost(); ++tries) sent = network.send(14);
        EXPECT_LT(sent, 14);
        EXPECT_TRUE(network.port.DeviceLost());
        EXPECT_EQ(network.port.LastFailure(), PortFailure::Gone);
        EXPECT_LE(MillisecondsSince(start), 500);
        // Open again: the server is there again, and takes the port at once.
        network.port.Close();
        ASSERT_TRUE(network.open());
        ASSERT_TRUE(server.accept());
        EXPECT_EQ(network.send(5), 5);
        EXPECT_EQ(server.drain().size(), 5u);
    }
}

TEST(NetworkLine, AByteTheConnectionDoesNotTakeInASecondIsAStalledLine) {
    // A server that stops reading, with a small receive buffer: its window
    // shuts once our send buffer and its own are full. Until then it may
    // still take a byte now and then; the byte that waits a second is the
    // stalled one.
    LoopbackServer server(4, 2048);
    NetworkPort network(server.url());
    ASSERT_TRUE(network.open());
    ASSERT_TRUE(server.accept());
    const auto start = Clock::now();
    long long lastWrite = 0;
    int written = 0;
    for (; written < (1 << 20) && MillisecondsSince(start) < 60000; ++written) {
        const auto before = Clock::now();
        const bool taken = network.port.WriteCommByte(0x41);
        lastWrite = MillisecondsSince(before);
        if (!taken) break;
    }
    EXPECT_LT(written, 1 << 20);
    EXPECT_EQ(network.port.LastFailure(), PortFailure::Stalled);
    EXPECT_GE(lastWrite, 1000);
    EXPECT_LE(lastWrite, 1300);
    EXPECT_FALSE(network.port.DeviceLost());
    EXPECT_TRUE(network.port.IsOpened());
}

TEST(NetworkLine, RawBytesGoAsTheyAreFFIncluded) {
    LoopbackServer server;
    NetworkPort network(server.url());
    ASSERT_TRUE(network.open());
    ASSERT_TRUE(server.accept());
    const std::vector<uint8_t> frame = {0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF};
    EXPECT_EQ(network.port.SendData(reinterpret_cast<const char*>(frame.data()), 8), 8);
    EXPECT_EQ(server.drain(), frame);
}

}  // namespace
