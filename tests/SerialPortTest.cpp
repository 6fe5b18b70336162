#include "platform/PosixFiles.h"
#include "serial/PortList.h"
#include "serial/PortLock.h"
#include "serial/Serialport.h"

#include "support/OtherProgram.h"
#include "support/Pty.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
        roots = {tree.file("ports"), tree.file("dev"), tree.file("sys"), tree.file("locks"), {}};
    }

    int send(TSerialPort& port, const std::vector<uint8_t>& bytes) {
        return port.SendData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    // The device behind COM3, as lock files name it.
    std::string RealDevice() const { return RealPath(pty.slavePath()); }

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

    pty.closeMaster();                 // the adapter is pulled out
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

// Serial programs name their lock after the path they were given: cu -l
// /dev/pts/2 makes LCK..2, cu -l /dev/serial/by-id/usb-… makes LCK..usb-….
// A live lock under any name of the device keeps the panel out, and names
// its holder; a stale one does not; another device's lock is no matter.
TEST_F(SerialPortTest, ALiveLockUnderAnyNameOfTheDeviceKeepsThePortShut) {
    const std::string byId = "usb-Maker_USB_Serial_0001-if00-port0";
    const std::string byPath = "pci-0000:00:14.0-usb-0:2:1.0-port0";
    tree.symlink(pty.slavePath(), "dev/serial/by-id/" + byId);
    tree.symlink(pty.slavePath(), "dev/serial/by-path/" + byPath);
    tree.writeFile("dev/ttyUSB7", "");
    tree.symlink(tree.file("dev/ttyUSB7"), "dev/serial/by-id/usb-Other_Adapter-if00-port0");
    const std::string real = RealDevice();
    const std::string lastComponent = real.substr(real.rfind('/') + 1);

    OtherProgram cu("cu");
    const int live = cu.pid();
    const int dead = DeadProcess();
    struct Case {
        std::string lockName;
        int owner;
        bool opens;
    };
    const Case cases[] = {
        {LockFileName(real), live, false},  // the usual name: LCK..pts_N
        {LockFileName(real), dead, true},
        {"LCK.." + lastComponent, live, false},  // cu -l /dev/pts/N
        {"LCK.." + lastComponent, dead, true},
        {"LCK.." + byId, live, false},
        {"LCK.." + byId, dead, true},
        {"LCK.." + byPath, live, false},
        {"LCK..com3", live, false},  // the panel's own ports/ link
        {"LCK..usb-Other_Adapter-if00-port0", live, true},
        {"LCK..ttyS0", live, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lockName + (c.owner == live ? " (live)" : " (stale)"));
        // As cu writes it: ten digits and a line feed.
        char content[16];
        std::snprintf(content, sizeof content, "%10d\n", c.owner);
        tree.writeFile("locks/" + c.lockName, content);
        TSerialPort port(roots);
        EXPECT_EQ(port.Open(kPort, 9600), c.opens);
        if (c.opens) {
            EXPECT_EQ(port.LastHolder().pid, 0);
        } else {
            EXPECT_EQ(port.LastFailure(), PortFailure::Busy);
            EXPECT_EQ(port.LastHolder().program, "cu");
            EXPECT_EQ(port.LastHolder().pid, live);
        }
        port.Close();
        std::filesystem::remove(tree.file("locks/" + c.lockName));
        // Our own lock, under the usual name, went with the port.
        EXPECT_FALSE(std::filesystem::exists(tree.file("locks/" + LockFileName(real))));
    }
}

// A program that holds the line without a lock file is found among the
// open files of the system's processes.
TEST_F(SerialPortTest, ABusyLineNamesTheProgramThatHoldsIt) {
    auto expectHeldBy = [this](const OtherProgram& program, const char* name) {
        TSerialPort port(roots);
        EXPECT_FALSE(port.Open(kPort, 9600));
        EXPECT_EQ(port.LastFailure(), PortFailure::Busy);
        EXPECT_EQ(port.LastHolder().program, name);
        EXPECT_EQ(port.LastHolder().pid, program.pid());
    };
    {
        OtherProgram minicom("minicom", OtherProgram::Hold::Flock, pty.slavePath());
        expectHeldBy(minicom, "minicom");
    }
    TSerialPort port(roots);
    EXPECT_TRUE(port.Open(kPort, 9600));  // free once its holder is gone
    EXPECT_EQ(port.LastHolder().pid, 0);
    port.Close();
    // Last: the terminal keeps its exclusive mode after its holder ended.
    OtherProgram picocom("picocom", OtherProgram::Hold::Exclusive, pty.slavePath());
    expectHeldBy(picocom, "picocom");
}

// Debian's cu on the line, as an operator may leave it running: it takes
// neither a flock nor the terminal's exclusive mode, only its lock file,
// named after the path it was given (/dev/pts/N → LCK..N).
TEST_F(SerialPortTest, CuHoldingTheLineKeepsThePanelOut) {
    if (access("/usr/bin/cu", X_OK) != 0) GTEST_SKIP() << "cu is not installed (Debian package cu)";
    roots.locks = "/run/lock";             // where cu puts its lock
    chmod(pty.slavePath().c_str(), 0666);  // cu opens the line as the uucp user
    const std::string cuLock = "/run/lock/LCK.." + RealDevice().substr(RealDevice().rfind('/') + 1);
    Pty console;  // cu's own terminal
    const pid_t cu = fork();
    ASSERT_GE(cu, 0);
    if (cu == 0) {
        setsid();
        const int terminal = open(console.slavePath().c_str(), O_RDWR);
        dup2(terminal, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        dup2(terminal, STDERR_FILENO);
        execl("/usr/bin/cu", "cu", "-l", pty.slavePath().c_str(), "-s", "9600", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 100 && access(cuLock.c_str(), F_OK) != 0; ++i) usleep(50000);
    if (access(cuLock.c_str(), F_OK) != 0) {
        const std::vector<uint8_t> said = console.drain();
        kill(cu, SIGKILL);
        waitpid(cu, nullptr, 0);
        FAIL() << "cu made no " << cuLock << "; it said: " << std::string(said.begin(), said.end());
    }

    TSerialPort port(roots);
    EXPECT_FALSE(port.Open(kPort, 9600));
    EXPECT_EQ(port.LastFailure(), PortFailure::Busy);
    EXPECT_EQ(port.LastHolder().program, "cu");
    EXPECT_EQ(port.LastHolder().pid, cu);

    kill(cu, SIGKILL);
    waitpid(cu, nullptr, 0);
    unlink(cuLock.c_str());
    EXPECT_TRUE(port.Open(kPort, 9600));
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
