// The port list from the registry's SerialComm key. The system fills the key
// with its own ports, so the test adds values of its own beside them and
// looks at those.

#include "serial/PortDiscovery.h"
#include "serial/PortList.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kKey = "Hardware\\DeviceMap\\SerialComm";

class PortListWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        baseline = ReadSerialPortNumbers(MachinePortListRoots()).value_or(std::vector<int>{});
    }
    void TearDown() override {
        for (const std::string& name : added) RegDeleteValueA(key, name.c_str());
        RegCloseKey(key);
    }
    void add(const std::string& data) {
        const std::string name = "\\Device\\LcdWallTest" + std::to_string(added.size());
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.size() + 1)),
                  ERROR_SUCCESS);
        added.push_back(name);
    }
    // The names listed, less one of each that the system had listed already.
    std::vector<std::string> listedBeyondBaseline() {
        DiscoveredPortArray ports{};
        const uint8_t count = DiscoverPorts(ReadSerialPortNumbers(MachinePortListRoots()), ports);
        std::map<int, int> before;
        for (const int number : baseline) ++before[number];
        const PortNameTableType names = MakePortNameTable();
        std::vector<std::string> listed;
        for (int i = 0; i < count; ++i) {
            if (before[ports[i]] > 0) {
                --before[ports[i]];
                continue;
            }
            listed.push_back(names[ports[i] - 1]);
        }
        return listed;
    }

    HKEY key = nullptr;
    std::vector<int> baseline;
    std::vector<std::string> added;
};

TEST_F(PortListWinTest, ListsTheKeysValuesByPortNumber) {
    add("COM3");
    add("COM1");
    add("COM10");
    add("COM256");
    add("ABC7");
    add("COM200");
    add("COM200");
    add("COM0");
    add("COM300");
    EXPECT_EQ(listedBeyondBaseline(),
              (std::vector<std::string>{"COM1", "COM3", "COM7", "COM10", "COM200", "COM200", "COM256"}));
}

// A number a network port holds moves the machine's port to the numbers
// from COM161 up, where it opens by the name Windows gives it.
TEST_F(PortListWinTest, ANetworkPortsNumberMovesTheMachinesPortUp) {
    add("COM57");
    PortListRoots roots;
    roots.reserved = {57};
    const std::vector<int> numbers = ReadSerialPortNumbers(roots).value();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 57), 0);
    const auto moved = std::find_if(numbers.begin(), numbers.end(), [](int n) { return n >= 161; });
    ASSERT_NE(moved, numbers.end());
    const int number = *moved;
    EXPECT_EQ(SerialDevicePath(roots, number), "\\\\.\\COM57");
    EXPECT_EQ(PortDeviceNames(roots)[number], added.back() + " (COM57)");
    EXPECT_EQ(PortDeviceNames(roots).count(57), 0u);
}

TEST(PortListWin, DevicePathsAreWindowsComNames) {
    EXPECT_EQ(SerialDevicePath(MachinePortListRoots(), 12), "\\\\.\\com12");
    EXPECT_EQ(SerialDevicePath(MachinePortListRoots(), 256), "\\\\.\\com256");
}

}  // namespace
