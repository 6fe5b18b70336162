#include "serial/PortList.h"

#include "support/Pty.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A fake /dev, /sys/class/tty and ports/ in a temporary folder.
class PortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.makeDirs("dev");
        tree.makeDirs("sys");
        tree.makeDirs("ports");
        roots = {tree.file("ports"), tree.file("dev"), tree.file("sys"), "", {}};
    }

    // A kernel serial device: its /dev node and its sysfs entry with a device
    // behind it and, for 8250 lines, the UART type (0: none).
    void addDevice(const std::string& name, const char* uartType = nullptr) const {
        tree.writeFile("dev/" + name, "");
        tree.makeDirs("sys/" + name + "/device/driver");
        if (uartType) tree.writeFile("sys/" + name + "/type", uartType);
    }

    std::vector<int> numbers() const { return ReadSerialPortNumbers(roots).value(); }

    std::string path(int portNumber) const { return SerialDevicePath(roots, portNumber); }

    TempDir tree;
    PortListRoots roots;
};

TEST_F(PortListTest, NumbersKernelDevicesByFamily) {
    addDevice("ttyS0", "4");
    addDevice("ttyS31", "4");
    addDevice("ttyUSB0");
    addDevice("ttyUSB63");
    addDevice("ttyACM0");
    addDevice("ttyACM1");
    EXPECT_EQ(numbers(), (std::vector<int>{1, 32, 33, 96, 97, 98}));
    EXPECT_EQ(path(33), tree.file("dev/ttyUSB0"));
    EXPECT_EQ(path(98), tree.file("dev/ttyACM1"));
    EXPECT_EQ(path(2), "");
}

TEST_F(PortListTest, OtherFamiliesCountFrom161InNameOrder) {
    addDevice("ttyAMA10");
    addDevice("ttyAMA2");
    addDevice("rfcomm0");
    addDevice("ttyUSB64");  // beyond its family's range
    EXPECT_EQ(numbers(), (std::vector<int>{161, 162, 163, 164}));
    EXPECT_EQ(path(161), tree.file("dev/rfcomm0"));
    EXPECT_EQ(path(162), tree.file("dev/ttyAMA2"));
    EXPECT_EQ(path(163), tree.file("dev/ttyAMA10"));
    EXPECT_EQ(path(164), tree.file("dev/ttyUSB64"));
}

TEST_F(PortListTest, LeavesOutWhatIsNoSerialPort) {
    addDevice("ttyS0", "4");
    addDevice("ttyS1", "0");          // a line the driver reserves without a UART
    tree.writeFile("dev/ttyS2", "");  // no device behind it
    tree.makeDirs("sys/ttyS2");
    tree.writeFile("dev/ttyS3", "");  // a device, but no driver and no type
    tree.makeDirs("sys/ttyS3/device");
    tree.writeFile("dev/tty0", "");  // a console
    tree.makeDirs("sys/tty0");
    tree.makeDirs("sys/ttyUSB5/device");  // in sysfs, but no /dev node
    EXPECT_EQ(numbers(), (std::vector<int>{1}));
    // No numbers shift around the lines that are left out.
    addDevice("ttyS4", "4");
    EXPECT_EQ(numbers(), (std::vector<int>{1, 5}));
}

TEST_F(PortListTest, OverridesPinNumbersToDevices) {
    Pty pty;
    addDevice("ttyUSB0");
    addDevice("ttyUSB1");
    tree.symlink(pty.slavePath(), "ports/COM33");          // takes ttyUSB0's number
    tree.symlink(tree.file("dev/ttyUSB1"), "ports/com5");  // the same device as ttyUSB1
    tree.symlink(tree.file("dev/gone"), "ports/com9");     // its target does not exist
    tree.symlink(pty.slavePath(), "ports/com0");
    tree.symlink(pty.slavePath(), "ports/com257");
    tree.symlink(pty.slavePath(), "ports/com05");
    tree.symlink(pty.slavePath(), "ports/comx");

    EXPECT_EQ(numbers(), (std::vector<int>{5, 33, 161}));
    EXPECT_EQ(path(33), tree.file("ports/COM33"));
    EXPECT_EQ(path(5), tree.file("ports/com5"));
    // The device whose number was taken moves to the numbers from 161 on.
    EXPECT_EQ(path(161), tree.file("dev/ttyUSB0"));
    EXPECT_EQ(path(9), "");
}

// Numbers that network ports hold (ports.ini) move the machine's devices
// from COM161 up, as a ports/ link does: nothing becomes unreachable.
TEST_F(PortListTest, NumbersANetworkPortHoldsMoveTheirDevicesUpAsALinkDoes) {
    Pty pty;
    addDevice("ttyS0", "4");
    addDevice("ttyUSB0");
    addDevice("ttyAMA0");
    tree.symlink(pty.slavePath(), "ports/com5");
    tree.symlink(pty.slavePath(), "ports/com7");  // the same device under two links
    const struct {
        const char* what;
        std::set<int> reserved;
        std::vector<int> numbers;
        std::map<int, std::string> paths;
    } cases[] = {
        {"none reserved",
         {},
         {1, 5, 7, 33, 161},
         {{1, "dev/ttyS0"}, {5, "ports/com5"}, {33, "dev/ttyUSB0"}, {161, "dev/ttyAMA0"}}},
        {"COM1 held: ttyS0 moves",
         {1},
         {5, 7, 33, 161, 162},
         {{1, ""}, {161, "dev/ttyAMA0"}, {162, "dev/ttyS0"}}},
        {"a link's number held: the link moves first",
         {5, 33},
         {1, 7, 161, 162, 163},
         {{5, ""}, {161, "ports/com5"}, {162, "dev/ttyAMA0"}, {163, "dev/ttyUSB0"}}},
        {"161 held too: the moved ones go round it",
         {1, 161},
         {5, 7, 33, 162, 163},
         {{161, ""}, {162, "dev/ttyAMA0"}, {163, "dev/ttyS0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        roots.reserved = c.reserved;
        EXPECT_EQ(numbers(), c.numbers);
        for (const auto& [number, file] : c.paths)
            EXPECT_EQ(path(number), file.empty() ? "" : tree.file(file)) << number;
    }
}

TEST_F(PortListTest, MissingFoldersGiveAnEmptyList) {
    roots = {tree.file("none"), tree.file("none"), tree.file("none"), "", {}};
    EXPECT_EQ(numbers(), std::vector<int>{});
    EXPECT_EQ(path(1), "");
}

}  // namespace
