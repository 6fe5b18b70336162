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
    case 4: first = 0, last = 8; break;
    case 5: first = 9, last = 98; break;
    case 6: first = 99, last = 255; break;
    default: return -1;
    }
    static const PortNameTableType names = MakePortNameTable();
    for (int i = first; i <= last; ++i) {
        if (names[i].compare(3, std::string::npos, data, 3, std::string::npos) == 0) return i;
    }
    return -1;
}

uint8_t DiscoverPorts(const std::optional<std::vector<std::string>>& values,
                      DiscoveredPortArray& ports) {
    if (!values) return 0;
    int count = 0;
    for (const std::string& value : *values) {
        if (count == kMaxDiscoveredPorts) break;
        const int index = MatchPortName(value);
        if (index < 0) continue;
        ports[count++] = static_cast<int16_t>(index);
    }
    std::sort(ports.begin(), ports.begin() + count);
    return static_cast<uint8_t>(count);
}

std::optional<std::vector<std::string>> WithNetworkPorts(const std::optional<std::vector<std::string>>& values,
                                                         const NetworkPortTable& network) {
    if (!values && network.ports.empty()) return std::nullopt;
    std::vector<std::string> all;
    if (values) {
        for (const std::string& value : *values) {
            if (!network.ports.count(MatchPortName(value) + 1)) all.push_back(value);
        }
    }
    for (const auto& entry : network.ports) all.push_back("COM" + std::to_string(entry.first));
    return all;
}
