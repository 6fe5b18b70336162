// The Linux port list: COM numbers for the kernel's serial devices and for
// the comN links in the overrides folder, by a fixed rule so that a number
// stays with its kind of device across plugging.

#include "PortList.h"

#include "network/NetworkPorts.h"
#include "platform/PosixFiles.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace {

constexpr int kHighestPort = 256;
constexpr int kFirstOverflowPort = 161;

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;  // follows links: a dangling link does not exist
}

bool LinkOrEntryExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Splits "ttyUSB12" into "ttyUSB" and 12; number -1 when the name has no
// trailing digits.
std::pair<std::string, long> SplitName(const std::string& name) {
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    if (digits == name.size() || name.size() - digits > 6) return {name, -1};
    return {name.substr(0, digits), std::strtol(name.c_str() + digits, nullptr, 10)};
}

// A ttyS line that the 8250 driver reserves without a UART behind it.
bool IsPlaceholderUart(const std::string& sysEntry, const std::string& devPath) {
    if (!LinkOrEntryExists(sysEntry + "/device/driver") && !LinkOrEntryExists(sysEntry + "/type")) {
        return true;
    }
    std::ifstream typeFile(sysEntry + "/type");
    int type = -1;
    if (typeFile >> type) return type == PORT_UNKNOWN;

    // No sysfs type: ask the driver. Opening a line without a UART fails.
    const int fd = open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EIO || errno == ENXIO || errno == ENODEV;
    serial_struct info{};
    const bool unknown = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
    close(fd);
    return unknown;
}

// The COM number a kernel device asks for by its name; 0 for the families
// numbered from kFirstOverflowPort upwards.
int PreferredNumber(const std::string& family, long k) {
    if (family == "ttyS" && k >= 0 && k < 32) return static_cast<int>(k) + 1;
    if (family == "ttyUSB" && k >= 0 && k < 64) return static_cast<int>(k) + 33;
    if (family == "ttyACM" && k >= 0 && k < 64) return static_cast<int>(k) + 97;
    return 0;
}

bool NaturalLess(const std::string& a, const std::string& b) {
    const auto sa = SplitName(a);
    const auto sb = SplitName(b);
    if (sa.first != sb.first) return sa.first < sb.first;
    return sa.second != sb.second ? sa.second < sb.second : a < b;
}

std::map<int, std::string> BuildPortMap(const PortListRoots& roots) {
    std::map<int, std::string> ports;
    std::set<std::string> reached;

    // Devices whose number is held by another: numbered from COM161 up, the
    // overrides' first, in name order.
    std::vector<std::string> overflow;
    std::vector<std::string> links = FolderEntries(roots.overrides);
    std::sort(links.begin(), links.end(), NaturalLess);
    for (const std::string& name : links) {
        // "com5", "COM17": named as ports.ini's keys are; a number outside
        // 1-256 names no port.
        const int number = ComNumber(name);
        const std::string path = roots.overrides + "/" + name;
        if (number <= 0 || ports.count(number) || !Exists(path)) continue;
        reached.insert(RealPath(path));
        if (roots.reserved.count(number)) {
            overflow.push_back(path);  // a network port holds its number
        } else {
            ports[number] = path;
        }
    }

    std::vector<std::string> names = FolderEntries(roots.sysTty);
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) {
        const std::string sysEntry = roots.sysTty + "/" + name;
        const std::string devPath = roots.dev + "/" + name;
        // Consoles, pseudo-terminals and the like have no device behind them.
        if (!LinkOrEntryExists(sysEntry + "/device") || !Exists(devPath)) continue;
        if (reached.count(RealPath(devPath))) continue;
        const auto [family, k] = SplitName(name);
        if (family == "ttyS" && IsPlaceholderUart(sysEntry, devPath)) continue;
        const int number = PreferredNumber(family, k);
        if (number != 0 && !ports.count(number) && !roots.reserved.count(number)) {
            ports[number] = devPath;
        } else {
            overflow.push_back(devPath);  // its number is pinned to another device
        }
    }

    int next = kFirstOverflowPort;
    for (const std::string& devPath : overflow) {
        while (next <= kHighestPort && (ports.count(next) || roots.reserved.count(next))) ++next;
        if (next > kHighestPort) break;
        ports[next++] = devPath;
    }
    return ports;
}

std::string MachineLockFolder() {
    for (const char* folder : {"/run/lock", "/var/lock"}) {
        struct stat st {};
        if (stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) return folder;
    }
    return "";
}

// The machine's own device folders, with the overrides in `overrides`.
PortListRoots MachineRootsWith(std::string overrides) {
    return {std::move(overrides), "/dev", "/sys/class/tty", MachineLockFolder(), {}};
}

}  // namespace

PortListRoots ProgramPortListRoots(const std::string& programFolder) {
    return MachineRootsWith(programFolder + "/ports");
}

const PortListRoots& MachinePortListRoots() {
    static const PortListRoots roots = MachineRootsWith("ports");
    return roots;
}

std::optional<std::vector<int>> ReadSerialPortNumbers(const PortListRoots& roots) {
    std::vector<int> numbers;
    for (const auto& entry : BuildPortMap(roots)) numbers.push_back(entry.first);
    return numbers;
}

std::string SerialDevicePath(const PortListRoots& roots, int portNumber) {
    const auto ports = BuildPortMap(roots);
    const auto it = ports.find(portNumber);
    return it == ports.end() ? std::string() : it->second;
}

std::map<int, std::string> PortDeviceNames(const PortListRoots& roots) {
    std::map<int, std::string> names = BuildPortMap(roots);
    for (auto& entry : names) entry.second = RealPath(entry.second);
    return names;
}
