#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The machine's serial ports as the platform names them. On Windows this is
// the registry key Hardware\DeviceMap\SerialComm; on Linux our own list built
// from the ports/ overrides and the kernel's serial devices (README: "Serial
// port numbers on Linux").

// Where the Linux list looks. Tests point these at a fake tree; Windows
// names its ports itself and ignores them.
struct PortListRoots {
    std::string overrides;  // folder of comN links, normally <program folder>/ports
    std::string dev;        // normally /dev
    std::string sysTty;     // normally /sys/class/tty
    std::string locks;      // lock files shared with other serial programs, normally
                            // /run/lock; empty: none
    // COM numbers that other ports (the network ports of ports.ini) hold: a
    // machine device that would have one of them is numbered from COM161
    // up, as when a ports/ link holds its number. On both systems.
    std::set<int> reserved;
};

// The ports/ folder in `programFolder`, the machine's own /dev, /sys and
// lock folder.
PortListRoots ProgramPortListRoots(const std::string& programFolder);
// The same with ports/ in the working directory.
const PortListRoots& MachinePortListRoots();

// The COM number of each of the machine's ports, in the order the platform
// yields them, with the ports renumbered around the reserved numbers;
// nullopt when the port key cannot be opened. On Windows the key's texts
// ("COM3") are read with MatchPortName, and one naming no port is left out.
std::optional<std::vector<int>> ReadSerialPortNumbers(const PortListRoots& roots);

// The device to open for COM portNumber; empty when there is none.
std::string SerialDevicePath(const PortListRoots& roots, int portNumber);

// What the operator knows the device behind each COM number by, from one
// look at the machine: its path on Linux ("/dev/ttyUSB0", a ports/ link's
// target), the name the registry lists it under on Windows
// ("\Device\Serial0").
std::map<int, std::string> PortDeviceNames(const PortListRoots& roots);
