// TForm1's LED picture panel: the eight geometry values with their sliders,
// step buttons and value labels, the two apply buttons, and the LED function
// switch that enables the panel.

#include "app/Globals.h"
#include "app/Unit1.h"
#include "led/LedGeometry.h"
#include "protocol/Commands.h"

namespace {

// The wait after each geometry or switch command, in milliseconds.
constexpr int kApplyPauseMs = 100;
// SendGeometry takes four rows in sequence from here: x, y, width and height.
constexpr int kFirstScalerRow = 0;
constexpr int kFirstCutRow = 4;

}  // namespace

// `row` must be 0 to 7, in the order of LedGeometryValues: scaler x, y, width, height, then the
// same for the cut. The slider of row 7 is Cut_Scaler_Height, the cut's height despite its name.
QSlider* TForm1::LedSlider(int row) const {
    QSlider* const sliders[kLedRowCount] = {
        TrackBar_Scaler_X_Pos, TrackBar_Scaler_Y_Pos, TrackBar_Scaler_Width, TrackBar_Scaler_Height,
        TrackBar_Cut_X_Pos,    TrackBar_Cut_Y_Pos,    TrackBar_Cut_Width,    Cut_Scaler_Height};
    return sliders[row];
}

// Must keep the same row order as LedSlider, or a value would show beside another row's slider.
QLabel* TForm1::LedValueLabel(int row) const {
    QLabel* const labels[kLedRowCount] = {Scaler_X_Pos, Scaler_Y_Pos, Scaler_Width, Scaler_Height,
                                          Cut_X_Pos,    Cut_Y_Pos,    Cut_Width,    Cut_Height};
    return labels[row];
}

// To be called once, after the widgets exist. A second call would connect everything again, and
// one click would then step a value twice.
void TForm1::ConnectLedHandlers() {
    void (TForm1::*const changes[kLedRowCount])() = {
        &TForm1::TrackBar_Scaler_X_PosChange, &TForm1::TrackBar_Scaler_Y_PosChange,
        &TForm1::TrackBar_Scaler_WidthChange, &TForm1::TrackBar_Scaler_HeightChange,
        &TForm1::TrackBar_Cut_X_PosChange,    &TForm1::TrackBar_Cut_Y_PosChange,
        &TForm1::TrackBar_Cut_WidthChange,    &TForm1::Cut_Scaler_HeightChange};
    for (int row = 0; row < kLedRowCount; ++row) {
        // Every movement notice runs the change operation: a new position,
        // a key or wheel action (even one that cannot move the slider), and
        // the end of a drag (even one that ended where it began).
        QSlider* slider = LedSlider(row);
        // One movement may raise several of these signals; repeats do no harm, since the value is
        // computed afresh from the position. They also undo steps: with the value at 961 and the
        // slider at 50, pressing and releasing the handle brings back 960.
        connect(slider, &QSlider::valueChanged, this, changes[row]);
        connect(slider, &QSlider::actionTriggered, this, changes[row]);
        connect(slider, &QSlider::sliderReleased, this, changes[row]);
    }

    // Two buttons per row, minus then plus, for rows 0 to 7; the last line holds the two apply
    // buttons.
    const struct {
        QPushButton* button;
        void (TForm1::*handler)();
    } steps[] = {
        {Button13, &TForm1::Button13Click}, {Button21, &TForm1::Button21Click},
        {Button14, &TForm1::Button14Click}, {Button27, &TForm1::Button27Click},
        {Button15, &TForm1::Button15Click}, {Button26, &TForm1::Button26Click},
        {Button17, &TForm1::Button17Click}, {Button25, &TForm1::Button25Click},
        {Button16, &TForm1::Button16Click}, {Button24, &TForm1::Button24Click},
        {Button20, &TForm1::Button20Click}, {Button23, &TForm1::Button23Click},
        {Button19, &TForm1::Button19Click}, {Button22, &TForm1::Button22Click},
        {Button18, &TForm1::Button18Click}, {Button28, &TForm1::Button28Click},
        {Button29, &TForm1::Button29Click}, {Button30, &TForm1::Button30Click},
    };
    for (const auto& step : steps) connect(step.button, &QPushButton::clicked, this, step.handler);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
}

// Replaces the row's value, steps included, with the one the slider stands for. Position 33 in row
// 0 gives 33 * 1920 / 100 = 633, the fraction dropped.
void TForm1::LedSliderChange(int row) {
    // During a drag or an action the position leads the committed value.
    LedGeometry[row] = SliderValue(LedSlider(row)->sliderPosition(), kLedFullScale[row]);
    LedValueLabel(row)->setText(QString::number(LedGeometry[row]));
}

// Changes the value without any bound, so it may go below zero or above the full scale. In row 0 a
// step from 959 to 960 moves the slider to 50; the next, to 961, leaves it there.
void TForm1::LedStep(int row, int delta) {
    LedGeometry[row] += delta;
    LedValueLabel(row)->setText(QString::number(LedGeometry[row]));
    // The slider follows only onto its exact points; a new position runs
    // the change operation, which gives back the same value.
    if (const auto position = SliderPositionForValue(LedGeometry[row], kLedFullScale[row])) {
        // Beyond the scale the position is limited: 2016 of 1920 would be 105 and becomes 100.
        // Steps upward have already put the slider there at 1920, and setValue() with an unchanged
        // value emits no valueChanged, so 2016 is kept.
        LedSlider(row)->setValue(*position);
    }
}

// Sends four neighbouring values in one frame. Sliders and steps only change LedGeometry; nothing
// goes out until an apply button brings control here.
void TForm1::SendGeometry(uint8_t op, int firstRow) {
    const GeometryFrameBytes frame = GeometryFrame(op, LedGeometry[firstRow], LedGeometry[firstRow + 1],
                                                   LedGeometry[firstRow + 2], LedGeometry[firstRow + 3]);
    SendCommand(frame.data(), static_cast<int>(frame.size()));
    Pause(kApplyPauseMs);
}

// The signals carry no row, so each row has its own handler that supplies the index.
void TForm1::TrackBar_Scaler_X_PosChange() { LedSliderChange(0); }
void TForm1::TrackBar_Scaler_Y_PosChange() { LedSliderChange(1); }
void TForm1::TrackBar_Scaler_WidthChange() { LedSliderChange(2); }
void TForm1::TrackBar_Scaler_HeightChange() { LedSliderChange(3); }
void TForm1::TrackBar_Cut_X_PosChange() { LedSliderChange(4); }
void TForm1::TrackBar_Cut_Y_PosChange() { LedSliderChange(5); }
void TForm1::TrackBar_Cut_WidthChange() { LedSliderChange(6); }
void TForm1::Cut_Scaler_HeightChange() { LedSliderChange(7); }

// The button numbers do not follow the rows; the row and the sign given here decide what a button
// does.
void TForm1::Button13Click() { LedStep(0, -1); }
void TForm1::Button21Click() { LedStep(0, +1); }
void TForm1::Button14Click() { LedStep(1, -1); }
void TForm1::Button27Click() { LedStep(1, +1); }
void TForm1::Button15Click() { LedStep(2, -1); }
void TForm1::Button26Click() { LedStep(2, +1); }
void TForm1::Button17Click() { LedStep(3, -1); }
void TForm1::Button25Click() { LedStep(3, +1); }
void TForm1::Button16Click() { LedStep(4, -1); }
void TForm1::Button24Click() { LedStep(4, +1); }
void TForm1::Button20Click() { LedStep(5, -1); }
void TForm1::Button23Click() { LedStep(5, +1); }
void TForm1::Button19Click() { LedStep(6, -1); }
void TForm1::Button22Click() { LedStep(6, +1); }
void TForm1::Button18Click() { LedStep(7, -1); }
void TForm1::Button28Click() { LedStep(7, +1); }

void TForm1::Button29Click() { SendGeometry(kOpScaler, kFirstScalerRow); }
void TForm1::Button30Click() { SendGeometry(kOpCut, kFirstCutRow); }

// Runs on the operator's click only: Qt does not emit clicked() for setChecked(), so code that
// sets the box itself sends no command and has to call UpdateLedPanelState on its own.
void TForm1::CheckBox1Click() {
    // The box has already changed when clicked() arrives, so isChecked() gives the new state.
    const ControlFrameBytes frame = ControlFrame(CheckBox1->isChecked() ? kOpLedOn : kOpLedOff, 0x00);
    SendCommand(frame.data(), static_cast<int>(frame.size()));
    Pause(kApplyPauseMs);
    // Comes last, so the controls change over only after the command and its pause.
    UpdateLedPanelState();
}

// Brings the controls in line with the check box and sends nothing, so it may be called whenever
// the box may have changed.
void TForm1::UpdateLedPanelState() {
    const bool enabled = CheckBox1->isChecked();
    // CheckBox1 is left out on purpose of use: disabled with the rest, it could not be clicked to
    // turn the panel on again. A control added to the panel must be listed here to follow the
    // switch.
    QWidget* const panel[] = {
        Label9, Label10, Label11, Label12, Label13,
        Label14, Label17, Label16, Label18, Label15,
        Button13, Button14, Button15, Button17, Button16, Button20, Button19, Button18,
        TrackBar_Scaler_X_Pos, TrackBar_Scaler_Y_Pos, TrackBar_Scaler_Width, TrackBar_Scaler_Height,
        TrackBar_Cut_X_Pos, TrackBar_Cut_Y_Pos, TrackBar_Cut_Width, Cut_Scaler_Height,
        Button21, Button27, Button26, Button25, Button24, Button23, Button22, Button28,
        Scaler_X_Pos, Scaler_Y_Pos, Scaler_Width, Scaler_Height,
        Cut_X_Pos, Cut_Y_Pos, Cut_Width, Cut_Height,
        Button29, Button30,
    };
    for (QWidget* control : panel) control->setEnabled(enabled);
}
