#pragma once

#include "log/LogModel.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The activity log on Windows: a window class of its own that draws the
// LogModel's rows in view with GDI (in the font the panel gives it with
// WM_SETFONT, so at the window's DPI and with the system's smoothing), in
// place of a multi-line EDIT control, which measures and rewrites its whole
// text on every line and so slows as a long session fills it.
//
// It behaves as that control did: the keys of a text field (arrows, Home,
// End, pages, Shift to select, Ctrl+A, Ctrl+C and Ctrl+Insert, Ctrl+X,
// Ctrl+V and Shift+Insert, Delete, Backspace), Enter and typed text edit the
// lines, mouse selection (double click: a word), wheel and scroll bar, and a
// context menu with Copy and Select All in the caption language. Tab moves
// on, as from every other control.
//
// WM_GETTEXT gives the selection, or the lines in view when nothing is
// selected (lines joined by CR LF), so that screen readers and tests read
// what the operator sees. EM_SETSEL(0, -1) selects everything and
// EM_SETSEL(-1, 0) ends the selection, as on an edit control.
namespace LogWindow {

// The window class: registered by Register, once for the program.
constexpr const wchar_t* kClassName = L"LcdWallLog";
void Register(HINSTANCE instance);

// Adds a line at the end and scrolls to it; the scroll bar and the repaint
// follow when the message loop runs.
void Append(HWND log, const std::string& utf8);
// The language of the context menu (0 Chinese, 1 English).
void SetLanguage(HWND log, uint8_t languageIndex);
const LogModel& Model(HWND log);

// The context menu as it would open now (Copy is greyed without a
// selection); the caller destroys it. Its items send these commands, which
// WM_COMMAND to the log also runs.
enum Command : UINT { kCopy = 1, kSelectAll = 2 };
HMENU MakeMenu(HWND log);

}  // namespace LogWindow
