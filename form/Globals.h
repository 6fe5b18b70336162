#pragma once

// The panel's process-wide values, in one place. They live for the whole run,
// built in this order and destroyed in the reverse order: the serial port
// goes last but for the port-list roots it looks its devices up in, and
// closes a port that is still open.

#include "i18n/Captions.h"
#include "led/LedGeometry.h"
#include "network/NetworkPorts.h"
#include "serial/PortDiscovery.h"
#include "serial/PortList.h"
#include "serial/Serialport.h"

#include <cstdint>
#include <map>
#include <string>

struct PanelGlobals {
    PortListRoots PortRoots = MachinePortListRoots();  // where COM numbers lead on Linux
    NetworkPortTable NetworkPorts;  // the COM numbers that lead to serial device servers (ports.ini)
    TSerialPort SerialPort{PortRoots, &NetworkPorts};
    CaptionTableType CaptionTable = BuiltInCaptions();
    PortNameTableType PortNameTable = MakePortNameTable();

    uint8_t LanguageIndex = 0;  // 0 Chinese, 1 English
    DiscoveredPortArray DiscoveredPorts{};
    uint8_t DiscoveredPortCount = 0;
    LedGeometryValues LedGeometry = kLedInitialValues;
    int LastPortNumber = 0;  // the COM number the connect button last tried, 0: none
    std::map<int, std::string> PortDevices;  // the device behind each COM number, at the last scan
};

// The one instance, built on first use with the initial values above.
PanelGlobals& Globals();

// Replaces the instance with a fresh one, as at program start: the old one
// is destroyed (its port closed) and a new one built in the same order (for
// tests, which run many panels in one process). References taken before
// this name the old instance no more.
void ResetGlobals();
