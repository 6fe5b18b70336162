#include "DisplayScale.h"

namespace {

// A function of user32 that older Windows lack: nullptr there.
template <class Function>
Function LookUp(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

int WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = LookUp<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

SIZE FrameSize(DWORD style, DWORD extendedStyle, int dpi) {
    using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = LookUp<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, 0, 0};
    if (adjustForDpi && adjustForDpi(&rect, style, FALSE, extendedStyle, static_cast<UINT>(dpi))) {
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
    // Without it the frame is the system's, at the screen's DPI.
    AdjustWindowRectEx(&rect, style, FALSE, extendedStyle);
    const int screen = ScreenDpi();
    // The older call measures at the screen's DPI, so the result is converted: 39 pixels at 96
    // become 59 (58.5 rounded) at 144.
    return {MulDiv(rect.right - rect.left, dpi, screen), MulDiv(rect.bottom - rect.top, dpi, screen)};
}
