#include "LogWindow.h"

#include "i18n/Texts.h"
#include "platform/Wide.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

namespace {

// Posted to itself after appends: one scroll bar update and repaint for a burst.
constexpr UINT kSyncMessage = WM_APP + 1;
// Runs only while a drag is above or below the client area, where a still mouse sends no moves.
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT kDragInterval = 50;  // ms between rows scrolled while a drag is above or below

using Move = LogModel::Move;

// Everything one log window keeps between messages. Only the window's own thread may touch it, as
// nothing here is locked.
struct LogState {
    HWND window = nullptr;
    LogModel model;
    // Borrowed from the sender of WM_SETFONT and not deleted here, so it must outlive its use by
    // the log; nullptr stands for the system's GUI font.
    HFONT font = nullptr;
    HDC measureDc = nullptr;  // holds the font, for the advances
    int rowHeight = 1;
    int margin = 1;
    uint8_t language = 1;
    // True while a kSyncMessage is on its way, so that further appends post no second one.
    bool syncPosted = false;
    bool dragging = false;
    // The last mouse position of the drag in client coordinates, kept for the timer, which brings
    // no position of its own.
    POINT dragPoint{};
    // Wheel movement short of a full notch, carried to the next message.
    int wheelRest = 0;
    wchar_t highSurrogate = 0;  // the first half of a typed character
};

// Gives nullptr before WM_NCCREATE and after WM_NCDESTROY; some messages do arrive before
// WM_NCCREATE.
LogState* StateOf(HWND log) {
    return reinterpret_cast<LogState*>(GetWindowLongPtrW(log, GWLP_USERDATA));
}

// Bytes `from` up to but not including `to`. The result points into the line's own storage, so it
// must not outlive it.
std::string_view Piece(std::string_view line, size_t from, size_t to) {
    return line.substr(from, to - from);
}

std::wstring Wide(std::string_view utf8) {
    return Widen(std::string(utf8));
}

// Caps instead of wrapping, since scroll bar fields are ints.
int ToInt(size_t value) {
    return static_cast<int>(std::min<size_t>(value, INT_MAX));
}

// Must run again whenever the font changes: it selects the font into measureDc, where it stays,
// and takes the row height and margin from it.
void Measure(LogState& s) {
    SelectObject(s.measureDc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(s.measureDc, &metrics);
    s.rowHeight = std::max(1, static_cast<int>(metrics.tmHeight));
    // The gap an edit control leaves between its frame and its text.
    s.margin = std::max(1, static_cast<int>(metrics.tmAveCharWidth) / 3);
    HDC dc = s.measureDc;
    // The function given to the model captures the DC handle, not the state, so it measures with
    // whatever font that DC holds and works only while the DC exists.
    s.model.SetMeasure([dc](char32_t c) {
        wchar_t units[2];
        int count = 1;
        // Characters beyond 16 bits need two UTF-16 units: U+1F600 less 0x10000 is 0xF600, whose
        // upper part 0x3D gives 0xD83D and lower part 0x200 gives 0xDE00.
        if (c >= 0x10000) {
            units[0] = static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
            units[1] = static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
            count = 2;
        } else {
            units[0] = static_cast<wchar_t>(c);
        }
        SIZE size{};
        GetTextExtentPoint32W(dc, units, count, &size);
        return static_cast<double>(size.cx);
    });
}

// Needs rowHeight and margin from Measure. Only whole rows count: 100 pixels at 13 a row are 7
// rows. Both values stay at least 1, even for a client area of no size.
void Layout(LogState& s) {
    RECT client{};
    GetClientRect(s.window, &client);
    s.model.SetVisibleRows(static_cast<size_t>(std::max(1, static_cast<int>(client.bottom) / s.rowHeight)));
    s.model.SetWidth(std::max(1, static_cast<int>(client.right) - 2 * s.margin - 1));
}

// The caret where the model has it, or out of sight when its row is.
void PlaceCaret(LogState& s) {
    if (GetFocus() != s.window) return;
    const LogModel::Pos caret = s.model.Caret();
    const long long row =
        static_cast<long long>(s.model.RowOf(caret)) - static_cast<long long>(s.model.TopRow());
    if (row < 0 || row >= static_cast<long long>(s.model.VisibleRows())) {
        SetCaretPos(-s.rowHeight, -s.rowHeight);
    } else {
        SetCaretPos(s.margin + static_cast<int>(s.model.XOf(caret)), static_cast<int>(row) * s.rowHeight);
    }
}

// The scroll bar, the caret and the picture after the model changed.
void Sync(LogState& s) {
    // Cleared first, so that the next append posts a new message.
    s.syncPosted = false;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL greys the bar when all rows fit instead of hiding it, which would change
    // the client width and with it the wrapping.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range includes its last value, and the page shortens the travel: 100 rows with 20 in
    // view give a maximum of 99 and a furthest top row of 80. The model has to have at least one
    // row here.
    info.nMax = ToInt(s.model.RowCount() - 1);
    info.nPage = static_cast<UINT>(s.model.VisibleRows());
    info.nPos = ToInt(s.model.TopRow());
    SetScrollInfo(s.window, SB_VERT, &info, TRUE);
    PlaceCaret(s);
    // No erasing is asked for, since Paint fills the whole client area.
    InvalidateRect(s.window, nullptr, FALSE);
}

LogModel::Pos HitTest(const LogState& s, POINT point) {
    // Points above the window round away from zero, as plain division would put them on the top
    // row: with 13-pixel rows, y of -1 to -13 is row -1 and -14 is row -2.
    const long long onScreen = point.y >= 0 ? point.y / s.rowHeight : -1 - (-point.y - 1) / s.rowHeight;
    // Dragging above the first row stays on row 0; a row past the last one is passed on as it is.
    const long long row = std::max<long long>(0, static_cast<long long>(s.model.TopRow()) + onScreen);
    return s.model.PosAt(static_cast<size_t>(row), point.x - s.margin);
}

// What WM_GETTEXT gives: the selection, or the lines in view.
std::wstring ShownText(const LogState& s) {
    std::string text;
    if (s.model.HasSelection()) {
        text = s.model.SelectedText();
    } else {
        const size_t top = s.model.TopRow();
        const size_t last = std::min(s.model.RowCount(), top + s.model.VisibleRows()) - 1;
        // Rows are wrapped parts of lines. Going from rows back to lines gives a line that is
        // partly in view whole, and without breaks where it wraps.
        const size_t lastLine = s.model.RowAt(last).line;
        for (size_t line = s.model.RowAt(top).line; line <= lastLine; ++line) {
            text.append(s.model.Line(line));
            if (line < lastLine) text.push_back('\n');
        }
    }
    std::wstring wide;
    for (const wchar_t c : Widen(text)) {
        // The model separates lines with a bare \n, while Windows text expects \r\n.
        if (c == L'\n') wide.push_back(L'\r');
        wide.push_back(c);
    }
    return wide;
}

void CopySelection(const LogState& s) {
    // Without a selection the clipboard keeps what it had.
    if (!s.model.HasSelection() || !OpenClipboard(s.window)) return;
    std::wstring text;
    for (const wchar_t c : Widen(s.model.SelectedText())) {
        if (c == L'\n') text.push_back(L'\r');
        text.push_back(c);
    }
    EmptyClipboard();
    // Room for the terminating null too: two characters take (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = GlobalLock(memory)) {
            std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(data));
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the memory belongs to the system and must not be
            // freed; only after a failure is it still ours.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void Paste(LogState& s) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(s.window)) return;
    std::wstring text;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
            // Copied while locked and before the clipboard is closed, because the handle stays the
            // clipboard's and may not be used afterwards.
            text = data;
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    // KeyDown cuts by inserting empty text over the selection, so an empty or unreadable clipboard
    // must not get this far.
    if (!text.empty()) s.model.InsertText(Narrow(text));
}

void Paint(LogState& s) {
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(s.window, &paint);
    RECT client{};
    GetClientRect(s.window, &client);
    // Drawn off screen first, so that a repaint never flickers.
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one made to match
    // that would lose the colours. A size of 0 is raised to 1.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, static_cast<int>(client.right)),
                                            std::max(1, static_cast<int>(client.bottom)));
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    FillRect(dc, &client, GetSysColorBrush(IsWindowEnabled(s.window) ? COLOR_WINDOW : COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    const COLORREF text = GetSysColor(IsWindowEnabled(s.window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const COLORREF selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
    // As an edit control: the selection shows while the log has the focus.
    const bool selecting = s.model.HasSelection() && GetFocus() == s.window;
    const auto [selFrom, selTo] = s.model.Selection();
    const int space = static_cast<int>(s.model.WidthOf(" "));

    auto draw = [&](int x, int y, std::string_view utf8, COLORREF colour) {
        if (utf8.empty()) return;
        const std::wstring wide = Wide(utf8);
        SetTextColor(dc, colour);
        ExtTextOutW(dc, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
    };
    int y = 0;
    // Goes on until y passes the bottom edge, so a row that fits only in part is drawn as well,
    // although Layout does not count it.
    for (size_t r = s.model.TopRow(); r < s.model.RowCount() && y < client.bottom; ++r, y += s.rowHeight) {
        const LogModel::Row row = s.model.RowAt(r);
        const std::string_view line = s.model.Line(row.line);
        // An empty range at the row's end means nothing is selected, and the first draw below then
        // writes the whole row.
        size_t from = row.end;
        size_t to = row.end;
        if (selecting && selFrom.line <= row.line && row.line <= selTo.line) {
            // Cuts the selection to this row. If a line wraps into bytes 0-10 and 10-18 and bytes
            // 4-12 are selected, the first row gets 4-10 and the second 10-12.
            from = row.line == selFrom.line ? std::clamp(selFrom.byte, row.begin, row.end) : row.begin;
            to = row.line == selTo.line ? std::clamp(selTo.byte, row.begin, row.end) : row.end;
        }
        // The row is drawn in up to three pieces, before, in and after the selection, each
        // starting where the widths of the earlier ones end.
        const int x1 = s.margin + static_cast<int>(s.model.WidthOf(Piece(line, row.begin, from)));
        const int x2 = x1 + static_cast<int>(s.model.WidthOf(Piece(line, from, to)));
        if (to > from) {
            const RECT band{x1, y, x2, y + s.rowHeight};
            FillRect(dc, &band, highlight);
        }
        // Only the last row of a line ends in a break, and the selection's last line stops before
        // its own.
        if (selecting && row.end == line.size() && selFrom.line <= row.line && row.line < selTo.line) {
            // The line break is selected too: a space's width of highlight.
            const RECT band{x2, y, x2 + space, y + s.rowHeight};
            FillRect(dc, &band, highlight);
        }
        draw(s.margin, y, Piece(line, row.begin, from), text);
        draw(x1, y, Piece(line, from, to), selectedText);
        draw(x2, y, Piece(line, to, row.end), text);
    }
    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The old objects go back first, since a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(s.window, &paint);
}

void RunCommand(LogState& s, UINT command) {
    if (command == LogWindow::kCopy) CopySelection(s);
    if (command == LogWindow::kSelectAll) {
        s.model.SelectAll();
        Sync(s);
    }
}

// A key of the keyboard, before it becomes a character; true when the log
// took it.
bool KeyDown(LogState& s, WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    auto move = [&](Move to) { s.model.MoveCaret(to, shift); };
    switch (key) {
        case VK_LEFT:
            move(control ? Move::PreviousWord : Move::PreviousChar);
            break;
        case VK_RIGHT:
            move(control ? Move::NextWord : Move::NextChar);
            break;
        case VK_UP:
            move(Move::PreviousRow);
            break;
        case VK_DOWN:
            move(Move::NextRow);
            break;
        case VK_HOME:
            move(control ? Move::TextStart : Move::RowStart);
            break;
        case VK_END:
            move(control ? Move::TextEnd : Move::RowEnd);
            break;
        case VK_PRIOR:
            move(Move::PageUp);
            break;
        case VK_NEXT:
            move(Move::PageDown);
            break;
        case VK_DELETE:
            if (shift) CopySelection(s);  // Shift+Delete cuts
            if (shift && !s.model.HasSelection()) return true;
            s.model.Delete();
            break;
        case VK_INSERT:
            if (control) CopySelection(s);
            if (shift && !control) Paste(s);
            break;
        case 'A':
        case 'C':
        case 'X':
        case 'V':
            if (!control) return false;
            if (key == 'A') s.model.SelectAll();
            if (key == 'C' || key == 'X') CopySelection(s);
            if (key == 'X' && s.model.HasSelection()) s.model.InsertText({});
            if (key == 'V') Paste(s);
            break;
        default:
            return false;
    }
    Sync(s);
    return true;
}

// A typed character: text, Enter or Backspace; control characters (Ctrl
// with a letter) are no text.
void Typed(LogState& s, wchar_t c) {
    // A character beyond 16 bits arrives as two WM_CHAR messages. The first half waits here, and a
    // second half without a first is dropped.
    if (c >= 0xd800 && c <= 0xdbff) {
        s.highSurrogate = c;
        return;
    }
    std::wstring typed;
    if (c >= 0xdc00 && c <= 0xdfff) {
        if (!s.highSurrogate) return;
        typed = {s.highSurrogate, c};
    } else if (c == L'\r') {
        // Enter arrives as \r, but the model's line break is \n.
        typed = L"\n";
    } else if (c == L'\b') {
        s.model.Backspace();
    } else if (c >= 0x20 && c != 0x7f) {
        typed = std::wstring(1, c);
    } else {
        return;
    }
    // Clears the half just used, or one left over when a different character came after it.
    s.highSurrogate = 0;
    // Backspace leaves `typed` empty and has already changed the model, so only Sync remains.
    if (!typed.empty()) s.model.InsertText(Narrow(typed));
    Sync(s);
}

void Scroll(LogState& s, int code) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(s.window, SB_VERT, &info);
    const auto page = static_cast<long long>(s.model.VisibleRows());
    switch (code) {
        case SB_LINEUP:
            s.model.ScrollBy(-1);
            break;
        case SB_LINEDOWN:
            s.model.ScrollBy(1);
            break;
        case SB_PAGEUP:
            s.model.ScrollBy(-page);
            break;
        case SB_PAGEDOWN:
            s.model.ScrollBy(page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            s.model.ScrollTo(info.nTrackPos);
            break;
        case SB_TOP:
            s.model.ScrollTo(0);
            break;
        case SB_BOTTOM:
            s.model.ScrollTo(LLONG_MAX / 2);
            break;
        default:
            return;
    }
    Sync(s);
}

void Wheel(LogState& s, int delta) {
    // Stays at 3 if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    s.wheelRest += delta;
    // Fine wheels send less than WHEEL_DELTA (120) at a time: three deltas of 50 add up to 150,
    // which scrolls one notch and keeps 30. Division and remainder both round towards zero, so
    // turning backwards works the same.
    const int notches = s.wheelRest / WHEEL_DELTA;
    s.wheelRest %= WHEEL_DELTA;
    if (notches == 0) return;
    if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(s.model.VisibleRows());
    // A positive delta turns the wheel away from the user, which scrolls up, hence the minus.
    s.model.ScrollBy(-static_cast<long long>(notches) * lines);
    Sync(s);
}

void ContextMenu(LogState& s, LPARAM where) {
    // Through short, because screen coordinates are negative on a monitor left of or above the
    // primary one: 0xFFF6 has to be -10, not 65526.
    POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) {  // from the keyboard: at the caret
        POINT caret{};
        GetCaretPos(&caret);
        caret.y += s.rowHeight;
        ClientToScreen(s.window, &caret);
        point = caret;
    }
    HMENU menu = LogWindow::MakeMenu(s.window);
    // TPM_RETURNCMD returns the choice instead of posting WM_COMMAND, so it is run directly below.
    const auto command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, s.window, nullptr));
    DestroyMenu(menu);
    RunCommand(s, command);
}

LRESULT CALLBACK LogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto state = std::make_unique<LogState>();
        state->window = window;
        state->measureDc = CreateCompatibleDC(nullptr);
        // Comes before any layout, so that the model can already measure characters when it gets
        // its first width.
        Measure(*state);
        // From here the window owns the state. The message still goes on to DefWindowProcW, whose
        // result lets the creation continue.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
    }
    LogState* s = StateOf(window);
    if (!s) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_NCDESTROY: {
            // The pointer is cleared before the state is freed, so that StateOf finds nothing from
            // then on.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DeleteDC(s->measureDc);
            delete s;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            Measure(*s);
            Layout(*s);
            // The caret's height is fixed when it is made, so a new row height needs a new caret,
            // and a new caret is hidden until shown. Sync then places it.
            if (GetFocus() == window) {
                CreateCaret(window, nullptr, 1, s->rowHeight);
                ShowCaret(window);
            }
            Sync(*s);
            if (LOWORD(lParam)) UpdateWindow(window);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SIZE:
            Layout(*s);
            Sync(*s);
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, because Paint covers it; erasing first would
            // flicker.
            return 1;
        case WM_PAINT:
            Paint(*s);
            return 0;
        case kSyncMessage:
            // Any Sync since the post has cleared the flag and already shown the appended lines,
            // so the message has nothing left to do.
            if (s->syncPosted) Sync(*s);
            return 0;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(ShownText(*s).size());
        case WM_GETTEXT: {
            if (wParam == 0) return 0;
            const std::wstring text = ShownText(*s);
            // wParam counts the terminating null: a buffer of 10 takes 9 characters, and 9 is
            // returned.
            const size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
            auto* out = reinterpret_cast<wchar_t*>(lParam);
            std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(count), out);
            out[count] = L'\0';
            return static_cast<LRESULT>(count);
        }
        case EM_SETSEL:
            // Two forms are acted on: 0 and -1 select everything, and a start of -1 drops the
            // selection with the caret left in place. Other ranges leave the model as it is.
            if (wParam == 0 && static_cast<int>(lParam) == -1) {
                s->model.SelectAll();
            } else if (static_cast<int>(wParam) == -1) {
                s->model.SetCaret(s->model.Caret(), false);
            }
            Sync(*s);
            return 0;
        case WM_GETDLGCODE: {
            // Arrows and characters are the log's; Enter too (a new line),
            // but not Tab, which moves on.
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_SETFOCUS:
            // The caret is made on gaining the focus and destroyed on losing it. Both repaint,
            // because Paint highlights the selection only with the focus.
            CreateCaret(window, nullptr, 1, s->rowHeight);
            PlaceCaret(*s);
            ShowCaret(window);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            DestroyCaret();
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_KEYDOWN:
            if (KeyDown(*s, wParam)) return 0;
            break;
        case WM_CHAR:
            Typed(*s, static_cast<wchar_t>(wParam));
            return 0;
        case WM_VSCROLL:
            Scroll(*s, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            Wheel(*s, GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            // With the capture, moves and the button's release still arrive when the mouse is
            // outside the window.
            SetCapture(window);
            s->dragging = true;
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            s->model.SetCaret(HitTest(*s, point), (wParam & MK_SHIFT) != 0);
            Sync(*s);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!s->dragging) break;
            s->dragPoint = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client{};
            GetClientRect(window, &client);
            if (s->dragPoint.y < 0 || s->dragPoint.y >= client.bottom) {
                // Setting the same timer again restarts its interval instead of adding a second
                // timer.
                SetTimer(window, kDragTimer, kDragInterval, nullptr);
            } else {
                KillTimer(window, kDragTimer);
            }
            s->model.SetCaret(HitTest(*s, s->dragPoint), true);
            Sync(*s);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kDragTimer) break;
            // Scrolls one row first, so that the hit test then extends the selection to the row
            // that has come into reach.
            s->model.ScrollBy(s->dragPoint.y < 0 ? -1 : 1);
            s->model.SetCaret(HitTest(*s, s->dragPoint), true);
            Sync(*s);
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (!s->dragging) break;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back into this
            // procedure; that message then finds no drag to end.
            s->dragging = false;
            KillTimer(window, kDragTimer);
            if (message == WM_LBUTTONUP) ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK: {
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            s->model.SelectWordAt(HitTest(*s, point));
            Sync(*s);
            return 0;
        }
        case WM_CONTEXTMENU:
            ContextMenu(*s, lParam);
            return 0;
        case WM_COMMAND:
            RunCommand(*s, LOWORD(wParam));
            return 0;
        case WM_ENABLE:
            // Paint picks its background and text colours by whether the window is enabled.
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

namespace LogWindow {

void Register(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A second call for the same instance finds the class and does nothing.
    if (GetClassInfoExW(instance, kClassName, &existing)) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and selecting a word would not work.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = LogProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

// To be called on the window's own thread, since it changes the model and syncPosted directly. A
// log without state ignores the line.
void Append(HWND log, const std::string& utf8) {
    LogState* s = StateOf(log);
    if (!s) return;
    s->model.AppendLine(utf8);
    // A hundred lines appended in one go post one message. If posting fails, as with a full queue,
    // the branch below updates the window at once.
    if (!s->syncPosted && PostMessageW(log, kSyncMessage, 0, 0)) {
        s->syncPosted = true;
    } else if (!s->syncPosted) {
        Sync(*s);
    }
}

void SetLanguage(HWND log, uint8_t languageIndex) {
    // Only stored: the next menu made shows it.
    if (LogState* s = StateOf(log)) s->language = languageIndex;
}

// The log must exist, as its state is not checked for null here; the reference ends with the
// window.
const LogModel& Model(HWND log) {
    return StateOf(log)->model;
}

// The caller owns the menu and has to destroy it, as ContextMenu does.
HMENU MakeMenu(HWND log) {
    const LogState* s = StateOf(log);
    const uint8_t language = s ? s->language : 1;
    HMENU menu = CreatePopupMenu();
    // The tab sets the shortcut in the menu's right-hand column.
    const std::wstring copy = Widen(TextOf(Text::LogMenuCopy, language)) + L"\tCtrl+C";
    const std::wstring selectAll = Widen(TextOf(Text::LogMenuSelectAll, language)) + L"\tCtrl+A";
    AppendMenuW(menu, MF_STRING | (s && s->model.HasSelection() ? 0 : MF_GRAYED), kCopy, copy.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kSelectAll, selectAll.c_str());
    return menu;
}

}  // namespace LogWindow
