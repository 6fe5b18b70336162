#pragma once

#include "form/Controls.h"

#include <array>
#include <optional>
#include <vector>

// The window's controls as Unit1.ui lays them out, generated from it at build
// time (layout_from_ui.py), so the Win32 window cannot drift from the Qt one.
// Places are in the window's client area: a group box's offset is added to
// its controls' places.

enum class ControlKind { GroupBox, Label, Picture, ComboBox, Button, CheckBox, Memo, Edit, TrackBar };

struct ControlLayout {
    Control control;
    ControlKind kind;
    std::optional<Control> parent;  // the group box it lies in; none: the window itself
    int x, y, width, height;
    bool visible;          // its own visibility and its group box's
    const char16_t* text;  // caption, title or content as designed
    std::vector<const char16_t*> items;
    int currentIndex;  // -1: none
    int tabIndex;      // -1: no tab stop
    int pointSize;     // 0: the window's font
    int minimum, maximum, value, pageStep, tickInterval;
};

// In the order of Unit1.ui.
const std::vector<ControlLayout>& ControlLayouts();

// Whether the operator can see the control: it is visible and lies within
// its group box, which clips what lies beyond its edges (four buttons of the
// form lie wholly beyond GroupBox1's right edge, so they never show). A
// control the operator cannot see is no tab stop either: a key on it would
// send commands with nothing on screen.
bool IsSeen(const ControlLayout& layout);
