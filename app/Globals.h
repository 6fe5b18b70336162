#pragma once

// The panel's process-wide values. They live for the whole run; the serial
// port is built first and so destroyed last, closing a port left open.

#include "i18n/Captions.h"
#include "led/LedGeometry.h"
#include "serial/PortDiscovery.h"
#include "serial/Serialport.h"

#include <cstdint>

extern TSerialPort SerialPort;
extern CaptionTableType CaptionTable;
extern PortNameTableType PortNameTable;

extern uint8_t LanguageIndex;  // 0 Chinese, 1 English
extern DiscoveredPortArray DiscoveredPorts;
extern uint8_t DiscoveredPortCount;
extern LedGeometryValues LedGeometry;
