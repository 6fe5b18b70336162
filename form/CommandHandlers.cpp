// TForm1's commands: every command leaves through SendCommand; the routing
// and scene commands are echoed into the log.

#include "CommandEcho.h"
#include "PanelTables.h"
#include "Unit1.h"
#include "i18n/Texts.h"
#include "protocol/Commands.h"
#include "protocol/TextUpload.h"

namespace {

constexpr int kCommandPauseMs = 100;
constexpr int kTextFramePauseMs = 200;

}  // namespace

TForm1::SendOutcome TForm1::SendCommand(const uint8_t* data, int length) {
    if (!m_port.IsOpened()) {
        AppendLogLine(TextOf(Text::NotConnected, m_language));
        return SendOutcome::NotConnected;
    }
    const int sent = m_port.SendData(reinterpret_cast<const char*>(data), length);
    if (m_port.DeviceLost()) {
        // The adapter is gone: the command did not go out, and the operator
        // must connect again.
        AppendLogLine(TextOf(Text::NotConnected, m_language));
        m_port.Close();
        m_portLost = true;
        ApplyCaptions();
        return SendOutcome::NotConnected;
    }
    if (sent < length) {
        AppendLogLine(TextOf(Text::NotSent, m_language));
        return SendOutcome::NotSent;
    }
    RecordSent(data, length);
    return SendOutcome::Sent;
}

void TForm1::LogCommandBytes(const uint8_t* data, int length) {
    AppendLogLine(CommandEcho(data, length));
}

TForm1::SendOutcome TForm1::SendAndEcho(const Bytes& command, int pauseMs) {
    const SendOutcome outcome = SendCommand(command.data(), static_cast<int>(command.size()));
    if (pauseMs > 0) m_view.Pause(pauseMs);
    // A command the line did not take is not echoed as if it had gone out.
    if (outcome != SendOutcome::NotSent) LogCommandBytes(command.data(), static_cast<int>(command.size()));
    return outcome;
}

void TForm1::Button6Click() {
    SendAndEcho(RouteCommand(m_view.SelectedIndex(Control::ComboBox2) + 1,
                             m_view.SelectedIndex(Control::ComboBox3) + 1),
                0);
}

void TForm1::Button11Click() {
    SendAndEcho(RouteToAllCommand(m_view.SelectedIndex(Control::ComboBox2) + 1), 0);
}

void TForm1::Button7Click() {
    SendAndEcho(SceneRecallCommand(m_view.SelectedIndex(Control::ComboBox1)), kCommandPauseMs);
}

void TForm1::Button8Click() {
    SendAndEcho(SceneSaveCommand(m_view.SelectedIndex(Control::ComboBox1)), kCommandPauseMs);
}

void TForm1::SendControlFrame(uint8_t op, uint8_t p1) {
    const ControlFrameBytes frame = ControlFrame(op, p1);
    SendCommand(frame.data(), static_cast<int>(frame.size()));
    m_view.Pause(kCommandPauseMs);
}

void TForm1::Button2Click() {
    SendControlFrame(kOpTextOpen, 0x01);
}
void TForm1::Button3Click() {
    SendControlFrame(kOpTextClose, 0x00);
}
void TForm1::Button4Click() {
    SendControlFrame(kOpTextSize, 0x00);
}
void TForm1::Button5Click() {
    SendControlFrame(kOpTextSize, 0x01);
}
void TForm1::Button9Click() {
    SendControlFrame(kOpTextSpeed, 0x00);
}
void TForm1::Button10Click() {
    SendControlFrame(kOpTextSpeed, 0x01);
}

void TForm1::ColourButtonClick(int button) {
    SendControlFrame(kColourButtons[button].op, kColourButtons[button].choice);
}

void TForm1::BitBtn1Click() {
    ColourButtonClick(0);
}
void TForm1::BitBtn2Click() {
    ColourButtonClick(1);
}
void TForm1::BitBtn3Click() {
    ColourButtonClick(2);
}
void TForm1::BitBtn4Click() {
    ColourButtonClick(3);
}
void TForm1::BitBtn5Click() {
    ColourButtonClick(4);
}
void TForm1::BitBtn6Click() {
    ColourButtonClick(5);
}
void TForm1::BitBtn7Click() {
    ColourButtonClick(6);
}
void TForm1::BitBtn8Click() {
    ColourButtonClick(7);
}
void TForm1::BitBtn9Click() {
    ColourButtonClick(8);
}
void TForm1::BitBtn10Click() {
    ColourButtonClick(9);
}
void TForm1::BitBtn11Click() {
    ColourButtonClick(10);
}
void TForm1::BitBtn12Click() {
    ColourButtonClick(11);
}
void TForm1::BitBtn13Click() {
    ColourButtonClick(12);
}

void TForm1::Button12Click() {
    for (const TextFrameBytes& frame : TextFrames(m_view.Text(Control::text_edit))) {
        // A frame the line did not take ends the upload: its other frames
        // would stall the same way.
        if (SendCommand(frame.data(), static_cast<int>(frame.size())) == SendOutcome::NotSent) return;
        m_view.Pause(kTextFramePauseMs);
    }
}
