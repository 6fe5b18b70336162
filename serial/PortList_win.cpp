// The Windows port list: the values of HKLM\Hardware\DeviceMap\SerialComm.

#include "PortList.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Windows names its ports itself: the Linux roots play no part.
const PortListRoots& MachinePortListRoots() {
    static const PortListRoots roots{};
    return roots;
}

std::optional<std::vector<std::string>> ReadSerialCommValues(const PortListRoots&) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[256];
        DWORD dataSize = sizeof data;
        const LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // A value that cannot be read (its name or data too long) names no
        // port we could open: it is left out.
        if (result != ERROR_SUCCESS) continue;
        const char* text = reinterpret_cast<const char*>(data);
        values.emplace_back(text, strnlen(text, dataSize));
    }
    RegCloseKey(key);
    return values;
}

std::string SerialDevicePath(const PortListRoots&, int portNumber) {
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\com%d", portNumber);
    return path;
}

std::string PortDeviceName(const PortListRoots&, int portNumber) {
    const std::string wanted = "COM" + std::to_string(portNumber);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "";
    }
    std::string found;
    for (DWORD i = 0; found.empty(); ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[256];
        DWORD dataSize = sizeof data;
        const LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;
        const char* text = reinterpret_cast<const char*>(data);
        if (_stricmp(std::string(text, strnlen(text, dataSize)).c_str(), wanted.c_str()) == 0) found = name;
    }
    RegCloseKey(key);
    return found;
}
