#pragma once

#include "network/NetworkPorts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "COM1" ... "COM256": entry i names the port opened with number i + 1.
using PortNameTableType = std::array<std::string, 256>;
PortNameTableType MakePortNameTable();

// Index into the port name table that a port key value names, matched on the
// characters after the first three and by length (4: COM1-9, 5: COM10-99,
// 6: COM100-256); -1 when it names none.
int MatchPortName(const std::string& valueData);

// The COM numbers of the listed ports, 1 ... 256.
using DiscoveredPortArray = std::array<int, 256>;

// At most this many ports are listed; further numbers are not.
constexpr int kMaxDiscoveredPorts = 255;

// `numbers` (the machine's own ports) with the network ports' numbers
// added; a number that the network ports name is left out of `numbers`, so
// that the network port wins it. No key (nullopt) with network ports gives
// those alone.
std::optional<std::vector<int>> WithNetworkPorts(const std::optional<std::vector<int>>& numbers,
                                                 const NetworkPortTable& network);

// Fills `ports` with the sorted port numbers of `numbers` and returns how
// many are in use. A number outside 1 ... 256 names no port and is skipped;
// entries beyond the count are left as they were. No key (nullopt) gives 0.
uint8_t DiscoverPorts(const std::optional<std::vector<int>>& numbers, DiscoveredPortArray& ports);
