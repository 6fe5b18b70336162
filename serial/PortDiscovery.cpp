#include "PortDiscovery.h"

#include <algorithm>
#include <cstring>

PortNameTableType MakePortNameTable() {
    PortNameTableType table;
    for (int i = 0; i < 256; ++i) table[i] = "COM" + std::to_string(i + 1);
    return table;
}

int MatchPortName(const std::string& valueData) {
    // The registry hands over a NUL-terminated text; anything after a NUL is
    // not part of it.
    const std::string data = valueData.substr(0, std::strlen(valueData.c_str()));
    int first = 0;
    int last = 0;
    switch (data.size()) {
        case 4:
            first = 0, last = 8;
            break;
        case 5:
            first = 9, last = 98;
            break;
        case 6:
            first = 99, last = 255;
            break;
        default:
            return -1;
    }
    static const PortNameTableType names = MakePortNameTable();
    for (int i = first; i <= last; ++i) {
        if (names[i].compare(3, std::string::npos, data, 3, std::string::npos) == 0) return i;
    }
    return -1;
}

uint8_t DiscoverPorts(const std::optional<std::vector<int>>& numbers, DiscoveredPortArray& ports) {
    if (!numbers) return 0;
    int count = 0;
    for (const int number : *numbers) {
        // The cap keeps the count within uint8_t. It applies before sorting, so the numbers
        // dropped are the last in input order, not the highest.
        if (count == kMaxDiscoveredPorts) break;
        if (number < 1 || number > 256) continue;
        ports[count++] = number;
    }
    std::sort(ports.begin(), ports.begin() + count);
    return static_cast<uint8_t>(count);
}

std::optional<std::vector<int>> WithNetworkPorts(const std::optional<std::vector<int>>& numbers,
                                                 const NetworkPortTable& network) {
    if (!numbers && network.ports.empty()) return std::nullopt;
    std::vector<int> all;
    if (numbers) {
        for (const int number : *numbers) {
            if (!network.ports.count(number)) all.push_back(number);
        }
    }
    for (const auto& entry : network.ports) all.push_back(entry.first);
    return all;
}
