// TForm1's port selector: the list of the machine's serial ports and the
// connect/disconnect button.

#include "Globals.h"
#include "Unit1.h"
#include "i18n/Texts.h"

namespace {

constexpr int kBaudRate = 9600;

}  // namespace

void TForm1::Button_reflashClick() {
    PanelGlobals& g = Globals();
    // The machine's own ports and the network ports of ports.ini beside the
    // program, which win a number both name.
    g.NetworkPorts = ReadNetworkPorts(m_paths.programFolder + "/" + kNetworkPortsFile);
    // The machine's devices are numbered around the network ports' numbers.
    g.PortRoots.reserved.clear();
    for (const auto& entry : g.NetworkPorts.ports) g.PortRoots.reserved.insert(entry.first);
    g.DiscoveredPortCount =
        DiscoverPorts(WithNetworkPorts(ReadSerialCommValues(g.PortRoots), g.NetworkPorts), g.DiscoveredPorts);
    g.PortDevices = PortDeviceNames(g.PortRoots);
    for (const auto& [number, address] : g.NetworkPorts.ports) g.PortDevices[number] = address.Text();
    std::vector<std::string> names;
    for (int n = 0; n < g.DiscoveredPortCount; ++n) names.push_back(g.PortNameTable[g.DiscoveredPorts[n]]);
    m_view.FillList(Control::ComboBox_COM, names);
    m_view.Select(Control::ComboBox_COM, 0);
    UpdatePortToolTips();
}

void TForm1::com_connectClick() {
    PanelGlobals& g = Globals();
    // The operator decides from now on: a lost port is not opened again
    // for a client, and one the operator closes stays closed.
    m_portLost = false;
    if (g.SerialPort.IsOpened()) {
        g.SerialPort.Close();
        ApplyCaptions();
        return;
    }
    if (g.DiscoveredPortCount == 0) return;
    // Nothing selected (the operator cleared the field): nothing to open.
    const int item = m_view.SelectedIndex(Control::ComboBox_COM);
    if (item < 0 || item >= g.DiscoveredPortCount) return;

    g.LastPortNumber = g.DiscoveredPorts[item] + 1;
    OpenPort(g.LastPortNumber);
    if (!g.SerialPort.IsOpened()) {
        ShowBox(PanelView::BoxIcon::Information, g.CaptionTable[CaptionEntry(kPairPortOpenTitle, g.LanguageIndex)],
                g.CaptionTable[CaptionEntry(kPairPortOpenError, g.LanguageIndex)]);
    }
    ApplyCaptions();
}

void TForm1::ReopenLostPort() {
    PanelGlobals& g = Globals();
    if (!m_reconnect || !m_portLost || g.SerialPort.IsOpened() || g.LastPortNumber <= 0) return;
    // Unattended: no box; a port that does not open leaves the command to
    // the not-connected line, and the next client command tries again.
    AppendLogLine(TextOf(Text::ControlReconnecting, g.LanguageIndex, "COM" + std::to_string(g.LastPortNumber)));
    if (OpenPort(g.LastPortNumber)) m_portLost = false;
    ApplyCaptions();
}

bool TForm1::OpenPort(int portNumber) {
    // A network port may take up to 3 s: the window says it is waiting.
    m_view.SetBusy(true);
    const bool opened = Globals().SerialPort.Open(portNumber, kBaudRate);
    m_view.SetBusy(false);
    return opened;
}

void TForm1::WatchLineWhileOpen() {
    const bool open = Globals().SerialPort.IsOpened();
    if (open && !m_lineWatch) {
        m_lineWatch = std::make_unique<Ticker>(250, [this, alive = std::weak_ptr<bool>(m_alive)] {
            m_view.CallSoon([this, alive] {
                if (!alive.expired()) CheckLine();
            });
        });
    } else if (!open) {
        m_lineWatch.reset();
    }
}

void TForm1::CheckLine() {
    TSerialPort& port = Globals().SerialPort;
    if (!port.IsOpened() || port.Watch()) return;
    port.Close();
    m_portLost = true;
    ApplyCaptions();
}
