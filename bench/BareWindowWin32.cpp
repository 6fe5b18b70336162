// The floor of the start-up benchmark under Wine (startup_bench --wine): a
// native window of the panel's size with nothing in it, made the way the
// panel makes its own (a registered class, the panel's window style, a
// message loop). What the panel costs beyond this is the panel's own.
//
//   bare_window.exe [--text-field | --hold-desktop]
//
// With --text-field the window holds one EDIT control with a port's name in
// it, in the dialog font the panel's controls use: the floor of any window
// with text, which creates a font and lays out text before it is shown.
//
// With --hold-desktop it shows nothing and waits until it is ended: it only
// keeps Wine's desktop open (Wine ends its desktop process a second after
// the last program using it has gone), so that the runs of the benchmark
// find a desktop there, as every program does on Windows.
//
// The outer frame is the panel's designed one (kDesignedFrame), which is
// what Win32Panel::OuterFrame gives at 96 DPI, where the benchmark's Wine
// prefix runs: with the same style and extended style, the client area is
// the same too.

#include "faces/WindowFrame.h"

#include <windows.h>

#include <cwchar>

namespace {

const wchar_t* const kWindowClass = L"LcdWallBareWindow";
// The panel's main window: Win32Panel.cpp's kWindowStyle and
// kWindowExtendedStyle.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kWindowExtendedStyle = WS_EX_CONTROLPARENT;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    if (std::wcsstr(commandLine, L"--hold-desktop")) {
        GetDesktopWindow();  // Wine starts its desktop process for this
        Sleep(INFINITE);
        return 0;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass)) return 1;

    HWND window = CreateWindowExW(kWindowExtendedStyle, kWindowClass, L"", kWindowStyle, kDesignedFrame.x,
                                  kDesignedFrame.y, kDesignedFrame.width, kDesignedFrame.height, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;

    HFONT font = nullptr;
    if (std::wcsstr(commandLine, L"--text-field")) {
        // The panel's Edit control (Win32Panel.cpp's WindowKindOf) in its
        // 8-point dialog font at 96 DPI.
        font = CreateFontW(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
        HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"COM1",
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 64, 16, 97, 21,
                                     window, nullptr, instance, nullptr);
        SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }

    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (font) DeleteObject(font);
    return 0;
}
