#pragma once

#include <windows.h>

// The display scale of the Windows face. The form's geometry is in pixels at
// 96 dots per inch; a window at another DPI multiplies every rectangle and
// font by DPI / 96. The functions Windows 10 added for it are looked up at
// run time, never imported, so that the program still starts on Windows 7,
// which runs it system-aware: the whole desktop's DPI, from the screen.

// `value` (96-DPI pixels or points) at `dpi`, rounded once, here.
int Scaled(int value, int dpi);

// The DPI of the monitor `window` is on (Windows 10 1607+), else the
// screen's.
int WindowDpi(HWND window);

// The size the frame of a window of `style` and `extendedStyle` adds to its
// client area at `dpi` (title bar and borders).
SIZE FrameSize(DWORD style, DWORD extendedStyle, int dpi);
