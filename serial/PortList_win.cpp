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
PortListRoots ProgramPortListRoots(const std::string&) {
    return {};
}

const PortListRoots& MachinePortListRoots() {
    static const PortListRoots roots{};
    return roots;
}

namespace {

// One value of the port key, with the COM number its data names, read once.
struct SerialCommValue {
    std::string name;  // "\Device\Serial0"
    std::string data;  // "COM1"
    int number;        // 1 for "COM1" (MatchPortName); 0 when the data names no port
};

// The values of the port key, in the registry's order; nullopt when the key
// cannot be opened. A value that cannot be read (its name or data too long)
// names no port we could open: it is left out.
std::optional<std::vector<SerialCommValue>> ReadSerialCommKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<SerialCommValue> values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[256];
        DWORD dataSize = sizeof data;
        const LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;
        const char* text = reinterpret_cast<const char*>(data);
        std::string valueData(text, strnlen(text, dataSize));
        const int number = MatchPortName(valueData) + 1;
        values.push_back({std::string(name, nameSize), std::move(valueData), number});
    }
    RegCloseKey(key);
    return values;
}

// The machine's ports that a reserved number (a network port's) displaces,
// by the number the panel gives them instead, as on Linux the next free
// number from COM161 up: each with its value, whose data opens it.
std::map<int, SerialCommValue> MovedPorts(const std::vector<SerialCommValue>& entries,
                                          const PortListRoots& roots) {
    std::set<int> taken = roots.reserved;
    for (const SerialCommValue& entry : entries) taken.insert(entry.number);
    std::map<int, SerialCommValue> moved;
    int next = 161;
    for (const SerialCommValue& entry : entries) {
        if (!roots.reserved.count(entry.number)) continue;
        while (next <= 256 && taken.count(next)) ++next;
        if (next > 256) break;
        moved[next++] = entry;
    }
    return moved;
}

}  // namespace

std::optional<std::vector<int>> ReadSerialPortNumbers(const PortListRoots& roots) {
    const auto entries = ReadSerialCommKey();
    if (!entries) return std::nullopt;
    std::vector<int> numbers;
    for (const SerialCommValue& entry : *entries) {
        if (entry.number > 0 && !roots.reserved.count(entry.number)) numbers.push_back(entry.number);
    }
    for (const auto& entry : MovedPorts(*entries, roots)) numbers.push_back(entry.first);
    return numbers;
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
    for (const SerialCommValue& entry : *entries) {
        if (entry.number > 0 && !roots.reserved.count(entry.number)) {
            names.emplace(entry.number, entry.name);  // the first counts
        }
    }
    // A moved port says which of the machine's ports it is.
    for (const auto& [number, port] : MovedPorts(*entries, roots))
        names[number] = port.name + " (" + port.data + ")";
    return names;
}
