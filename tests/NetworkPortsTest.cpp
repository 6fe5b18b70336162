// ports.ini: which lines name a network port, and why the others do not.

#include "network/NetworkPorts.h"
#include "serial/PortDiscovery.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkAddress, ReadsTheSchemesHostsAndPortsOfDeviceServers) {
    struct Case {
        const char* text;
        AddressProblem problem;
        const char* written;  // Text() of what it names
    };
    const Case cases[] = {
        {"tcp://192.168.1.50:4001", AddressProblem::None, "tcp://192.168.1.50:4001"},
        {"rfc2217://rack-2.local:2217", AddressProblem::None, "rfc2217://rack-2.local:2217"},
        {"TCP://Rack-2:4999/", AddressProblem::None, "tcp://Rack-2:4999"},
        {"tcp://[::1]:7000", AddressProblem::None, "tcp://[::1]:7000"},
        {"rfc2217://[fe80::1%eth0]:2217", AddressProblem::None, "rfc2217://[fe80::1%eth0]:2217"},
        {"tcp://[::ffff:10.0.0.1]:1", AddressProblem::None, "tcp://[::ffff:10.0.0.1]:1"},
        {"telnet://host:23", AddressProblem::UnknownScheme, nullptr},
        {"192.168.1.50:4001", AddressProblem::UnknownScheme, nullptr},
        {"tcp://192.168.1.50", AddressProblem::NoPort, nullptr},
        {"tcp://host:", AddressProblem::NoPort, nullptr},
        {"tcp://[::1]", AddressProblem::NoPort, nullptr},
        {"tcp://host:0", AddressProblem::BadPort, nullptr},
        {"tcp://host:65536", AddressProblem::BadPort, nullptr},
        {"tcp://host:40x1", AddressProblem::BadPort, nullptr},
        {"tcp://300.1.1.1:4001", AddressProblem::BadHost, nullptr},
        {"tcp://1.2.3:4001", AddressProblem::BadHost, nullptr},
        {"tcp://-rack:4001", AddressProblem::BadHost, nullptr},
        {"tcp://rack 2:4001", AddressProblem::BadHost, nullptr},
        {"tcp://a;rm -rf:4001", AddressProblem::BadHost, nullptr},
        {"tcp://[1::2::3]:4001", AddressProblem::BadHost, nullptr},
        {"tcp://::1:4001", AddressProblem::BadHost, nullptr},
        {"tcp://:4001", AddressProblem::BadHost, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AddressProblem problem;
        const auto address = ParseNetworkAddress(c.text, &problem);
        // The parser must set this on success too, to None.
        EXPECT_EQ(problem, c.problem);
        ASSERT_EQ(address.has_value(), c.written != nullptr);
        if (address) {
            EXPECT_EQ(address->Text(), c.written);
        }
    }
}

TEST(NetworkPorts, GoodLinesNamePortsAndBadOnesSayWhy) {
    const std::string text =
        "[Other]\r\nCOM5=tcp://elsewhere:1\r\n"
        "[network]\r\n"
        "; the rack\r\n"
        "COM20=tcp://192.168.1.50:4001\r\n"
        "com21 = \"rfc2217://rack-2.local:2217\"\r\n"
        "COM300=tcp://host:1\r\n"
        "COM021=tcp://host:1\r\n"
        "PORT7=tcp://host:1\r\n"
        "COM20=tcp://other:1\r\n"
        "COM22\r\n"
        "COM23=ssh://host:22\r\n"
        "COM24=tcp://host\r\n"
        "COM25=tcp://host:99999\r\n"
        "COM26=tcp://bad_host:1\r\n"
        "COM27=\r\n";
    const NetworkPortTable table = ParseNetworkPorts(text);
    ASSERT_EQ(table.ports.size(), 2u);
    EXPECT_EQ(table.ports.at(20).Text(), "tcp://192.168.1.50:4001");
    EXPECT_EQ(table.ports.at(21).scheme, NetworkScheme::Rfc2217);
    using P = NetworkPortProblem;
    const std::vector<std::pair<std::string, P>> expected = {
        {"COM300=tcp://host:1", P::NumberOutside},
        {"COM021=tcp://host:1", P::BadName},
        {"PORT7=tcp://host:1", P::BadName},
        {"COM20=tcp://other:1", P::Repeated},
        {"COM22", P::NoAddress},
        {"COM23=ssh://host:22", P::UnknownScheme},
        {"COM24=tcp://host", P::NoPort},
        {"COM25=tcp://host:99999", P::BadPort},
        {"COM26=tcp://bad_host:1", P::BadHost},
        {"COM27=", P::NoAddress},
    };
    ASSERT_EQ(table.rejected.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.rejected[i].line, expected[i].first);
        EXPECT_EQ(table.rejected[i].problem, expected[i].second) << expected[i].first;
    }
}

TEST(NetworkPorts, ANetworkPortWinsItsNumberFromTheMachinesPort) {
    NetworkPortTable table = ParseNetworkPorts("[Network]\nCOM3=tcp://rack:4001\nCOM40=tcp://rack:4002\n");
    // The machine's COM3 twice (two values of the port key name it).
    const auto numbers = WithNetworkPorts(std::vector<int>{1, 3, 3, 7}, table);
    ASSERT_TRUE(numbers);
    // Both of the machine's 3s are gone, and the network ports follow the remaining numbers. The
    // list is not sorted yet; that comes out of DiscoverPorts().
    EXPECT_EQ(*numbers, (std::vector<int>{1, 7, 3, 40}));
    DiscoveredPortArray ports{};
    EXPECT_EQ(DiscoverPorts(numbers, ports), 4);
    // Only as many entries as were counted are compared.
    EXPECT_EQ(std::vector<int>(ports.begin(), ports.begin() + 4), (std::vector<int>{1, 3, 7, 40}));
    // No port key at all: the network ports alone; none either: no list.
    EXPECT_EQ(*WithNetworkPorts(std::nullopt, table), (std::vector<int>{3, 40}));
    // No list is not the same as an empty one: the result here is nullopt.
    EXPECT_FALSE(WithNetworkPorts(std::nullopt, NetworkPortTable{}));
}

}  // namespace
