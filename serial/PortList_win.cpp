// The Windows port list: the values of HKLM\Hardware\DeviceMap\SerialComm.

#include "PortList.h"

#include "PortDiscovery.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

// Windows names its ports itself: the Linux roots play no part.
PortListRoots ProgramPortListRoots(const std::string&) { return {}; }

const PortListRoots& MachinePortListRoots() {
    static const PortListRoots roots{};
    return roots;
}

namespace {

// The values of the port key, name ("\Device\Serial0") and data ("COM1"),
// in the registry's order; nullopt when the key cannot be opened. A value
// that cannot be read (its name or data too long) names no port we could
// open: it is left out.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadSerialCommKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[256];
        DWORD dataSize = sizeof data;
        const LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;
        const char* text = reinterpret_cast<const char*>(data);
        values.emplace_back(std::string(name, nameSize), std::string(text, strnlen(text, dataSize)));
    }
    RegCloseKey(key);
    return values;
}

// The machine's ports that a reserved number (a network port's) displaces,
// by the number the panel gives them instead, as on Linux the next free
// number from COM161 up: each with its value name and data, which opens it.
struct MovedPort {
    std::string name;  // "\\Device\\Serial0"
    std::string data;  // "COM1"
};
std::map<int, MovedPort> MovedPorts(const std::vector<std::pair<std::string, std::string>>& entries,
                                    const PortListRoots& roots) {
    std::set<int> taken = roots.reserved;
    for (const auto& entry : entries) taken.insert(MatchPortName(entry.second) + 1);
    std::map<int, MovedPort> moved;
    int next = 161;
    for (const auto& [name, data] : entries) {
        if (!roots.reserved.count(MatchPortName(data) + 1)) continue;
        while (next <= 256 && taken.count(next)) ++next;
        if (next > 256) break;
        moved[next++] = {name, data};
    }
    return moved;
}

}  // namespace

std::optional<std::vector<std::string>> ReadSerialCommValues(const PortListRoots& roots) {
    const auto entries = ReadSerialCommKey();
    if (!entries) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& entry : *entries) {
        if (!roots.reserved.count(MatchPortName(entry.second) + 1)) values.push_back(entry.second);
    }
    for (const auto& entry : MovedPorts(*entries, roots)) values.push_back("COM" + std::to_string(entry.first));
    return values;
}

std::string SerialDevicePath(const PortListRoots& roots, int portNumber) {
    // A moved port opens by the name Windows gives it.
    if (!roots.reserved.empty() && portNumber >= 161) {
        if (const auto entries = ReadSerialCommKey()) {
            const auto moved = MovedPorts(*entries, roots);
            const auto found = moved.find(portNumber);
            if (found != moved.end()) return "\\\\.\\" + found->second.data;
        }
    }
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\com%d", portNumber);
    return path;
}

std::map<int, std::string> PortDeviceNames(const PortListRoots& roots) {
    std::map<int, std::string> names;
    const auto entries = ReadSerialCommKey();
    if (!entries) return names;
    for (const auto& entry : *entries) {
        const int index = MatchPortName(entry.second);
        if (index >= 0 && !roots.reserved.count(index + 1)) names.emplace(index + 1, entry.first);  // the first counts
    }
    // A moved port says which of the machine's ports it is.
    for (const auto& [number, port] : MovedPorts(*entries, roots)) names[number] = port.name + " (" + port.data + ")";
    return names;
}
