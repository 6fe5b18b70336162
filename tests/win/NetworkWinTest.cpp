// TSerialPort through a serial device server with Winsock: under Wine,
// Debian's ser2net on 127.0.0.1, its raw TCP and its RFC 2217 accepter both
// on a pseudo-terminal that sends back what it receives. The addresses come
// from LCDWALL_NETWORK_RAW and LCDWALL_NETWORK_RFC2217 (scripts/test-windows.sh).

#include "serial/Serialport.h"

#include "LoopbackRead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPort = 50;

class NetworkWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* raw = std::getenv("LCDWALL_NETWORK_RAW");
        const char* rfc2217 = std::getenv("LCDWALL_NETWORK_RFC2217");
        if (!raw || !rfc2217)
            GTEST_SKIP() << "no serial device server (LCDWALL_NETWORK_RAW, LCDWALL_NETWORK_RFC2217)";
        rawUrl = raw;
        rfc2217Url = rfc2217;
    }

    static NetworkPortTable Table(const std::string& url) {
        return ParseNetworkPorts("[Network]\nCOM" + std::to_string(kPort) + "=" + url + "\n");
    }

    std::string rawUrl;
    std::string rfc2217Url;
    PortListRoots roots;
};

TEST_F(NetworkWinTest, EveryByteGoesAndComesBackWholeOverRawTcpAndRfc2217) {
    std::vector<uint8_t> bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0x08, 0xFF});
    for (const std::string& url : {rawUrl, rfc2217Url}) {
        SCOPED_TRACE(url);
        const NetworkPortTable table = Table(url);
        TSerialPort serial(roots, &table);
        ASSERT_TRUE(serial.Open(kPort, 9600)) << static_cast<int>(serial.LastFailure());
        EXPECT_EQ(
            serial.SendData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
        EXPECT_EQ(ReadBack(serial, bytes.size()), bytes);
        EXPECT_FALSE(serial.DeviceLost());
    }
}

TEST_F(NetworkWinTest, ASecondClientIsTurnedAwayAndNothingListeningIsRefused) {
    const NetworkPortTable table = Table(rawUrl);
    TSerialPort first(roots, &table);
    ASSERT_TRUE(first.Open(kPort, 9600));
    TSerialPort second(roots, &table);
    EXPECT_FALSE(second.Open(kPort, 9600));
    EXPECT_EQ(second.LastFailure(), PortFailure::ServerBusy);
    first.Close();

    // The port after the RFC 2217 one is kept free by the script.
    const std::string free = rfc2217Url.substr(0, rfc2217Url.rfind(':') + 1) +
                             std::to_string(std::stoi(rfc2217Url.substr(rfc2217Url.rfind(':') + 1)) + 1);
    const NetworkPortTable nothing = Table(free);
    TSerialPort refused(roots, &nothing);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(refused.Open(kPort, 9600));
    EXPECT_EQ(refused.LastFailure(), PortFailure::Refused);
    EXPECT_LE(GetTickCount() - start, 3300u);
}

}  // namespace
