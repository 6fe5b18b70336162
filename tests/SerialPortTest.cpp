#include "platform/PosixFiles.h"
#include "serial/PortList.h"
#include "serial/PortLock.h"
#include "serial/Serialport.h"

#include "support/Pty.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// COM3 is the device side of a pseudo-terminal; the test holds the other end.
class SerialPortTest : public ::testing::Test {
protected:
    static constexpr int kPort = 3;

    void SetUp() override {
        tree.symlink(pty.slavePath(), "ports/com3");
        tree.makeDirs("locks");
        roots = {tree.file("ports"), tree.file("dev"), tree.file("sys"), tree.file("locks")};
    }

    int send(TSerialPort& port, const std::vector<uint8_t>& bytes) {
        return port.SendData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    // The device behind COM3, as lock files name it.
    std::string RealDevice() const {
        return RealPath(pty.slavePath());
    }

    TempDir tree;
    Pty pty;
    PortListRoots roots;
};

TEST_F(SerialPortTest, EveryByteArrivesUnchangedAndInOrder) {
    TSerialPort port(roots);
    ASSERT_TRUE(port.Open(kPort, 9600));
    // Line feed, carriage return, XON, XOFF and 0xFF among all the others:
    // a raw line translates none of them.
    std::vector<uint8_t> bytes = {0x0A, 0x0D, 0x11, 0x13, 0xFF, 0x0D, 0x0A};
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
    EXPECT_EQ(send(port, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(pty.read(bytes.size()), bytes);
}

TEST_F(SerialPortTest, SendDataCountsWhatItHandsOver) {
    TSerialPort port(roots);
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_EQ(port.SendData("", 0), 0);
    EXPECT_EQ(port.SendData("x", -4), 0);
    EXPECT_EQ(pty.drain(), std::vector<uint8_t>{});
    EXPECT_EQ(send(port, {0x33, 0x56, 0x31, 0x32, 0x2E}), 5);
    EXPECT_EQ(pty.read(5), (std::vector<uint8_t>{0x33, 0x56, 0x31, 0x32, 0x2E}));
}

TEST_F(SerialPortTest, OpenIsExclusive) {
    TSerialPort first(roots);
    TSerialPort second(roots);
    ASSERT_TRUE(first.Open(kPort, 9600));
    EXPECT_FALSE(second.Open(kPort, 9600));
    EXPECT_FALSE(second.IsOpened());
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(first.IsOpened());
}

TEST_F(SerialPortTest, OpenFailsWhileAnotherProgramHoldsThePort) {
    const int other = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    TSerialPort port(roots);
    EXPECT_FALSE(port.Open(kPort, 9600));
    close(other);
    EXPECT_TRUE(port.Open(kPort, 9600));
}

TEST_F(SerialPortTest, OpenFailsForAMissingPortOrAnUnknownSpeed) {
    TSerialPort port(roots);
    EXPECT_FALSE(port.Open(4, 9600));
    EXPECT_FALSE(port.Open(kPort, 12345));
    EXPECT_FALSE(port.IsOpened());
    EXPECT_TRUE(port.Close());
}

TEST_F(SerialPortTest, AFailedOpenKeepsTheSystemsReason) {
    struct Case {
        const char* what;
        int port;
        PortFailure failure;
        bool hasSystemError;
    };
    tree.writeFile("plain-file", "not a line");
    tree.symlink(tree.file("plain-file"), "ports/com6");
    tree.symlink(tree.file("gone"), "ports/com7");  // dangling: not listed
    const int other = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const Case cases[] = {
        {"no device for the number", 4, PortFailure::NoSuchPort, false},
        {"a link whose device is gone", 7, PortFailure::NoSuchPort, false},
        {"a file, not a serial line", 6, PortFailure::NotSerial, true},
        {"held by another program", kPort, PortFailure::Busy, true},
    };
    TSerialPort port(roots);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(port.Open(c.port, 9600));
        EXPECT_EQ(port.LastFailure(), c.failure);
        EXPECT_EQ(port.LastSystemError() != 0, c.hasSystemError);
    }
    close(other);
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_EQ(port.LastFailure(), PortFailure::None);
    EXPECT_EQ(port.LastSystemError(), 0);

    pty.closeMaster();  // the adapter is pulled out
    EXPECT_EQ(send(port, {0x41}), 0);  // dropped
    EXPECT_TRUE(port.DeviceLost());
    EXPECT_EQ(port.LastFailure(), PortFailure::Gone);
}

TEST_F(SerialPortTest, OpenWhileOpenKeepsThePortWhateverTheNumber) {
    TSerialPort port(roots);
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_TRUE(port.Open(200, 9600));
    EXPECT_EQ(send(port, {0x41}), 1);
    EXPECT_EQ(pty.read(1), std::vector<uint8_t>{0x41});
}

TEST_F(SerialPortTest, ClosesAndOpensAgain) {
    TSerialPort port(roots);
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpened());
    EXPECT_TRUE(port.Close());
    ASSERT_TRUE(port.Open(kPort, 9600));
    EXPECT_EQ(send(port, {0x42}), 1);
    EXPECT_EQ(pty.read(1), std::vector<uint8_t>{0x42});
}

TEST_F(SerialPortTest, AClosedPortDoesNothing) {
    TSerialPort port(roots);
    char buffer[4];
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(send(port, {1, 2, 3}), 0);
    EXPECT_EQ(port.ReadDataWaiting(), 0);
    EXPECT_EQ(port.ReadData(buffer, sizeof buffer), 0);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(pty.drain(), std::vector<uint8_t>{});
}

TEST_F(SerialPortTest, DestroyingAnOpenPortClosesIt) {
    {
        TSerialPort port(roots);
        ASSERT_TRUE(port.Open(kPort, 9600));
    }
    TSerialPort again(roots);
    EXPECT_TRUE(again.Open(kPort, 9600));
}

TEST_F(SerialPortTest, ReadsWhatWaitsAndDiscardsTheRest) {
    TSerialPort port(roots);
    ASSERT_TRUE(port.Open(kPort, 9600));
    pty.write({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(port.ReadDataWaiting(), 10);
    uint8_t buffer[10] = {};
    ASSERT_EQ(port.ReadData(buffer, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(port.ReadData(buffer, 10), 0);
}

TEST_F(SerialPortTest, AStalledLineCostsOneWaitAndTakesNothingMore) {
    TSerialPort port(roots);
    ASSERT_TRUE(port.Open(kPort, 9600));
    // The far end reads nothing: the line fills, then a byte waits in vain.
    const std::vector<uint8_t> fill(1 << 20, 0x46);
    const int taken = send(port, fill);
    ASSERT_GT(taken, 0);
    ASSERT_LT(taken, static_cast<int>(fill.size()));
    EXPECT_EQ(port.LastFailure(), PortFailure::Stalled);
    EXPECT_FALSE(port.DeviceLost());
    EXPECT_TRUE(port.IsOpened());

    EXPECT_EQ(send(port, {0x31, 0x56, 0x31, 0x2E}), 0);
    const std::vector<uint8_t> arrived = pty.drain(300);
    EXPECT_EQ(arrived.size(), static_cast<size_t>(taken));
    EXPECT_EQ(std::count(arrived.begin(), arrived.end(), 0x46), taken);

    // Once the far end reads again, the line works as before.
    EXPECT_EQ(send(port, {0x31, 0x56, 0x31, 0x2E}), 4);
    EXPECT_EQ(pty.read(4), (std::vector<uint8_t>{0x31, 0x56, 0x31, 0x2E}));
}

// A process that is gone: a child that has ended and been reaped.
pid_t DeadProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(SerialPortTest, SharesTheLockFilesOfOtherSerialPrograms) {
    const std::string lockFile = tree.file("locks/" + LockFileName(RealDevice()));
    struct Case {
        const char* what;
        std::string content;  // of a lock file another program left; "" for none
        bool opens;
    };
    const Case cases[] = {
        {"no lock file", "", true},
        {"a live program's lock", "      " + std::to_string(getppid()) + "\n", false},
        {"a dead program's lock, taken over", "      " + std::to_string(DeadProcess()) + "\n", true},
        {"an unreadable lock, taken over", "garbage\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(lockFile.c_str());
        if (!c.content.empty()) tree.writeFile("locks/" + LockFileName(RealDevice()), c.content);
        TSerialPort port(roots);
        EXPECT_EQ(port.Open(kPort, 9600), c.opens);
        if (!c.opens) {
            EXPECT_EQ(port.LastFailure(), PortFailure::Busy);
            continue;
        }
        // While the port is open, its lock file names this process.
        std::ifstream in(lockFile);
        std::string owner;
        in >> owner;
        EXPECT_EQ(owner, std::to_string(getpid()));
        port.Close();
        EXPECT_NE(access(lockFile.c_str(), F_OK), 0);  // removed on close
    }
}

TEST_F(SerialPortTest, WithoutALockFolderThePortStillOpens) {
    roots.locks = tree.file("no-such-folder");
    TSerialPort port(roots);
    EXPECT_TRUE(port.Open(kPort, 9600));
}

TEST_F(SerialPortTest, ALineAnotherProgramMadeExclusiveIsBusyEvenForRoot) {
    const int other = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    TSerialPort port(roots);
    EXPECT_FALSE(port.Open(kPort, 9600));
    EXPECT_EQ(port.LastFailure(), PortFailure::Busy);
    ioctl(other, TIOCNXCL);
    close(other);
    EXPECT_TRUE(port.Open(kPort, 9600));
}

TEST(LockFileName, NamesTheDeviceBelowDev) {
    EXPECT_EQ(LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(LockFileName("/dev/pts/3"), "LCK..pts_3");
    EXPECT_EQ(LockFileName("/tmp/x/ttyV0"), "LCK..ttyV0");
}

}  // namespace
