#include "Win32Panel.h"

#include "LogWindow.h"

#include "DisplayScale.h"
#include "faces/Layout.h"
#include "faces/ListCompletion.h"
#include "faces/WindowFrame.h"
#include "platform/Platform.h"
#include "platform/Wide.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const wchar_t* const kWindowClass = L"LcdWallControlForm";
// CallSoon's work, posted to the window: lParam owns a std::function.
constexpr UINT kCallSoonMessage = WM_APP + 1;
constexpr int kFirstControlId = 100;
// A drop-down list's height includes its list: eight entries.
constexpr int kDroppedListHeight = 8 * 16 + 4;

const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

struct WindowKind {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

WindowKind WindowKindOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
            return {L"BUTTON", BS_GROUPBOX, 0};
        case ControlKind::Label:
            return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
        case ControlKind::Picture:
            return {L"STATIC", SS_OWNERDRAW, 0};
        case ControlKind::ComboBox:
            return {WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0};
        case ControlKind::Button:
            return {L"BUTTON", BS_PUSHBUTTON, 0};
        case ControlKind::CheckBox:
            return {L"BUTTON", BS_AUTOCHECKBOX, 0};
        case ControlKind::Memo:
            return {LogWindow::kClassName, WS_VSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::Edit:
            return {L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::TrackBar:
            return {TRACKBAR_CLASSW, TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, 0};
    }
    return {L"STATIC", 0, 0};
}

// The order in which the controls are made, which is their tab order: the
// tab stops in Unit1.ui's order, then the rest; group boxes last, so that
// they lie beneath their controls.
std::vector<const ControlLayout*> CreationOrder() {
    std::vector<const ControlLayout*> order;
    for (const ControlLayout& layout : ControlLayouts()) order.push_back(&layout);
    auto rank = [](const ControlLayout* c) {
        if (c->kind == ControlKind::GroupBox) return 2000;
        return c->tabIndex >= 0 ? c->tabIndex : 1000;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&rank](const ControlLayout* a, const ControlLayout* b) { return rank(a) < rank(b); });
    return order;
}

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kWindowExtendedStyle = WS_EX_CONTROLPARENT;

// The dialog font at `pointSize` points for a window at `dpi`.
HFONT DialogFont(int pointSize, int dpi) {
    const int height = -MulDiv(pointSize, dpi, 72);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
}

const ControlLayout& LayoutOf(Control control) {
    for (const ControlLayout& layout : ControlLayouts()) {
        if (layout.control == control) return layout;
    }
    return ControlLayouts().front();
}

ControlKind KindOf(Control control) {
    return LayoutOf(control).kind;
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::u16string Utf16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// A combo box's entries, in their order.
std::vector<std::u16string> Entries(HWND combo) {
    std::vector<std::u16string> entries;
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring entry(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        const auto got =
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
        entries.push_back(Utf16(entry));
    }
    return entries;
}

// The selection in an edit field: its start and end.
std::pair<DWORD, DWORD> EditSelection(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

}  // namespace

Win32Panel::Win32Panel(HINSTANCE instance) : m_instance(instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32Panel::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's own icon (resource 1), big and small; the system's where
    // the module carries none.
    const auto icon = [instance](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(width), GetSystemMetrics(height), LR_SHARED));
    };
    windowClass.hIcon = icon(SM_CXICON, SM_CYICON);
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    LogWindow::Register(instance);

    m_window = CreateWindowExW(kWindowExtendedStyle, kWindowClass, L"", kWindowStyle, kDesignedFrame.x,
                               kDesignedFrame.y, kDesignedFrame.width, kDesignedFrame.height, nullptr,
                               nullptr, instance, this);
    m_callTarget = m_window;
    // At the DPI of the monitor the window starts on; WM_DPICHANGED tells
    // of a move to another.
    ApplyScale(WindowDpi(m_window));
    CreateControls();
}

void Win32Panel::ApplyScale(int dpi) {
    // The fonts of the new scale go to the controls before the old ones go.
    m_dpi = dpi;
    const HFONT oldFont = m_font, oldStepFont = m_stepFont;
    m_font = DialogFont(8, m_dpi);
    m_stepFont = DialogFont(10, m_dpi);
    LayOut();
    if (oldFont) DeleteObject(oldFont);
    if (oldStepFont) DeleteObject(oldStepFont);
}

int Win32Panel::Scale(int value) const {
    return Scaled(value, m_dpi);
}

void Win32Panel::LayOut() {
    // Every control at its designed place and size times the scale, in the
    // font of the scale; labels then grow to their text.
    for (const ControlLayout& c : ControlLayouts()) {
        if (m_controls[ControlIndex(c.control)]) LayOutControl(c);
        if (m_labels[ControlIndex(c.control)]) FitLabel(c.control);
    }
}

void Win32Panel::LayOutControl(const ControlLayout& c) const {
    HWND control = m_controls[ControlIndex(c.control)];
    const FrameBox box = ScaledBox(c);
    SetWindowPos(control, nullptr, box.x, box.y, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c)), TRUE);
}

FrameBox Win32Panel::ScaledBox(const ControlLayout& c) const {
    // A drop-down list's height includes its list.
    const int height = Scale(c.height) + (c.kind == ControlKind::ComboBox ? Scale(kDroppedListHeight) : 0);
    return {Scale(c.x), Scale(c.y), Scale(c.width), height};
}

HFONT Win32Panel::FontOf(const ControlLayout& c) const {
    return c.pointSize >= 10 ? m_stepFont : m_font;
}

FrameBox Win32Panel::OuterFrame() const {
    // The form's place and client area times the scale; the frame around
    // the client area as this DPI draws it. At 96 DPI: the designed frame.
    const SIZE designedFrame = FrameSize(kWindowStyle, kWindowExtendedStyle, 96);
    const SIZE frame = FrameSize(kWindowStyle, kWindowExtendedStyle, m_dpi);
    return {Scale(kDesignedFrame.x), Scale(kDesignedFrame.y),
            Scale(kDesignedFrame.width - static_cast<int>(designedFrame.cx)) + static_cast<int>(frame.cx),
            Scale(kDesignedFrame.height - static_cast<int>(designedFrame.cy)) + static_cast<int>(frame.cy)};
}

Win32Panel::~Win32Panel() {
    // Destroyed by its owner, not closed by the operator: no quit message.
    m_quitOnDestroy = false;
    if (m_window) DestroyWindow(m_window);
    DeleteObject(m_font);
    DeleteObject(m_stepFont);
}

void Win32Panel::CreateControls() {
    // What the form clips (beyond its group box) or hides never shows and
    // takes no Tab: it is made when first asked for (ControlWindow). Its
    // messages still reach the form.
    for (const ControlLayout* c : CreationOrder()) {
        if (c->kind == ControlKind::Label) {
            m_labels[ControlIndex(c->control)] = DrawnLabel{Wide(c->text), true, {}};
            FitLabel(c->control);
        } else if (IsSeen(*c)) {
            MakeControl(*c);
        } else {
            m_unmade[ControlIndex(c->control)] = Unmade{Wide(c->text), true, c->value};
        }
    }
}

HWND Win32Panel::ControlWindow(Control control) const {
    const size_t index = ControlIndex(control);
    if (!m_controls[index] && m_unmade[index]) {
        const Unmade state = *m_unmade[index];
        m_unmade[index].reset();
        const ControlLayout& layout = LayoutOf(control);
        HWND made = MakeControl(layout);
        SetWindowTextW(made, state.text.c_str());
        EnableWindow(made, state.enabled);
        if (layout.kind == ControlKind::TrackBar) SendMessageW(made, TBM_SETPOS, TRUE, state.position);
    }
    return m_controls[index];
}

HWND Win32Panel::MakeControl(const ControlLayout& c) const {
    const WindowKind kind = WindowKindOf(c.kind);
    const bool seen = IsSeen(c);
    DWORD style =
        WS_CHILD | kind.style | (seen ? WS_VISIBLE : 0) | (seen && c.tabIndex >= 0 ? WS_TABSTOP : 0);
    const auto id = static_cast<INT_PTR>(kFirstControlId + ControlIndex(c.control));
    // Made where it belongs at the window's scale, in the font of the scale
    // (LayOutControl places it anew when the scale changes).
    const FrameBox box = ScaledBox(c);
    HWND control =
        CreateWindowExW(kind.extendedStyle, kind.className, Wide(c.text), style, box.x, box.y, box.width,
                        box.height, m_window, reinterpret_cast<HMENU>(id), m_instance, nullptr);
    auto* self = const_cast<Win32Panel*>(this);  // the subclasses' reference data
    switch (c.kind) {
        case ControlKind::ComboBox:
            for (const char16_t* item : c.items) {
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item)));
            }
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(c.currentIndex), 0);
            if (CompletesTypedText(c.control)) {
                COMBOBOXINFO info{};
                info.cbSize = sizeof info;
                if (GetComboBoxInfo(control, &info) && info.hwndItem) {
                    SetWindowSubclass(info.hwndItem, &Win32Panel::CompletingEditProc,
                                      static_cast<UINT_PTR>(ControlIndex(c.control)),
                                      reinterpret_cast<DWORD_PTR>(self));
                }
            }
            break;
        case ControlKind::Memo:
            LogWindow::SetLanguage(control, m_language);
            break;
        case ControlKind::TrackBar:
            SendMessageW(control, TBM_SETRANGE, FALSE, MAKELPARAM(c.minimum, c.maximum));
            SendMessageW(control, TBM_SETTICFREQ, static_cast<WPARAM>(c.tickInterval), 0);
            if (c.pageStep > 0) SendMessageW(control, TBM_SETPAGESIZE, 0, c.pageStep);
            SendMessageW(control, TBM_SETPOS, TRUE, c.value);
            break;
        default:
            break;
    }
    // The font last: a list measures its entries once, in it.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c)), FALSE);
    m_controls[ControlIndex(c.control)] = control;
    return control;
}

void Win32Panel::Show(int showCommand) {
    // The designed place and size times the scale, frame included; on a
    // screen too small for it,
    // moved and if need be shrunk to stay on the screen's work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& free = monitor.rcWork;
        const FrameBox workArea{static_cast<int>(free.left), static_cast<int>(free.top),
                                static_cast<int>(free.right - free.left),
                                static_cast<int>(free.bottom - free.top)};
        const FrameBox frame = KeepOnScreen(OuterFrame(), workArea);
        SetWindowPos(m_window, nullptr, frame.x, frame.y, frame.width, frame.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
    MakeToolTips();
}

void Win32Panel::RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsIgnoredKey(message)) continue;
        if (IsDialogMessageW(m_window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LRESULT CALLBACK Win32Panel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* panel = reinterpret_cast<Win32Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (panel && panel->m_window == window) return panel->Handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Panel::CompletingEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR list, DWORD_PTR panel) {
    // A printable character, typed where the text ends or over its end:
    // completed. Backspace, Delete and the rest: the edit field's own.
    if (message == WM_CHAR && wParam >= 0x20 && wParam != 0x7F &&
        reinterpret_cast<Win32Panel*>(panel)->CompleteTyped(static_cast<Control>(list), edit,
                                                            static_cast<wchar_t>(wParam))) {
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &Win32Panel::CompletingEditProc, list);
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool Win32Panel::CompleteTyped(Control list, HWND edit, wchar_t typed) {
    const std::wstring text = WindowText(edit);
    const auto [start, end] = EditSelection(edit);
    if (end < text.size()) return false;  // typed within the text: no completion
    const std::u16string prefix = Utf16(text.substr(0, start)) + static_cast<char16_t>(typed);
    HWND combo = ControlWindow(list);
    const int entry = FirstEntryStartingWith(Entries(combo), prefix);
    if (entry < 0) return false;
    // The entry's text, all of it selected; then only the completed part.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(prefix.size(), -1));
    return true;
}

void Win32Panel::SelectShownEntry(Control list) {
    HWND combo = ControlWindow(list);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info) || !info.hwndItem || !info.hwndList) return;
    // With the list dropped the operator chooses in it, as the combo box
    // lets them.
    if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return;
    const int entry = EntryShown(Entries(combo), Utf16(WindowText(combo)));
    const auto selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (entry == selected) return;
    if (entry < 0) {
        // No entry: none selected, the text kept (CB_SETCURSEL -1 would
        // clear it).
        SendMessageW(info.hwndList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    // Selecting an entry sets the text anew: the caret stays where it was.
    const auto [start, end] = EditSelection(info.hwndItem);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
}

int Win32Panel::ControlFromWindow(HWND window) const {
    for (size_t i = 0; i < kControlCount; ++i) {
        if (m_controls[i] == window) return static_cast<int>(i);
    }
    return -1;
}

LRESULT Win32Panel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK && lParam == 0) {
                // Enter on a button that the mouse focused reaches the window
                // as IDOK: press the focused button, as a form does.
                ClickFocusedButton();
                return 0;
            }
            if (HIWORD(wParam) == CBN_EDITCHANGE) {
                const int index = ControlFromWindow(reinterpret_cast<HWND>(lParam));
                if (index >= 0 && CompletesTypedText(static_cast<Control>(index))) {
                    SelectShownEntry(static_cast<Control>(index));
                }
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && m_form) {
                const int index = ControlFromWindow(reinterpret_cast<HWND>(lParam));
                if (index >= 0) m_form->Dispatch(static_cast<Control>(index), TForm1::Event::Click);
                return 0;
            }
            break;
        case WM_HSCROLL:
            // Every notice of a track bar, the end of a drag included.
            if (lParam != 0 && m_form) {
                const int index = ControlFromWindow(reinterpret_cast<HWND>(lParam));
                if (index >= 0) m_form->Dispatch(static_cast<Control>(index), TForm1::Event::SliderChange);
                return 0;
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(m_window, &paint);
            DrawLabels(dc, paint.rcPaint);
            EndPaint(m_window, &paint);
            return 0;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->hwndItem == ControlWindow(Control::Image1)) {
                DrawLogo(*item);
                return TRUE;
            }
            break;
        }
        case WM_CTLCOLORSTATIC: {
            // Labels and check boxes on the window's own face colour.
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_DPICHANGED: {
            // Moved to a monitor of another DPI (or its scale changed): the
            // fonts anew, every control laid out again, and the window where
            // Windows suggests, which keeps it under the pointer.
            ApplyScale(HIWORD(wParam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case kCallSoonMessage: {
            const std::unique_ptr<std::function<void()>> work(
                reinterpret_cast<std::function<void()>*>(lParam));
            if (work && *work) (*work)();
            return 0;
        }
        case WM_QUERYENDSESSION:
            // The panel never holds the session up: it ends with it.
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) EndSession();
            return 0;
        case WM_CLOSE:
            DestroyWindow(m_window);
            return 0;
        case WM_DESTROY:
            m_window = nullptr;
            if (m_quitOnDestroy) PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void Win32Panel::EndSession() {
    // Windows may end the process as soon as this message has been handled:
    // the form goes now, as it goes once the window is closed (the port
    // closed, the listeners stopped, the log file written), and the message
    // loop ends, should the process be left to run.
    if (m_form && m_boxesOpen > 0) {
        // A handler of the form waits for the box beneath this message, and
        // the form cannot go from under it: the port at least is closed for
        // the next program. The box ends with the message loop; the form
        // then goes as after a close.
        m_form->Core().ClosePort();
    } else if (m_form && m_sessionEnd) {
        const std::function<void()> endForm = std::move(m_sessionEnd);
        m_sessionEnd = nullptr;
        m_form = nullptr;  // no event reaches the form once it is gone
        endForm();
    }
    PostQuitMessage(0);
}

bool Win32Panel::IsIgnoredKey(const MSG& message) {
    // The form has no cancel button: Escape does nothing (a multi-line edit
    // would otherwise close the window with it).
    return (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR) &&
           message.wParam == VK_ESCAPE;
}

void Win32Panel::ClickFocusedButton() {
    const int index = ControlFromWindow(GetFocus());
    if (index < 0) return;
    const ControlKind kind = KindOf(static_cast<Control>(index));
    if (kind == ControlKind::Button) {
        SendMessageW(m_controls[static_cast<size_t>(index)], BM_CLICK, 0, 0);
    }
}

void Win32Panel::DrawLogo(const DRAWITEMSTRUCT& item) const {
    if (m_logo.width <= 0 || m_logo.height <= 0) return;
    // A bottom-up 24-bit DIB wants BGR rows padded to four bytes.
    const int stride = (m_logo.width * 3 + 3) & ~3;
    std::vector<uint8_t> bgr(static_cast<size_t>(stride) * static_cast<size_t>(m_logo.height));
    for (int y = 0; y < m_logo.height; ++y) {
        const uint8_t* in = &m_logo.rgb[static_cast<size_t>(y) * static_cast<size_t>(m_logo.width) * 3];
        uint8_t* out = &bgr[static_cast<size_t>(m_logo.height - 1 - y) * static_cast<size_t>(stride)];
        for (int x = 0; x < m_logo.width; ++x) {
            out[3 * x + 0] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x + 0];
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_logo.width;
    info.bmiHeader.biHeight = m_logo.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const RECT& r = item.rcItem;
    SetStretchBltMode(item.hDC, HALFTONE);
    StretchDIBits(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, m_logo.width,
                  m_logo.height, bgr.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void Win32Panel::SetCaption(Control control, const std::string& text) {
    if (auto& label = m_labels[ControlIndex(control)]) {
        label->text = Widen(text);
        FitLabel(control);
        return;
    }
    if (auto& unmade = m_unmade[ControlIndex(control)]) {
        unmade->text = Widen(text);
        return;
    }
    SetWindowTextW(ControlWindow(control), Widen(text).c_str());
}

RECT Win32Panel::FittedBox(Control control) const {
    // A label grows to its text (never below its designed width), so that
    // no caption is cut, in either language.
    const ControlLayout& layout = LayoutOf(control);
    const std::wstring& text = m_labels[ControlIndex(control)]->text;
    HDC dc = GetDC(m_window);
    const HGDIOBJ old = SelectObject(dc, FontOf(layout));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(m_window, dc);
    const FrameBox box = ScaledBox(layout);
    return {box.x, box.y, box.x + std::max<int>(box.width, extent.cx), box.y + box.height};
}

void Win32Panel::FitLabel(Control control) {
    // What the operator cannot see is measured when asked for (LabelBox).
    if (!IsSeen(LayoutOf(control))) return;
    DrawnLabel& label = *m_labels[ControlIndex(control)];
    InvalidateRect(m_window, &label.box, TRUE);
    label.box = FittedBox(control);
    InvalidateRect(m_window, &label.box, TRUE);
}

void Win32Panel::DrawLabels(HDC dc, const RECT& dirty) const {
    // As a static control of the left, unwrapped kind draws its text, on
    // the window's face colour.
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    for (const ControlLayout& layout : ControlLayouts()) {
        const auto& label = m_labels[ControlIndex(layout.control)];
        RECT overlap{};
        if (!label || !IsSeen(layout) || !IntersectRect(&overlap, &label->box, &dirty)) continue;
        const HGDIOBJ old = SelectObject(dc, FontOf(layout));
        SetTextColor(dc, GetSysColor(label->enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT box = label->box;
        FillRect(dc, &box, face);
        DrawTextW(dc, label->text.c_str(), -1, &box, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
}

std::wstring Win32Panel::LabelText(Control label) const {
    const auto& drawn = m_labels[ControlIndex(label)];
    return drawn ? drawn->text : std::wstring();
}

RECT Win32Panel::LabelBox(Control label) const {
    const auto& drawn = m_labels[ControlIndex(label)];
    if (!drawn) return {};
    return IsSeen(LayoutOf(label)) ? drawn->box : FittedBox(label);
}

bool Win32Panel::IsLabelEnabled(Control label) const {
    const auto& drawn = m_labels[ControlIndex(label)];
    return drawn && drawn->enabled;
}

void Win32Panel::SetToolTip(Control control, const std::string& text) {
    m_toolTipTexts[ControlIndex(control)] = Widen(text);
    if (m_toolTip) ApplyToolTip(control);
}

void Win32Panel::MakeToolTips() {
    // Made once the window shows: nobody points at a window before that,
    // and the tooltip control would only delay it.
    if (m_toolTip) return;
    m_toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, m_instance, nullptr);
    SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, 400);  // several lines, one a port
    for (size_t i = 0; i < kControlCount; ++i) {
        if (m_toolTipTexts[i]) ApplyToolTip(static_cast<Control>(i));
    }
}

void Win32Panel::ApplyToolTip(Control control) {
    std::wstring& wide = *m_toolTipTexts[ControlIndex(control)];
    const bool known = m_toolTipped[ControlIndex(control)];
    // A drop-down list with a text field shows the tip over both: the mouse
    // over the field is over the field's own window, not the list's.
    std::vector<HWND> windows{ControlWindow(control)};
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    if (GetComboBoxInfo(windows[0], &combo) && combo.hwndItem && combo.hwndItem != windows[0]) {
        windows.push_back(combo.hwndItem);
    }
    for (HWND window : windows) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(window);
        tool.lpszText = wide.data();
        SendMessageW(m_toolTip, known ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                     reinterpret_cast<LPARAM>(&tool));
    }
    m_toolTipped[ControlIndex(control)] = true;
}

void Win32Panel::SetTitle(const std::string& text) {
    SetWindowTextW(m_window, Widen(text).c_str());
}

int Win32Panel::SelectedIndex(Control list) const {
    return static_cast<int>(SendMessageW(ControlWindow(list), CB_GETCURSEL, 0, 0));
}

void Win32Panel::FillList(Control list, const std::vector<std::string>& items) {
    HWND combo = ControlWindow(list);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    SetWindowTextW(combo, L"");
    for (const std::string& item : items) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    }
}

void Win32Panel::Select(Control list, int index) {
    SendMessageW(ControlWindow(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32Panel::SliderPosition(Control slider) const {
    if (const auto& unmade = m_unmade[ControlIndex(slider)]) return unmade->position;
    return static_cast<int>(SendMessageW(ControlWindow(slider), TBM_GETPOS, 0, 0));
}

void Win32Panel::SetSliderPosition(Control slider, int position) {
    if (auto& unmade = m_unmade[ControlIndex(slider)]) {
        unmade->position = position;
        return;
    }
    SendMessageW(ControlWindow(slider), TBM_SETPOS, TRUE, position);  // sends no notice
}

bool Win32Panel::IsChecked(Control checkBox) const {
    if (m_unmade[ControlIndex(checkBox)]) return false;  // only a click checks it, and it has had none
    return SendMessageW(ControlWindow(checkBox), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Panel::SetEnabled(Control control, bool enabled) {
    if (auto& label = m_labels[ControlIndex(control)]) {
        label->enabled = enabled;
        if (IsSeen(LayoutOf(control))) InvalidateRect(m_window, &label->box, TRUE);
        return;
    }
    if (auto& unmade = m_unmade[ControlIndex(control)]) {
        unmade->enabled = enabled;
        return;
    }
    EnableWindow(ControlWindow(control), enabled);
}

std::u16string Win32Panel::Text(Control edit) const {
    if (const auto& unmade = m_unmade[ControlIndex(edit)]) return Utf16(unmade->text);
    return Utf16(WindowText(ControlWindow(edit)));
}

void Win32Panel::AppendLogLine(const std::string& line) {
    LogWindow::Append(ControlWindow(Control::Memo1), line);
}

void Win32Panel::SetLanguage(uint8_t languageIndex) {
    // Windows' own dialogs speak the system's language; the log's menu is ours.
    m_language = languageIndex;
    if (HWND log = m_controls[ControlIndex(Control::Memo1)]) LogWindow::SetLanguage(log, languageIndex);
}

void Win32Panel::ShowMessageBox(BoxIcon icon, const std::string& title, const std::string& text) {
    const HWND owner = m_window && IsWindowVisible(m_window) ? m_window : nullptr;
    ++m_boxesOpen;
    MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(),
                MB_OK | (icon == BoxIcon::Critical ? MB_ICONERROR : MB_ICONINFORMATION));
    --m_boxesOpen;
}

void Win32Panel::ShowLogo(const Picture& picture) {
    m_logo = picture;
    InvalidateRect(ControlWindow(Control::Image1), nullptr, TRUE);
}

void Win32Panel::SetBusy(bool busy) {
    // The window handles no message while the open waits: the cursor set
    // here stays until it is put back.
    if (busy) {
        m_cursorBeforeBusy = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
    } else {
        SetCursor(m_cursorBeforeBusy ? m_cursorBeforeBusy
                                     : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        m_cursorBeforeBusy = nullptr;
    }
}

void Win32Panel::CallSoon(std::function<void()> work) {
    auto posted = std::make_unique<std::function<void()>>(std::move(work));
    if (PostMessageW(m_callTarget, kCallSoonMessage, 0, reinterpret_cast<LPARAM>(posted.get())))
        posted.release();
}

void Win32Panel::Pause(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}
