#pragma once

// The window's groups of alike controls, each described once. The wiring,
// the captions, the LED panel's enable list and the step handlers are all
// derived from these rows.

#include "Controls.h"
#include "Unit1.h"
#include "i18n/Captions.h"
#include "led/LedGeometry.h"

#include <array>
#include <cstdint>

using FormHandler = void (TForm1::*)();

// One row of the LED picture panel; row i holds LedGeometry[i], whose full
// scale is kLedFullScale[i].
struct LedRow {
    Control slider;
    Control valueLabel;
    Control minus;
    Control plus;
    Control caption;
    CaptionPair captionPair;
    FormHandler change;
    FormHandler stepDown;
    FormHandler stepUp;
};
extern const std::array<LedRow, kLedRowCount> kLedRows;

// The scaler and the cut rectangle: four rows each, sent with their apply
// button as one geometry frame.
struct LedRectangle {
    Control caption;
    CaptionPair captionPair;
    Control apply;
    FormHandler applyClick;
    uint8_t op;
    int firstRow;
};
extern const std::array<LedRectangle, 2> kLedRectangles;

// The thirteen colour buttons: the first six choose from the six-colour set,
// the other seven from the seven-colour set; `choice` indexes kColourChoices.
struct ColourButton {
    Control button;
    uint8_t op;
    uint8_t choice;
    FormHandler click;
};
extern const std::array<ColourButton, 13> kColourButtons;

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
