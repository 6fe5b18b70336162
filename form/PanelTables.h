#pragma once

// The window's groups of alike controls, each row written once in the lists
// below. The lists expand into the tables here, into the rows' named
// handlers (TForm1's members, control + event) and into their event
// bindings; the captions, the LED panel's enable list and the colour
// squares are derived from the tables.

#include "Controls.h"
#include "i18n/Captions.h"
#include "led/LedGeometry.h"
#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The rows stay as written (the formatter cannot lay out these macros).
// clang-format off

// The LED picture panel's rows, in LedGeometry's order: row i holds
// LedGeometry[i], whose full scale is kLedFullScale[i]. Each row: its slider,
// value label, "-" and "+" step buttons, caption and the caption's pair.
#define LCDWALL_LED_ROWS(X)                                                             \
    X(TrackBar_Scaler_X_Pos,  Scaler_X_Pos,  Button13, Button21, Label10, kPairRowX)      \
    X(TrackBar_Scaler_Y_Pos,  Scaler_Y_Pos,  Button14, Button27, Label11, kPairRowY)      \
    X(TrackBar_Scaler_Width,  Scaler_Width,  Button15, Button26, Label12, kPairRowWidth)  \
    X(TrackBar_Scaler_Height, Scaler_Height, Button17, Button25, Label13, kPairRowHeight) \
    X(TrackBar_Cut_X_Pos,     Cut_X_Pos,     Button16, Button24, Label17, kPairRowX)      \
    X(TrackBar_Cut_Y_Pos,     Cut_Y_Pos,     Button20, Button23, Label16, kPairRowY)      \
    X(TrackBar_Cut_Width,     Cut_Width,     Button19, Button22, Label18, kPairRowWidth)  \
    X(Cut_Scaler_Height,      Cut_Height,    Button18, Button28, Label15, kPairRowHeight)

// The scaler and the cut rectangle: the group's caption and its pair, the
// apply button, and the geometry frame it sends (its op, and the first of
// the four LED rows it carries).
#define LCDWALL_LED_RECTANGLES(X)                          \
    X(Label9,  kPairScalerGroup, Button29, kOpScaler, 0)   \
    X(Label14, kPairCutGroup,    Button30, kOpCut,    4)

// The thirteen colour buttons and the control frame each sends: the first six
// choose from the six-colour set, the other seven from the seven-colour set;
// the choice indexes kColourChoices.
#define LCDWALL_COLOUR_BUTTONS(X)     \
    X(BitBtn1,  kOpColourSetA, 0)     \
    X(BitBtn2,  kOpColourSetA, 1)     \
    X(BitBtn3,  kOpColourSetA, 2)     \
    X(BitBtn4,  kOpColourSetA, 3)     \
    X(BitBtn5,  kOpColourSetA, 4)     \
    X(BitBtn6,  kOpColourSetA, 5)     \
    X(BitBtn7,  kOpColourSetB, 0)     \
    X(BitBtn8,  kOpColourSetB, 1)     \
    X(BitBtn9,  kOpColourSetB, 2)     \
    X(BitBtn10, kOpColourSetB, 3)     \
    X(BitBtn11, kOpColourSetB, 4)     \
    X(BitBtn12, kOpColourSetB, 5)     \
    X(BitBtn13, kOpColourSetB, 6)

// clang-format on

struct LedRow {
    Control slider;
    Control valueLabel;
    Control minus;
    Control plus;
    Control caption;
    CaptionPair captionPair;
};
inline constexpr std::array<LedRow, kLedRowCount> kLedRows = {{
#define LCDWALL_LED_ROW(slider, valueLabel, minus, plus, caption, pair) \
    {Control::slider, Control::valueLabel, Control::minus, Control::plus, Control::caption, pair},
    LCDWALL_LED_ROWS(LCDWALL_LED_ROW)
#undef LCDWALL_LED_ROW
}};

struct LedRectangle {
    Control caption;
    CaptionPair captionPair;
    Control apply;
    uint8_t op;
    int firstRow;
};
inline constexpr std::array<LedRectangle, 2> kLedRectangles = {{
#define LCDWALL_LED_RECTANGLE(caption, pair, apply, op, firstRow) \
    {Control::caption, pair, Control::apply, op, firstRow},
    LCDWALL_LED_RECTANGLES(LCDWALL_LED_RECTANGLE)
#undef LCDWALL_LED_RECTANGLE
}};

struct ColourButton {
    Control button;
    uint8_t op;
    uint8_t choice;
};
inline constexpr std::array<ColourButton, 13> kColourButtons = {{
#define LCDWALL_COLOUR_BUTTON(button, op, choice) {Control::button, op, choice},
    LCDWALL_COLOUR_BUTTONS(LCDWALL_COLOUR_BUTTON)
#undef LCDWALL_COLOUR_BUTTON
}};

// The index of the row of `rows` whose `column` is `control`. A row's named
// handlers find their own row so, by a control of that very row.
template <typename Row, size_t N>
constexpr int RowOf(const std::array<Row, N>& rows, Control Row::*column, Control control) {
    int row = 0;
    while (rows[row].*column != control) ++row;
    return row;
}
constexpr int LedRowOf(Control slider) {
    return RowOf(kLedRows, &LedRow::slider, slider);
}
constexpr int LedRectangleOf(Control apply) {
    return RowOf(kLedRectangles, &LedRectangle::apply, apply);
}
constexpr int ColourButtonOf(Control button) {
    return RowOf(kColourButtons, &ColourButton::button, button);
}

// The colours the colour buttons show, by their choice (0xRRGGBB): red,
// green, light yellow, violet, black, white, silver (the last only in the
// seven-colour set).
extern const uint32_t kColourChoices[7];

// The controls whose caption follows the language, outside the LED panel,
// in the order ApplyCaptions sets them.
struct CaptionedControl {
    Control control;
    CaptionPair pair;
};
extern const std::array<CaptionedControl, 21> kCaptionedControls;
