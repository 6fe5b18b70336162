// TForm1's commands: every command leaves through SendCommand; the routing
// and scene commands are echoed into the log.

#include "PanelTables.h"
#include "Unit1.h"
#include "i18n/Texts.h"
#include "protocol/Commands.h"
#include "protocol/MatrixCommand.h"
#include "protocol/TextUpload.h"

namespace {

// After a control frame, as after a scene command.
constexpr int kCommandPauseMs = 100;
// Waited after each text frame, twice as long as after a control frame.
constexpr int kTextFramePauseMs = 200;

}  // namespace

void TForm1::Button6Click() {
    m_gateway.SendAndEcho(RouteCommand(m_view.SelectedIndex(Control::ComboBox2) + 1,
                                       m_view.SelectedIndex(Control::ComboBox3) + 1),
                          0);
}

void TForm1::Button11Click() {
    m_gateway.SendAndEcho(RouteToAllCommand(m_view.SelectedIndex(Control::ComboBox2) + 1), 0);
}

void TForm1::Button7Click() {
    m_gateway.SendAndEcho(SceneRecallCommand(m_view.SelectedIndex(Control::ComboBox1)), kScenePauseMs);
}

void TForm1::Button8Click() {
    m_gateway.SendAndEcho(SceneSaveCommand(m_view.SelectedIndex(Control::ComboBox1)), kScenePauseMs);
}

// Sends one control frame without an echo and pauses even when it fails; the outcome is dropped,
// as SendCommand has already logged a failure.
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

// The argument is a position in kColourButtons, counted from 0: each BitBtn handler passes its own
// number less one, so BitBtn13 passes 12. The table's order must therefore follow the buttons'
// numbers.
void TForm1::ColourButtonClick(int button) {
    SendControlFrame(kColourButtons[button].op, kColourButtons[button].choice);
}

// Splits the edit field's text into frames and sends them in order, without echoing them.
void TForm1::Button12Click() {
    for (const TextFrameBytes& frame : TextFrames(m_view.Text(Control::text_edit))) {
        // A frame the line did not take ends the upload: its other frames
        // would stall the same way.
        if (SendCommand(frame.data(), static_cast<int>(frame.size())) == SendOutcome::NotSent) return;
        // Separates one frame from the next, and also runs after the last one.
        m_view.Pause(kTextFramePauseMs);
    }
}
