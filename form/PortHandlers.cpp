// TForm1's port selector: the list of the machine's serial ports and the
// connect/disconnect button.

#include "Unit1.h"
#include "i18n/Texts.h"

namespace {

constexpr int kBaudRate = 9600;

}  // namespace

void TForm1::Button_reflashClick() {
    // The machine's own ports and the network ports of ports.ini beside the
    // program, which win a number both name.
    m_networkPorts = ReadNetworkPorts(m_paths.programFolder + "/" + kNetworkPortsFile);
    // The machine's devices are numbered around the network ports' numbers.
    m_portRoots.reserved.clear();
    for (const auto& entry : m_networkPorts.ports) m_portRoots.reserved.insert(entry.first);
    m_discoveredPortCount = DiscoverPorts(
        WithNetworkPorts(ReadSerialPortNumbers(m_portRoots), m_networkPorts), m_discoveredPorts);
    m_portDevices = PortDeviceNames(m_portRoots);
    for (const auto& [number, address] : m_networkPorts.ports) m_portDevices[number] = address.Text();
    std::vector<std::string> names;
    for (int n = 0; n < m_discoveredPortCount; ++n) names.push_back(m_portNames[m_discoveredPorts[n] - 1]);
    m_view.FillList(Control::ComboBox_COM, names);
    m_view.Select(Control::ComboBox_COM, 0);
    UpdatePortToolTips();
}

void TForm1::com_connectClick() {
    // The operator decides from now on: a lost port is not opened again
    // for a client, and one the operator closes stays closed.
    m_portLost = false;
    if (m_port.IsOpened()) {
        m_port.Close();
        ApplyCaptions();
        return;
    }
    if (m_discoveredPortCount == 0) return;
    // Nothing selected (the operator cleared the field): nothing to open.
    const int item = m_view.SelectedIndex(Control::ComboBox_COM);
    if (item < 0 || item >= m_discoveredPortCount) return;

    m_lastPortNumber = m_discoveredPorts[item];
    OpenPort(m_lastPortNumber);
    if (!m_port.IsOpened()) {
        ShowBox(PanelView::BoxIcon::Information, m_captions[CaptionEntry(kPairPortOpenTitle, m_language)],
                m_captions[CaptionEntry(kPairPortOpenError, m_language)]);
    }
    ApplyCaptions();
}

void TForm1::ReopenLostPort() {
    if (!m_reconnect || !m_portLost || m_port.IsOpened() || m_lastPortNumber <= 0) return;
    // Unattended: no box; a port that does not open leaves the command to
    // the not-connected line, and the next client command tries again.
    AppendLogLine(TextOf(Text::ControlReconnecting, m_language, "COM" + std::to_string(m_lastPortNumber)));
    if (OpenPort(m_lastPortNumber)) m_portLost = false;
    ApplyCaptions();
}

bool TForm1::OpenPort(int portNumber) {
    // A network port may take up to 3 s: the window says it is waiting.
    m_view.SetBusy(true);
    const bool opened = m_port.Open(portNumber, kBaudRate);
    m_view.SetBusy(false);
    return opened;
}

void TForm1::WatchLineWhileOpen() {
    const bool open = m_port.IsOpened();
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
    if (!m_port.IsOpened() || m_port.Watch()) return;
    m_port.Close();
    m_portLost = true;
    ApplyCaptions();
}
