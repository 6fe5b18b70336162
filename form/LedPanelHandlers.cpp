// TForm1's LED picture panel: the eight geometry values with their sliders,
// step buttons and value labels, the two apply buttons (their named handlers,
// made from the rows in Unit1.h, run the actions here), and the LED function
// switch that enables the panel.

#include "PanelTables.h"
#include "Unit1.h"
#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"

namespace {

constexpr int kApplyPauseMs = 100;

}  // namespace

// Takes the value from the slider, stores it and shows it in the row's label. Nothing goes to the
// device here; SendGeometry reads the stored values when an apply button is clicked.
void TForm1::LedSliderChange(int row) {
    LedGeometryValues& values = m_ledGeometry;
    values[row] = SliderValue(m_view.SliderPosition(kLedRows[row].slider), kLedFullScale[row]);
    m_view.SetCaption(kLedRows[row].valueLabel, std::to_string(values[row]));
}

// The reverse direction of LedSliderChange: the value moves first and the slider follows it. Where
// SliderPositionForValue gives no position, the slider stays put and the label alone shows the new
// value.
void TForm1::LedStep(int row, int delta) {
    LedGeometryValues& values = m_ledGeometry;
    values[row] += delta;
    m_view.SetCaption(kLedRows[row].valueLabel, std::to_string(values[row]));
    // The slider follows only onto its exact points.
    if (const auto position = SliderPositionForValue(values[row], kLedFullScale[row])) {
        // The nested change handler writes values[row] again from the slider, so the position
        // found must lead back to the same value or the step would be lost.
        SetLedSliderPosition(row, *position);
    }
}

void TForm1::SetLedSliderPosition(int row, int position) {
    // A slider given a new position runs its change operation at once,
    // nested in the step; the same position changes nothing.
    const Control slider = kLedRows[row].slider;
    if (m_view.SliderPosition(slider) == position) return;
    m_view.SetSliderPosition(slider, position);
    LedSliderChange(row);
}

// `rectangle` indexes kLedRectangles, whose firstRow picks four neighbouring values: for 1 it is
// 4, so v[4] to v[7] go out under kOpCut as x, y, width and height.
void TForm1::SendGeometry(int rectangle) {
    const LedRectangle& r = kLedRectangles[rectangle];
    const LedGeometryValues& v = m_ledGeometry;
    const GeometryFrameBytes frame =
        GeometryFrame(r.op, v[r.firstRow], v[r.firstRow + 1], v[r.firstRow + 2], v[r.firstRow + 3]);
    SendCommand(frame.data(), static_cast<int>(frame.size()));
    m_view.Pause(kApplyPauseMs);
}

// The tick alone decides both the opcode sent and the panel's enabled state; no answer from the
// device is read.
void TForm1::CheckBox1Click() {
    const bool ticked = m_view.IsChecked(Control::CheckBox1);
    const ControlFrameBytes frame = ControlFrame(ticked ? kOpLedOn : kOpLedOff, 0x00);
    SendCommand(frame.data(), static_cast<int>(frame.size()));
    m_view.Pause(kApplyPauseMs);
    UpdateLedPanelState();
}

// Reads the check box itself, so it can be called at any time to bring the panel in line with the
// tick. The two rectangles cover rows 0 to 3 and 4 to 7, which enables all eight row captions.
void TForm1::UpdateLedPanelState() {
    const bool enabled = m_view.IsChecked(Control::CheckBox1);
    for (const LedRectangle& r : kLedRectangles) {
        m_view.SetEnabled(r.caption, enabled);
        for (int row = r.firstRow; row < r.firstRow + 4; ++row)
            m_view.SetEnabled(kLedRows[row].caption, enabled);
    }
    for (const LedRow& row : kLedRows) m_view.SetEnabled(row.minus, enabled);
    for (const LedRow& row : kLedRows) m_view.SetEnabled(row.slider, enabled);
    for (const LedRow& row : kLedRows) m_view.SetEnabled(row.plus, enabled);
    for (const LedRow& row : kLedRows) m_view.SetEnabled(row.valueLabel, enabled);
    for (const LedRectangle& r : kLedRectangles) m_view.SetEnabled(r.apply, enabled);
}
