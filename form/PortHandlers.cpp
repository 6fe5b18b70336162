// TForm1's port selector: the list of the machine's serial ports and the
// connect/disconnect button, over the gateway's port.

#include "Unit1.h"
#include "i18n/Texts.h"

void TForm1::Button_reflashClick() {
    // The machine's own ports and the network ports of ports.ini beside the
    // program, which win a number both name.
    m_discoveredPortCount = DiscoverPorts(m_gateway.ScanPorts(), m_discoveredPorts);
    std::vector<std::string> names;
    for (int n = 0; n < m_discoveredPortCount; ++n) names.push_back(m_portNames[m_discoveredPorts[n] - 1]);
    m_view.FillList(Control::ComboBox_COM, names);
    m_view.Select(Control::ComboBox_COM, 0);
    UpdatePortToolTips();
}

void TForm1::com_connectClick() {
    // The operator decides from now on: a lost port is not opened again
    // for a client, and one the operator closes stays closed.
    m_gateway.OperatorDecides();
    if (m_gateway.PortOpen()) {
        m_gateway.ClosePort();
        ApplyCaptions();
        return;
    }
    if (m_discoveredPortCount == 0) return;
    // Nothing selected (the operator cleared the field): nothing to open.
    const int item = m_view.SelectedIndex(Control::ComboBox_COM);
    if (item < 0 || item >= m_discoveredPortCount) return;

    if (!m_gateway.OpenPort(m_discoveredPorts[item])) {
        ShowBox(PanelHost::BoxIcon::Information, m_captions[CaptionEntry(kPairPortOpenTitle, m_language)],
                m_captions[CaptionEntry(kPairPortOpenError, m_language)]);
    }
    ApplyCaptions();
}
