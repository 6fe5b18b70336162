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

using DiscoveredPortArray = std::array<int16_t, 256>;

// At most this many ports are listed; further values are not.
constexpr int kMaxDiscoveredPorts = 255;

// Fills `ports` with the sorted indexes of the ports that `values` name and
// returns how many are in use. A value naming no port is skipped; entries
// beyond the count are left as they were. No key (nullopt) gives 0.
// `values` (the machine's own ports) with the network ports added as
// "COMn"; a value of a number that the network ports name is left out, so
// that the network port wins it. No key (nullopt) with network ports gives
// those alone.
std::optional<std::vector<std::string>> WithNetworkPorts(const std::optional<std::vector<std::string>>& values,
                                                         const NetworkPortTable& network);

uint8_t DiscoverPorts(const std::optional<std::vector<std::string>>& values,
                      DiscoveredPortArray& ports);
