// TSerialPort on a COM port whose other end sends back what it receives
// (under Wine, a pseudo-terminal that pty_loopback links as comN). The port
// number comes from LCDWALL_LOOPBACK_COM.

#include "serial/Serialport.h"

#include "LoopbackRead.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class SerialPortWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* com = std::getenv("LCDWALL_LOOPBACK_COM");
        if (!com) GTEST_SKIP() << "no loopback COM port (LCDWALL_LOOPBACK_COM)";
        port = std::atoi(com);
    }

    static std::vector<uint8_t> readBack(TSerialPort& serial, size_t count) {
        return ReadBack(serial, count);
    }

    int port = 0;
};

TEST_F(SerialPortWinTest, EveryByteComesBackUnchangedAndInOrder) {
    TSerialPort serial;
    ASSERT_TRUE(serial.Open(port, 9600));
    std::vector<uint8_t> bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
    EXPECT_EQ(serial.SendData(reinterpret_cast<const char*>(bytes.data()), 256), 256);
    EXPECT_EQ(readBack(serial, 256), bytes);
    EXPECT_FALSE(serial.DeviceLost());
}

TEST_F(SerialPortWinTest, ACountOfZeroFlushesAndReturnsZero) {
    TSerialPort serial;
    ASSERT_TRUE(serial.Open(port, 9600));
    EXPECT_EQ(serial.SendData("", 0), 0);
    EXPECT_EQ(serial.SendData("x", -1), 0);
    EXPECT_EQ(serial.SendData("AB", 2), 2);
    EXPECT_EQ(readBack(serial, 2), (std::vector<uint8_t>{'A', 'B'}));
}

TEST_F(SerialPortWinTest, AHeldPortCannotBeOpenedAgain) {
    // Windows' serial driver admits one open at a time; Wine passes the
    // device's opens through to the terminal and does not.
    if (RunningUnderWine()) GTEST_SKIP() << "Wine does not hold serial devices exclusively";
    TSerialPort first;
    TSerialPort second;
    ASSERT_TRUE(first.Open(port, 9600));
    EXPECT_FALSE(second.Open(port, 9600));
    EXPECT_FALSE(second.IsOpened());
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(port, 9600));
}

TEST_F(SerialPortWinTest, OpenWhileOpenKeepsThePortWhateverTheNumber) {
    TSerialPort serial;
    ASSERT_TRUE(serial.Open(port, 9600));
    EXPECT_TRUE(serial.Open(port + 1, 9600));
    EXPECT_EQ(serial.SendData("Q", 1), 1);
    EXPECT_EQ(readBack(serial, 1), std::vector<uint8_t>{'Q'});
}

TEST_F(SerialPortWinTest, ClosesAndOpensAgain) {
    TSerialPort serial;
    ASSERT_TRUE(serial.Open(port, 9600));
    EXPECT_TRUE(serial.Close());
    EXPECT_FALSE(serial.IsOpened());
    EXPECT_TRUE(serial.Close());
    ASSERT_TRUE(serial.Open(port, 9600));
    EXPECT_EQ(serial.SendData("Z", 1), 1);
    EXPECT_EQ(readBack(serial, 1), std::vector<uint8_t>{'Z'});
}

TEST(SerialPortWin, AClosedOrMissingPortDoesNothing) {
    TSerialPort serial;
    char buffer[4];
    EXPECT_FALSE(serial.Open(250, 9600));
    EXPECT_FALSE(serial.IsOpened());
    EXPECT_TRUE(serial.Close());
    EXPECT_EQ(serial.SendData("abc", 3), 0);
    EXPECT_EQ(serial.ReadDataWaiting(), 0);
    EXPECT_EQ(serial.ReadData(buffer, 4), 0);
}

}  // namespace

namespace {

// Run on its own (the loopback hangs up for good): LCDWALL_HANG_UP_TEXT is
// what makes the loopback close its end.
TEST(SerialPortWinHangUp, AWriteToADeviceThatIsGoneIsReported) {
    const char* com = std::getenv("LCDWALL_LOOPBACK_COM");
    const char* hangUp = std::getenv("LCDWALL_HANG_UP_TEXT");
    if (!com || !hangUp) GTEST_SKIP() << "no loopback that hangs up";
    TSerialPort serial;
    ASSERT_TRUE(serial.Open(std::atoi(com), 9600));
    EXPECT_EQ(serial.SendData(hangUp, static_cast<int>(std::strlen(hangUp))),
              static_cast<int>(std::strlen(hangUp)));
    EXPECT_FALSE(serial.DeviceLost());
    Sleep(500);  // the loopback closes its end
    serial.SendData("1V1.", 4);
    EXPECT_TRUE(serial.DeviceLost());
    EXPECT_TRUE(serial.Close());
}

}  // namespace
