#include "Globals.h"

// Defined in one file so that they are built in this order.
TSerialPort SerialPort;
CaptionTableType CaptionTable = BuiltInCaptions();
PortNameTableType PortNameTable = MakePortNameTable();

uint8_t LanguageIndex = 0;
DiscoveredPortArray DiscoveredPorts{};
uint8_t DiscoveredPortCount = 0;
LedGeometryValues LedGeometry = kLedInitialValues;
