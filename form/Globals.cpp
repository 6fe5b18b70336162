#include "Globals.h"

PanelGlobals& Globals() {
    static PanelGlobals globals;
    return globals;
}

void ResetGlobals() {
    PanelGlobals& g = Globals();
    g.SerialPort.Close();
    g.PortRoots = MachinePortListRoots();
    g.CaptionTable = BuiltInCaptions();
    g.PortNameTable = MakePortNameTable();
    g.LanguageIndex = 0;
    g.DiscoveredPorts = {};
    g.DiscoveredPortCount = 0;
    g.LedGeometry = kLedInitialValues;
    g.LastPortNumber = 0;
    g.PortDevices.clear();
}
