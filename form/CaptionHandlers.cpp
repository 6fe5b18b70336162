// TForm1's texts: every translated caption of the window from the form's
// caption table, the port tooltips, and the button that switches the
// language.

#include "ErrorBox.h"
#include "PanelTables.h"
#include "Unit1.h"
#include "i18n/Texts.h"
#include "settings/Settings.h"

namespace {

// Why a port failed, in the window's language; a busy port names its
// holder when the system did.
std::string FailureText(PortFailure failure, int systemError, const PortHolder& holder,
                        uint8_t languageIndex) {
    if (failure == PortFailure::Busy && holder.pid > 0) {
        return holder.program.empty()
                   ? TextOf(Text::FailureHeldByProcess, languageIndex, std::to_string(holder.pid))
                   : TextOf(Text::FailureHeldBy, languageIndex, holder.program, std::to_string(holder.pid));
    }
    switch (failure) {
        case PortFailure::None:
            return "";
        case PortFailure::NoSuchPort:
            return TextOf(Text::FailureNoSuchDevice, languageIndex);
        case PortFailure::Busy:
            return TextOf(Text::FailureBusy, languageIndex);
        case PortFailure::NoPermission:
            return TextOf(Text::FailureNoPermission, languageIndex);
        case PortFailure::NotSerial:
            return TextOf(Text::FailureNotSerial, languageIndex);
        case PortFailure::Gone:
            return TextOf(Text::FailureGone, languageIndex);
        case PortFailure::Stalled:
            return TextOf(Text::FailureStalled, languageIndex);
        case PortFailure::Refused:
            return TextOf(Text::FailureRefused, languageIndex);
        case PortFailure::NoAnswer:
            return TextOf(Text::FailureNoAnswer, languageIndex);
        case PortFailure::UnknownHost:
            return TextOf(Text::FailureUnknownHost, languageIndex);
        case PortFailure::NameServerSilent:
            return TextOf(Text::FailureNameServerSilent, languageIndex);
        case PortFailure::HostUnreachable:
            return TextOf(Text::FailureHostUnreachable, languageIndex);
        case PortFailure::SettingsRefused:
            return TextOf(Text::FailureSettingsRefused, languageIndex);
        case PortFailure::ServerBusy:
            return TextOf(Text::FailureServerBusy, languageIndex);
        case PortFailure::Other:
            break;
    }
    return TextOf(Text::FailureSystemError, languageIndex, std::to_string(systemError));
}

// Why a line of ports.ini was left out of the list, in the window's language.
std::string LeftOutText(const RejectedNetworkPort& rejected, uint8_t languageIndex) {
    static const Text kReasons[] = {
        Text::NetworkPortBadName,   Text::NetworkPortNumberOutside, Text::NetworkPortRepeated,
        Text::NetworkPortNoAddress, Text::NetworkPortUnknownScheme, Text::NetworkPortNoPort,
        Text::NetworkPortBadPort,   Text::NetworkPortBadHost,
    };
    return TextOf(Text::NetworkPortLeftOut, languageIndex, kNetworkPortsFile, rejected.line) +
           TextOf(kReasons[static_cast<size_t>(rejected.problem)], languageIndex);
}

}  // namespace

void TForm1::UpdatePortToolTips() {
    auto describe = [this](int portNumber) {
        const auto device = m_portDevices.find(portNumber);
        return m_portNames[portNumber - 1] + (device == m_portDevices.end() ? "" : " = " + device->second);
    };
    std::string list;
    for (int n = 0; n < m_discoveredPortCount; ++n) {
        if (!list.empty()) list += '\n';
        list += describe(m_discoveredPorts[n]);
    }
    for (const RejectedNetworkPort& rejected : m_networkPorts.rejected) {
        if (!list.empty()) list += '\n';
        list += LeftOutText(rejected, m_language);
    }
    m_view.SetToolTip(Control::ComboBox_COM, list);

    std::string state;
    if (m_lastPortNumber > 0) {
        const std::string port = describe(m_lastPortNumber);
        if (m_port.IsOpened()) {
            state = TextOf(Text::PortHeldByPanel, m_language, port);
        } else if (m_port.LastFailure() == PortFailure::Gone) {
            // It had been open: lost, not "cannot be opened".
            const bool network = m_networkPorts.ports.count(m_lastPortNumber) > 0;
            state = TextOf(Text::PortLost, m_language, port,
                           TextOf(network ? Text::FailureConnectionLost : Text::FailureGone, m_language));
        } else if (m_port.LastFailure() != PortFailure::None) {
            state = TextOf(
                Text::PortCannotBeOpened, m_language, port,
                FailureText(m_port.LastFailure(), m_port.LastSystemError(), m_port.LastHolder(), m_language));
        } else {
            state = TextOf(Text::PortClosed, m_language, port);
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
                      caption(m_port.IsOpened() ? kPairConnectOpen : kPairConnectClosed));
    for (const CaptionedControl& c : kCaptionedControls) m_view.SetCaption(c.control, caption(c.pair));
    UpdatePortToolTips();
    WatchLineWhileOpen();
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
    ApplyCaptions();
    if (!WriteLanguageSetting(kSettingsFile, m_language)) {
        ShowBox(PanelView::BoxIcon::Critical, ErrorBoxTitle(m_paths.executable),
                ErrorBoxText(TextOf(Text::CannotWriteFile, m_language, kSettingsFile)));
    }
}
