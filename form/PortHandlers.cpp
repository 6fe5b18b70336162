// TForm1's port selector: the list of the machine's serial ports and the
// connect/disconnect button.

#include "Globals.h"
#include "Unit1.h"

namespace {

constexpr int kBaudRate = 9600;

}  // namespace

void TForm1::Button_reflashClick() {
    PanelGlobals& g = Globals();
    g.DiscoveredPortCount = DiscoverPorts(ReadSerialCommValues(g.PortRoots), g.DiscoveredPorts);
    g.PortDevices = PortDeviceNames(g.PortRoots);
    std::vector<std::string> names;
    for (int n = 0; n < g.DiscoveredPortCount; ++n) names.push_back(g.PortNameTable[g.DiscoveredPorts[n]]);
    m_view.FillList(Control::ComboBox_COM, names);
    m_view.Select(Control::ComboBox_COM, 0);
    UpdatePortToolTips();
}

namespace {

// Why a port failed, in the window's language.
std::string FailureText(PortFailure failure, int systemError, bool chinese) {
    switch (failure) {
    case PortFailure::None:
        return "";
    case PortFailure::NoSuchPort:
        return chinese ? "设备不存在" : "no such device";
    case PortFailure::Busy:
        return chinese ? "被其他程序占用" : "another program holds it";
    case PortFailure::NoPermission:
        return chinese ? "没有权限" : "no permission";
    case PortFailure::NotSerial:
        return chinese ? "不是串口设备" : "not a serial line";
    case PortFailure::Gone:
        return chinese ? "设备已断开" : "the device is gone";
    case PortFailure::Stalled:
        return chinese ? "串口不接收数据" : "the line takes no data";
    case PortFailure::Other:
        break;
    }
    return (chinese ? "系统错误 " : "system error ") + std::to_string(systemError);
}

}  // namespace

void TForm1::UpdatePortToolTips() {
    const PanelGlobals& g = Globals();
    const bool chinese = g.LanguageIndex == 0;
    auto describe = [&g](int portNumber) {
        const auto device = g.PortDevices.find(portNumber);
        return g.PortNameTable[portNumber - 1] + (device == g.PortDevices.end() ? "" : " = " + device->second);
    };
    std::string list;
    for (int n = 0; n < g.DiscoveredPortCount; ++n) {
        if (!list.empty()) list += '\n';
        list += describe(g.DiscoveredPorts[n] + 1);
    }
    m_view.SetToolTip(Control::ComboBox_COM, list);

    std::string state;
    if (g.LastPortNumber > 0) {
        state = describe(g.LastPortNumber);
        if (g.SerialPort.IsOpened()) {
            state += chinese ? "：本程序已打开" : ": held by this panel";
        } else if (g.SerialPort.LastFailure() != PortFailure::None) {
            state += (chinese ? "：无法打开，" : ": cannot be opened, ") +
                     FailureText(g.SerialPort.LastFailure(), g.SerialPort.LastSystemError(), chinese);
        } else {
            state += chinese ? "：已关闭" : ": closed";
        }
    }
    m_view.SetToolTip(Control::com_connect, state);
}

void TForm1::com_connectClick() {
    PanelGlobals& g = Globals();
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
    g.SerialPort.Open(g.LastPortNumber, kBaudRate);
    if (!g.SerialPort.IsOpened()) {
        m_view.ShowMessageBox(PanelView::BoxIcon::Information,
                              g.CaptionTable[CaptionEntry(kPairPortOpenTitle, g.LanguageIndex)],
                              g.CaptionTable[CaptionEntry(kPairPortOpenError, g.LanguageIndex)]);
    }
    ApplyCaptions();
}
