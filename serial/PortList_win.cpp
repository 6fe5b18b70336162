// The Windows port list: the values of HKLM\Hardware\DeviceMap\SerialComm.

#include "PortList.h"

#include "PortDiscovery.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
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

}  // namespace

std::optional<std::vector<std::string>> ReadSerialCommValues(const PortListRoots&) {
    const auto entries = ReadSerialCommKey();
    if (!entries) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& entry : *entries) values.push_back(entry.second);
    return values;
}

std::string SerialDevicePath(const PortListRoots&, int portNumber) {
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\com%d", portNumber);
    return path;
}

std::map<int, std::string> PortDeviceNames(const PortListRoots&) {
    std::map<int, std::string> names;
    const auto entries = ReadSerialCommKey();
    if (!entries) return names;
    for (const auto& entry : *entries) {
        const int index = MatchPortName(entry.second);
        if (index >= 0) names.emplace(index + 1, entry.first);  // a port's first value counts
    }
    return names;
}
