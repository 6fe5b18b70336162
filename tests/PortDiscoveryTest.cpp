#include "serial/PortDiscovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Numbers = std::optional<std::vector<int>>;

// Entries are port numbers counted from 1 and the table counts from 0, hence the minus one: {3, 1,
// 10} gives entries 1, 3, 10 and the names at 0, 2 and 9.
std::vector<std::string> Listed(const Numbers& numbers) {
    DiscoveredPortArray ports{};
    const uint8_t count = DiscoverPorts(numbers, ports);
    const PortNameTableType names = MakePortNameTable();
    std::vector<std::string> listed;
    for (int i = 0; i < count; ++i) listed.push_back(names[ports[i] - 1]);
    return listed;
}

TEST(PortNameTable, NamesCom1ToCom256) {
    const PortNameTableType names = MakePortNameTable();
    EXPECT_EQ(names[0], "COM1");
    EXPECT_EQ(names[8], "COM9");
    EXPECT_EQ(names[9], "COM10");
    EXPECT_EQ(names[98], "COM99");
    EXPECT_EQ(names[99], "COM100");
    EXPECT_EQ(names[255], "COM256");
}

// The port key's texts: the index of the port each names, -1 for none.
TEST(PortNameTable, MatchesThePortKeysTexts) {
    const struct {
        std::string text;
        int index;
    } cases[] = {
        {"COM1", 0},
        {"COM9", 8},
        {"COM10", 9},
        {"COM99", 98},
        {"COM100", 99},
        {"COM256", 255},
        {"ABC7", 6},                       // the first three characters are not compared
        {std::string("COM4\0xyz", 8), 3},  // the text ends at a NUL
        {"COM0", -1},
        {"COM300", -1},
        {"COM", -1},
        {"COM05", -1},
        {"COMX", -1},
        {"COM1234", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchPortName(c.text), c.index) << c.text;
}

TEST(PortDiscovery, ListsThePortsTheNumbersName) {
    struct Case {
        const char* what;
        Numbers numbers;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"sorted by number, not by text", std::vector<int>{3, 1, 10}, {"COM1", "COM3", "COM10"}},
        {"two before ten", std::vector<int>{10, 2}, {"COM2", "COM10"}},
        {"the highest port", std::vector<int>{256}, {"COM256"}},
        {"a duplicate is listed twice", std::vector<int>{2, 2}, {"COM2", "COM2"}},
        {"no key", std::nullopt, {}},
        {"an empty key", std::vector<int>{}, {}},
        {"numbers naming no port are left out", std::vector<int>{0, 257, -1, 1000, 5}, {"COM5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Listed(c.numbers), c.listed);
    }
}

TEST(PortDiscovery, ListsAtMost255Ports) {
    std::vector<int> numbers;
    // Gives 1 to 256 and then 1 to 44 again. The list is cut to the first 255 numbers before it is
    // sorted, so the last entry is 255; sorting all 300 first would put 211 there.
    for (int i = 0; i < 300; ++i) numbers.push_back(i % 256 + 1);
    DiscoveredPortArray ports{};
    EXPECT_EQ(DiscoverPorts(numbers, ports), 255);
    EXPECT_EQ(ports[0], 1);
    EXPECT_EQ(ports[254], 255);
}

TEST(PortDiscovery, LeavesEntriesBeyondTheCountAlone) {
    DiscoveredPortArray ports{};
    // 42 marks the entries, so a write past the returned count would show.
    ports.fill(42);
    ASSERT_EQ(DiscoverPorts(std::vector<int>{9, 1}, ports), 2);
    EXPECT_EQ(ports[0], 1);
    EXPECT_EQ(ports[1], 9);
    EXPECT_EQ(ports[2], 42);
}

}  // namespace
