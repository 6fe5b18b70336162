#include "serial/PortDiscovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::optional<std::vector<std::string>>;

std::vector<std::string> Listed(const Values& values) {
    DiscoveredPortArray ports{};
    const uint8_t count = DiscoverPorts(values, ports);
    const PortNameTableType names = MakePortNameTable();
    std::vector<std::string> listed;
    for (int i = 0; i < count; ++i) listed.push_back(names[ports[i]]);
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

TEST(PortDiscovery, ListsThePortsTheValuesName) {
    struct Case {
        const char* what;
        Values values;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"sorted by number, not by text", std::vector<std::string>{"COM3", "COM1", "COM10"},
         {"COM1", "COM3", "COM10"}},
        {"two before ten", std::vector<std::string>{"COM10", "COM2"}, {"COM2", "COM10"}},
        {"the highest port", std::vector<std::string>{"COM256"}, {"COM256"}},
        {"the first three characters are not compared", std::vector<std::string>{"ABC7"}, {"COM7"}},
        {"a duplicate is listed twice", std::vector<std::string>{"COM2", "COM2"}, {"COM2", "COM2"}},
        {"no key", std::nullopt, {}},
        {"an empty key", std::vector<std::string>{}, {}},
        {"values naming no port are left out",
         std::vector<std::string>{"COM0", "COM300", "COM", "COM05", "COMX", "COM1234", "", "COM5"},
         {"COM5"}},
        {"the text ends at a NUL", std::vector<std::string>{std::string("COM4\0xyz", 8)}, {"COM4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Listed(c.values), c.listed);
    }
}

TEST(PortDiscovery, ListsAtMost255Ports) {
    std::vector<std::string> values;
    for (int i = 0; i < 300; ++i) values.push_back("COM" + std::to_string(i % 256 + 1));
    DiscoveredPortArray ports{};
    EXPECT_EQ(DiscoverPorts(values, ports), 255);
    EXPECT_EQ(ports[0], 0);
    EXPECT_EQ(ports[254], 254);
}

TEST(PortDiscovery, LeavesEntriesBeyondTheCountAlone) {
    DiscoveredPortArray ports{};
    ports.fill(42);
    ASSERT_EQ(DiscoverPorts(std::vector<std::string>{"COM9", "COM1"}, ports), 2);
    EXPECT_EQ(ports[0], 0);
    EXPECT_EQ(ports[1], 8);
    EXPECT_EQ(ports[2], 42);
}

}  // namespace
