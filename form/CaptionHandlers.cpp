// TForm1's texts: every translated caption of the window from the form's
// caption table, the port tooltips, and the button that switches the
// language.

#include "ErrorBox.h"
#include "PanelTables.h"
#include "Unit1.h"
#include "gateway/PortTexts.h"
#include "i18n/Texts.h"
#include "settings/Settings.h"

void TForm1::UpdatePortToolTips() {
    const std::map<int, std::string>& devices = m_gateway.PortDevices();
    auto describe = [this, &devices](int portNumber) {
        const auto device = devices.find(portNumber);
        return m_portNames[portNumber - 1] + (device == devices.end() ? "" : " = " + device->second);
    };
    std::string list;
    for (int n = 0; n < m_discoveredPortCount; ++n) {
        if (!list.empty()) list += '\n';
        list += describe(m_discoveredPorts[n]);
    }
    for (const RejectedNetworkPort& rejected : m_gateway.NetworkPorts().rejected) {
        if (!list.empty()) list += '\n';
        list += NetworkPortLeftOutText(rejected, m_language);
    }
    m_view.SetToolTip(Control::ComboBox_COM, list);

    std::string state;
    const int lastPort = m_gateway.LastPortNumber();
    const TSerialPort& port = m_gateway.Port();
    if (lastPort > 0) {
        const std::string name = describe(lastPort);
        if (port.IsOpened()) {
            state = TextOf(Text::PortHeldByPanel, m_language, name);
        } else if (port.LastFailure() == PortFailure::Gone) {
            // It had been open: lost, not "cannot be opened".
            const bool network = m_gateway.NetworkPorts().ports.count(lastPort) > 0;
            state = TextOf(Text::PortLost, m_language, name,
                           TextOf(network ? Text::FailureConnectionLost : Text::FailureGone, m_language));
        } else if (port.LastFailure() != PortFailure::None) {
            state = TextOf(
                Text::PortCannotBeOpened, m_language, name,
                PortFailureText(port.LastFailure(), port.LastSystemError(), port.LastHolder(), m_language));
        } else {
            state = TextOf(Text::PortClosed, m_language, name);
        }
    }
    m_view.SetToolTip(Control::com_connect, state);
}

void TForm1::ApplyCaptions() {
    auto caption = [this](int pair) { return m_captions[CaptionEntry(pair, m_language)]; };

    m_view.SetLanguage(m_language);
    // The language button names the other language, in the current one.
    m_view.SetCaption(Control::language_select,
                      caption(m_language == 0 ? kPairLanguageEnglish : kPairLanguageChinese));
    m_view.SetTitle(caption(kPairWindowTitle));
    m_view.SetCaption(Control::com_connect,
                      caption(m_gateway.PortOpen() ? kPairConnectOpen : kPairConnectClosed));
    for (const CaptionedControl& c : kCaptionedControls) m_view.SetCaption(c.control, caption(c.pair));
    UpdatePortToolTips();
    for (const LedRectangle& rectangle : kLedRectangles) {
        m_view.SetCaption(rectangle.caption, caption(rectangle.captionPair));
        for (int row = rectangle.firstRow; row < rectangle.firstRow + 4; ++row) {
            m_view.SetCaption(kLedRows[row].caption, caption(kLedRows[row].captionPair));
        }
        m_view.SetCaption(rectangle.apply, caption(kPairApply));
    }
}

void TForm1::language_selectClick() {
    m_language = m_language == 1 ? 0 : 1;
    m_gateway.SetLanguage(m_language);
    ApplyCaptions();
    if (!WriteLanguageSetting(kSettingsFile, m_language)) {
        ShowBox(PanelHost::BoxIcon::Critical, ErrorBoxTitle(m_paths.executable),
                ErrorBoxText(TextOf(Text::CannotWriteFile, m_language, kSettingsFile)));
    }
}
