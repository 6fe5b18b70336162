// TForm1's commands: every command leaves through SendCommand; the routing
// and scene commands are echoed into the log.

#include "app/Globals.h"
#include "app/Unit1.h"
#include "protocol/Commands.h"
#include "protocol/TextUpload.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QThread>

namespace {

constexpr int kCommandPauseMs = 100;
// Spent after each frame of a text, so five frames take at least a second.
constexpr int kTextFramePauseMs = 200;

}  // namespace

// Meant to run once, after the buttons have been created: a second call would connect every button
// again, and one click would then send its command twice.
void TForm1::ConnectCommandHandlers() {
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);

    QPushButton* const colourButtons[] = {BitBtn1, BitBtn2, BitBtn3,  BitBtn4,  BitBtn5,  BitBtn6, BitBtn7,
                                          BitBtn8, BitBtn9, BitBtn10, BitBtn11, BitBtn12, BitBtn13};
    // Runs parallel to colourButtons: entry i here handles button i there. Both hold 13 entries,
    // and the loop's count has to change with them.
    void (TForm1::*const colourHandlers[])() = {
        &TForm1::BitBtn1Click, &TForm1::BitBtn2Click,  &TForm1::BitBtn3Click,  &TForm1::BitBtn4Click,
        &TForm1::BitBtn5Click, &TForm1::BitBtn6Click,  &TForm1::BitBtn7Click,  &TForm1::BitBtn8Click,
        &TForm1::BitBtn9Click, &TForm1::BitBtn10Click, &TForm1::BitBtn11Click, &TForm1::BitBtn12Click,
        &TForm1::BitBtn13Click};
    for (int i = 0; i < 13; ++i) {
        // Each colour button shows a square of its colour.
        QPixmap square(125, 125);
        // The first six buttons take colours 0 to 5, the other seven start again at 0: i = 6 gives
        // 0 and i = 12 gives 6. kColourChoices therefore needs at least seven entries.
        square.fill(QColor::fromRgb(kColourChoices[i < 6 ? i : i - 6]));
        colourButtons[i]->setIcon(QIcon(square));
        colourButtons[i]->setIconSize(QSize(17, 17));
        connect(colourButtons[i], &QPushButton::clicked, this, colourHandlers[i]);
    }
}

// True means only that the port was open and the adapter still there after the send, since the
// device confirms nothing. A failure is logged here, which is why the handlers below do not look
// at the result.
bool TForm1::SendCommand(const uint8_t* data, int length) {
    if (!SerialPort.IsOpened()) {
        AppendLogLine(QString::fromUtf8(kNotConnectedLine));
        return false;
    }
    SerialPort.SendData(reinterpret_cast<const char*>(data), length);
    // Asked after the send, so that a loss met during this very send is noticed.
    if (SerialPort.DeviceLost()) {
        // The adapter is gone: the command did not go out, and the operator
        // must connect again.
        AppendLogLine(QString::fromUtf8(kNotConnectedLine));
        // Once closed, the port stops the next command at the IsOpened test above.
        SerialPort.Close();
        ApplyCaptions();
        return false;
    }
    return true;
}

void TForm1::LogCommandBytes(const uint8_t* data, int length) {
    AppendLogLine(QString::fromStdString(CommandEcho(data, length)));
}

// Sleeps in the calling thread. For the button handlers that is the GUI thread, so the window
// neither repaints nor takes clicks until the time is over.
void TForm1::Pause(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

void TForm1::Button6Click() {
    // The lists count from 0 and the channels from 1: the third input and the twelfth output have
    // indices 2 and 11 and give "3V12.".
    const Bytes command = RouteCommand(ComboBox2->currentIndex() + 1, ComboBox3->currentIndex() + 1);
    SendCommand(command.data(), static_cast<int>(command.size()));
    // The echo does not depend on the send: without a connection the log shows the not-connected
    // line first and then these bytes.
    LogCommandBytes(command.data(), static_cast<int>(command.size()));
}

void TForm1::Button11Click() {
    const Bytes command = RouteToAllCommand(ComboBox2->currentIndex() + 1);
    SendCommand(command.data(), static_cast<int>(command.size()));
    LogCommandBytes(command.data(), static_cast<int>(command.size()));
}

void TForm1::Button7Click() {
    // The index goes in as it is, without the + 1 of the channels, because SceneCharacter starts
    // at '1': index 0 gives "CALL1".
    const Bytes command = SceneRecallCommand(ComboBox1->currentIndex());
    SendCommand(command.data(), static_cast<int>(command.size()));
    // The pause comes before the echo, so the log line appears only after it.
    Pause(kCommandPauseMs);
    LogCommandBytes(command.data(), static_cast<int>(command.size()));
}

void TForm1::Button8Click() {
    const Bytes command = SceneSaveCommand(ComboBox1->currentIndex());
    SendCommand(command.data(), static_cast<int>(command.size()));
    Pause(kCommandPauseMs);
    LogCommandBytes(command.data(), static_cast<int>(command.size()));
}

// Shared by the text and colour buttons, which differ only in the op and p1 they pass. Unlike
// routes and scenes, these frames are not echoed.
void TForm1::SendControlFrame(uint8_t op, uint8_t p1) {
    const ControlFrameBytes frame = ControlFrame(op, p1);
    SendCommand(frame.data(), static_cast<int>(frame.size()));
    Pause(kCommandPauseMs);
}

void TForm1::Button2Click() { SendControlFrame(kOpTextOpen, 0x01); }
void TForm1::Button3Click() { SendControlFrame(kOpTextClose, 0x00); }
// Buttons 4 and 5 share one op and are told apart by p1 alone, as are 9 and 10.
void TForm1::Button4Click() { SendControlFrame(kOpTextSize, 0x00); }
void TForm1::Button5Click() { SendControlFrame(kOpTextSize, 0x01); }
void TForm1::Button9Click() { SendControlFrame(kOpTextSpeed, 0x00); }
void TForm1::Button10Click() { SendControlFrame(kOpTextSpeed, 0x01); }
void TForm1::BitBtn1Click() { SendControlFrame(kOpColourSetA, 0x00); }
void TForm1::BitBtn2Click() { SendControlFrame(kOpColourSetA, 0x01); }
void TForm1::BitBtn3Click() { SendControlFrame(kOpColourSetA, 0x02); }
void TForm1::BitBtn4Click() { SendControlFrame(kOpColourSetA, 0x03); }
void TForm1::BitBtn5Click() { SendControlFrame(kOpColourSetA, 0x04); }
void TForm1::BitBtn6Click() { SendControlFrame(kOpColourSetA, 0x05); }
// From here p1 starts again at 0 under the second op, the same split after six as in
// ConnectCommandHandlers, so each button's icon and p1 use the same colour index. The two places
// must change together.
void TForm1::BitBtn7Click() { SendControlFrame(kOpColourSetB, 0x00); }
void TForm1::BitBtn8Click() { SendControlFrame(kOpColourSetB, 0x01); }
void TForm1::BitBtn9Click() { SendControlFrame(kOpColourSetB, 0x02); }
void TForm1::BitBtn10Click() { SendControlFrame(kOpColourSetB, 0x03); }
void TForm1::BitBtn11Click() { SendControlFrame(kOpColourSetB, 0x04); }
void TForm1::BitBtn12Click() { SendControlFrame(kOpColourSetB, 0x05); }
void TForm1::BitBtn13Click() { SendControlFrame(kOpColourSetB, 0x06); }

void TForm1::Button12Click() {
    // The text is read once, at the click, and its frames go out in the order TextFrames gives
    // them, with a pause after each one, the last included.
    for (const TextFrameBytes& frame : TextFrames(text_edit->text().toStdU16String())) {
        SendCommand(frame.data(), static_cast<int>(frame.size()));
        Pause(kTextFramePauseMs);
    }
}
