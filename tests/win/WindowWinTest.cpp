// The Win32 window over the form, driven under Wine on a display of its own
// through the messages an operator's clicks produce. COM42 is a line that
// sends back what it receives (LCDWALL_LOOPBACK_COM), so what the window
// sent is read back through the panel's own port.

#include "DisplayScale.h"
#include "LogWindow.h"
#include "Win32Panel.h"

#include "faces/Layout.h"
#include "form/EntryRoutine.h"
#include "form/ErrorBox.h"
#include "network/TcpListener.h"
#include "support/ControlClient.h"
#include "support/TempDir.h"
#include "support/TypedInputs.h"
#include "support/VideohubClient.h"
#include "win/LoopbackRead.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

using C = Control;
using B = std::vector<uint8_t>;

const char* const kKey = "Hardware\\DeviceMap\\SerialComm";

// Answers every message box of this process while it lives, noting its
// title and text, so that a handler that shows one runs to its end.
class MessageBoxWatcher {
public:
    struct Box {
        std::wstring title;
        std::wstring text;
    };

    MessageBoxWatcher() : m_thread([this] { Watch(); }) {}
    ~MessageBoxWatcher() {
        m_stop = true;
        m_thread.join();
    }
    std::vector<Box> Boxes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }

private:
    void Watch() {
        while (!m_stop) {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
                DWORD process = 0;
                GetWindowThreadProcessId(box, &process);
                if (process != GetCurrentProcessId() || !IsWindowVisible(box)) continue;
                wchar_t title[256] = {}, text[1024] = {};
                GetWindowTextW(box, title, 256);
                GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the message box's text
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_boxes.push_back({title, text});
                }
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                Sleep(100);
            }
            Sleep(20);
        }
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::thread m_thread;
};

class WindowWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* com = std::getenv("LCDWALL_LOOPBACK_COM");
        if (!com) GTEST_SKIP() << "no loopback COM port (LCDWALL_LOOPBACK_COM)";
        startDir = std::filesystem::current_path();
        folder.layOutProgramFolder(LCDWALL_DEFAULT_LOGO);
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        addPort("\\Device\\LcdWallLoopback", std::string("COM") + com);
        loopback = std::wstring(L"COM") + std::wstring(com, com + std::strlen(com));
    }
    void TearDown() override {
        form.reset();
        panel.reset();
        for (const std::string& name : added) RegDeleteValueA(key, name.c_str());
        if (key) RegCloseKey(key);
        std::filesystem::current_path(startDir);
    }
    void addPort(const std::string& name, const std::string& data) {
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.size() + 1)),
                  ERROR_SUCCESS);
        added.push_back(name);
    }

    AppPaths paths() const {
        wchar_t exe[MAX_PATH];
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        return {Narrow(exe), folder.path(), {}, {}};
    }
    void startWindow() {
        panel = std::make_unique<Win32Panel>(GetModuleHandleW(nullptr));
        form = std::make_unique<TForm1>(*panel, paths());
        panel->Connect(form.get());
        panel->Show(SW_SHOWNORMAL);
        pump();
    }
    HWND window(C control) const { return panel->ControlWindow(control); }
    // Lets the window paint and handle what is queued.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // A click on a visible button is a real one (BM_CLICK); a hidden button
    // cannot be reached by the mouse, so its parent gets the notice a click
    // gives.
    void click(C control) {
        HWND button = window(control);
        if (IsWindowVisible(button)) {
            SendMessageW(button, BM_CLICK, 0, 0);
        } else if (IsWindowEnabled(button)) {
            if (control == C::CheckBox1) {
                const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
                SendMessageW(button, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
            }
            SendMessageW(panel->Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        }
        pump();
    }
    std::string focusName() const {
        for (size_t i = 0; i < kControlCount; ++i) {
            if (panel->ControlWindow(static_cast<C>(i)) == GetFocus()) return kControlNames[i];
        }
        return "?";
    }
    // A key as the message loop hands it over: to the dialog manager first.
    void press(UINT virtualKey) {
        for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
            MSG m{GetFocus(), message, virtualKey, 1, 0, {}};
            if (Win32Panel::IsIgnoredKey(m)) continue;
            if (!IsDialogMessageW(panel->Window(), &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
        pump();
    }
    // Keys typed into a list's edit field, over its whole text, as the
    // message loop hands them over (u'\b' Backspace, u'\x7f' Delete).
    void typeInto(C list, const std::u16string& keys) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(window(list), &info));
        HWND edit = info.hwndItem;
        SetFocus(edit);
        SendMessageW(window(list), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        for (const char16_t key : keys) {
            std::vector<MSG> messages;
            // The dialog manager translates a key into its character.
            if (key == u'\b') {
                messages = {{edit, WM_KEYDOWN, VK_BACK, 1, 0, {}}, {edit, WM_KEYUP, VK_BACK, 1, 0, {}}};
            } else if (key == u'\x7f') {
                messages = {{edit, WM_KEYDOWN, VK_DELETE, 1, 0, {}}, {edit, WM_KEYUP, VK_DELETE, 1, 0, {}}};
            } else {
                messages = {{edit, WM_CHAR, key, 1, 0, {}}};
            }
            for (MSG& m : messages) {
                if (!IsDialogMessageW(panel->Window(), &m)) DispatchMessageW(&m);
            }
            pump();
        }
    }
    void select(C list, int index) {
        SendMessageW(window(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    void selectText(C list, const std::wstring& text) {
        const LRESULT index = SendMessageW(window(list), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_NE(index, CB_ERR);
        select(list, static_cast<int>(index));
    }
    void moveSlider(C slider, int position) {
        SendMessageW(window(slider), TBM_SETPOS, TRUE, position);
        SendMessageW(panel->Window(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                     reinterpret_cast<LPARAM>(window(slider)));
    }
    std::wstring text(HWND w) const {
        std::wstring t(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
        t.resize(static_cast<size_t>(GetWindowTextW(w, t.data(), static_cast<int>(t.size()))));
        return t;
    }
    // The log's lines without their time stamps.
    std::vector<std::wstring> log() const {
        std::vector<std::wstring> lines;
        // The system reads the selection: all of it, then none again.
        HWND memo = window(C::Memo1);
        SendMessageW(memo, EM_SETSEL, 0, static_cast<LPARAM>(-1));
        std::wstringstream all(text(memo));
        SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        for (std::wstring line; std::getline(all, line);) {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            if (!line.empty()) lines.push_back(line.substr(20));
        }
        return lines;
    }
    // EnumThreadWindows' callback: notes the tooltip control in `found`.
    static BOOL CALLBACK FindToolTips(HWND w, LPARAM found) {
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (std::wcscmp(name, TOOLTIPS_CLASSW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    // The tip the window's tooltip control holds for a control, empty when
    // it holds none.
    std::wstring toolTip(C control) const { return toolTipOf(window(control)); }
    // The tip the tooltip control holds for a window of the panel.
    std::wstring toolTipOf(HWND w) const {
        HWND tips = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindToolTips, reinterpret_cast<LPARAM>(&tips));
        if (!tips) return {};
        std::wstring buffer(4096, L'\0');
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = panel->Window();
        tool.uId = reinterpret_cast<UINT_PTR>(w);
        tool.lpszText = buffer.data();
        SendMessageW(tips, TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&tool));
        buffer.resize(std::wcslen(buffer.c_str()));
        return buffer;
    }
    void connect() {
        selectText(C::ComboBox_COM, loopback);
        click(C::com_connect);
        ASSERT_TRUE(form->Core().Port().IsOpened());
    }
    // What came back on the line, up to `count` bytes, within about two seconds.
    B readBack(size_t count) { return ReadBack(form->Core().Port(), count); }

    TempDir folder;
    std::filesystem::path startDir;
    HKEY key = nullptr;
    std::vector<std::string> added;
    std::wstring loopback;
    std::unique_ptr<Win32Panel> panel;
    std::unique_ptr<TForm1> form;
};

TEST_F(WindowWinTest, RoutesScenesAndFramesReachTheLineAndTheLog) {
    struct Case {
        const char* what;
        std::vector<std::pair<C, int>> choices;
        C button;
        B bytes;
        const wchar_t* echo;  // nullptr: not echoed
    };
    const Case cases[] = {
        {"route 3 to 12",
         {{C::ComboBox2, 2}, {C::ComboBox3, 11}},
         C::Button6,
         {0x33, 0x56, 0x31, 0x32, 0x2E},
         L"CMD: 33 56 31 32 2E "},
        {"route 32 to 1",
         {{C::ComboBox2, 31}, {C::ComboBox3, 0}},
         C::Button6,
         {0x33, 0x32, 0x56, 0x31, 0x2E},
         L"CMD: 33 32 56 31 2E "},
        {"5 to all",
         {{C::ComboBox2, 4}},
         C::Button11,
         {0x30, 0x35, 0x54, 0x4F, 0x41, 0x4C, 0x4C},
         L"CMD: 30 35 54 4F 41 4C 4C "},
        {"recall scene 3",
         {{C::ComboBox1, 2}},
         C::Button7,
         {0x43, 0x41, 0x4C, 0x4C, 0x33},
         L"CMD: 43 41 4C 4C 33 "},
        {"save scene 9",
         {{C::ComboBox1, 8}},
         C::Button8,
         {0x53, 0x41, 0x56, 0x45, 0x39},
         L"CMD: 53 41 56 45 39 "},
        {"text open", {}, C::Button2, {0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF}, nullptr},
        {"text size middle", {}, C::Button5, {0xFF, 0x08, 0x2F, 0x01, 0x00, 0x78, 0x79, 0xFF}, nullptr},
        {"speed still", {}, C::Button9, {0xFF, 0x08, 0x2E, 0x00, 0x00, 0x78, 0x79, 0xFF}, nullptr},
        {"colour 3 of the first set",
         {},
         C::BitBtn3,
         {0xFF, 0x08, 0x2D, 0x02, 0x00, 0x78, 0x79, 0xFF},
         nullptr},
        {"colour 7 of the second set",
         {},
         C::BitBtn13,
         {0xFF, 0x08, 0x30, 0x06, 0x00, 0x78, 0x79, 0xFF},
         nullptr},
    };
    startWindow();
    connect();
    EXPECT_EQ(text(window(C::com_connect)), L"Close");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = log().size();
        for (const auto& [list, index] : c.choices) select(list, index);
        click(c.button);
        EXPECT_EQ(readBack(c.bytes.size()), c.bytes);
        const std::vector<std::wstring> lines = log();
        ASSERT_EQ(lines.size(), before + (c.echo ? 1 : 0));
        if (c.echo) {
            EXPECT_EQ(lines.back(), c.echo);
        }
    }
}

TEST_F(WindowWinTest, TheTextUploadAndTheLedPanelReachTheLine) {
    startWindow();
    connect();
    SetWindowTextW(window(C::text_edit), L"\u6b22\u8fce");  // 欢迎
    click(C::Button12);
    EXPECT_EQ(readBack(14),
              (B{0xFF, 0x0E, 0x2A, 0x01, 0x22, 0x6B, 0xCE, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    EXPECT_FALSE(IsWindowEnabled(window(C::Button29)));
    click(C::CheckBox1);
    EXPECT_EQ(readBack(8), (B{0xFF, 0x08, 0x46, 0x00, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_TRUE(IsWindowEnabled(window(C::Button29)));
    moveSlider(C::TrackBar_Scaler_X_Pos, 25);  // 480
    EXPECT_EQ(panel->LabelText(C::Scaler_X_Pos), L"480");
    for (int i = 0; i < 4; ++i) click(C::Button27);  // y 544
    click(C::Button29);
    EXPECT_EQ(readBack(11), (B{0xFF, 0x0B, 0x33, 0x01, 0xE0, 0x02, 0x20, 0x03, 0xC0, 0x02, 0x1C}));
    // 96 steps from the middle move the slider onto its next exact point.
    for (int i = 0; i < 96; ++i) click(C::Button21);
    EXPECT_EQ(SendMessageW(window(C::TrackBar_Scaler_X_Pos), TBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(panel->LabelText(C::Scaler_X_Pos), L"576");
}

TEST_F(WindowWinTest, TheKeyboardWorksAsOnAForm) {
    startWindow();
    // Tab follows the tab order of the window definition.
    SetFocus(window(C::Button7));
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), window(C::Button8)) << focusName();
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), window(C::Button11)) << focusName();  // Button9 and Button10 lie beyond the box
    SetFocus(window(C::Button6));
    // Enter presses the focused button, also one the mouse focused.
    select(C::ComboBox2, 1);
    select(C::ComboBox3, 1);
    press(VK_RETURN);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1], L"CMD: 32 56 32 2E ");
    SetFocus(window(C::Button7));
    press(VK_RETURN);
    EXPECT_EQ(log().size(), 4u);

    // In the log, Tab leaves for the next control and Escape does nothing.
    SetFocus(window(C::Memo1));
    press(VK_ESCAPE);
    pump();
    EXPECT_TRUE(IsWindow(panel->Window()));
    EXPECT_EQ(GetFocus(), window(C::Memo1));
    press(VK_TAB);
    EXPECT_NE(GetFocus(), window(C::Memo1));
    EXPECT_EQ(log().size(), 4u);
}

// The table both faces share: what typing into the lists sends.
TEST_F(WindowWinTest, TypedTextCompletesInTheListsAsOnTheQtFace) {
    startWindow();
    connect();
    auto chooseFirstEntries = [this] {
        for (C list : {C::ComboBox1, C::ComboBox2, C::ComboBox3}) select(list, 0);
    };
    for (const TypedInput& c : TypedInputs()) {
        SCOPED_TRACE(c.what);
        chooseFirstEntries();
        typeInto(c.list, c.keys);
        click(c.button);
        EXPECT_EQ(readBack(c.bytes.size()), c.bytes);
    }
    // The completed part is selected: the next key replaces it.
    chooseFirstEntries();
    typeInto(C::ComboBox1, u"s");
    EXPECT_EQ(text(window(C::ComboBox1)), L"scene 1");
    DWORD start = 0, end = 0;
    SendMessageW(window(C::ComboBox1), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 7u);
    // Down moves on from the entry the typed text shows.
    chooseFirstEntries();
    typeInto(C::ComboBox2, u"7");
    press(VK_DOWN);
    EXPECT_EQ(text(window(C::ComboBox2)), L"8");
    click(C::Button11);
    EXPECT_EQ(readBack(7), (B{0x30, 0x38, 0x54, 0x4F, 0x41, 0x4C, 0x4C}));
    // The port list completes nothing.
    typeInto(C::ComboBox_COM, u"C");
    EXPECT_EQ(text(window(C::ComboBox_COM)), L"C");
    EXPECT_EQ(SendMessageW(window(C::ComboBox_COM), CB_GETCURSEL, 0, 0), CB_ERR);
}

// The hidden panels' controls get their windows only when asked for, with
// what the form set on them in the meantime.
TEST_F(WindowWinTest, UnseenControlsAreMadeWithWhatTheFormSetOnThem) {
    startWindow();
    size_t seen = 0, children = 0;
    // Labels are drawn by the window, not made.
    for (const ControlLayout& c : ControlLayouts()) seen += IsSeen(c) && c.kind != ControlKind::Label ? 1 : 0;
    for (HWND child = GetWindow(panel->Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ++children;
    }
    EXPECT_EQ(children, seen);

    click(C::language_select);                                 // to Chinese: the hidden captions too
    EXPECT_EQ(panel->LabelText(C::Label15), L"\u9ad8\u5ea6");  // 高度
    EXPECT_FALSE(panel->IsLabelEnabled(C::Label15));           // the LED panel is off
    EXPECT_EQ(window(C::Label15), nullptr);
    click(C::CheckBox1);                             // on
    for (int i = 0; i < 3; ++i) click(C::Button21);  // the scaler's x, three steps up
    EXPECT_EQ(SendMessageW(window(C::TrackBar_Scaler_X_Pos), TBM_GETPOS, 0, 0), 50);
    EXPECT_TRUE(IsWindowEnabled(window(C::TrackBar_Scaler_X_Pos)));
    EXPECT_EQ(panel->LabelText(C::Scaler_X_Pos), L"963");
}

// Keys pressed with Ctrl held, as the keyboard state tells the window.
void WithControl(const std::function<void()>& keys) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    keys();
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
            text = data;
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return text;
}

void ClearClipboard() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

// The log is a window of its own over the log model: a long session's
// lines, Ctrl+A and Ctrl+C, its menu in the caption language, the mouse,
// typed text, and what the system reads of it (WM_GETTEXT).
TEST_F(WindowWinTest, TheLogKeepsALongSessionAndCopiesItAll) {
    startWindow();
    HWND log = window(C::Memo1);
    std::wstring expected;
    const size_t count = 100000;
    for (size_t i = 0; i < count; ++i) {
        const std::string line = "2026-12-17 10:00:00 CMD: 33 56 31 32 2E line " + std::to_string(i);
        panel->AppendLogLine(line);
        expected += (i ? L"\r\n" : L"") + std::wstring(line.begin(), line.end());
    }
    pump();
    EXPECT_EQ(LogWindow::Model(log).LineCount(), count);
    // Nothing selected: the system reads the lines in view, the newest last.
    const std::wstring shown = text(log);
    EXPECT_TRUE(shown.size() > 40 && expected.size() > shown.size() &&
                expected.compare(expected.size() - shown.size(), shown.size(), shown) == 0);

    ClearClipboard();
    SetFocus(log);
    WithControl([this] {
        press('A');
        press('C');
    });
    EXPECT_EQ(ClipboardText(), expected);
    EXPECT_EQ(text(log), expected);                       // the selection
    EXPECT_EQ(LogWindow::Model(log).LineCount(), count);  // Ctrl+A and Ctrl+C typed nothing
}

TEST_F(WindowWinTest, TheLogsMenuSpeaksTheCaptionLanguageAndCopies) {
    startWindow();
    click(C::Button6);  // with the port closed: lines in the log
    click(C::Button7);
    HWND log = window(C::Memo1);
    auto items = [log] {
        HMENU menu = LogWindow::MakeMenu(log);
        std::vector<std::wstring> texts;
        std::vector<bool> enabled;
        for (const UINT id : {LogWindow::kCopy, LogWindow::kSelectAll}) {
            wchar_t item[64] = {};
            GetMenuStringW(menu, id, item, 64, MF_BYCOMMAND);
            texts.push_back(item);
            enabled.push_back(!(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED));
        }
        DestroyMenu(menu);
        return std::make_pair(texts, enabled);
    };
    auto [texts, enabled] = items();
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"&Copy\tCtrl+C", L"Select &All\tCtrl+A"}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));  // Copy waits for a selection
    click(C::language_select);
    std::tie(texts, enabled) = items();
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"\u590d\u5236(&C)\tCtrl+C", L"\u5168\u9009(&A)\tCtrl+A"}));

    ClearClipboard();
    SendMessageW(log, WM_COMMAND, LogWindow::kSelectAll, 0);
    std::tie(texts, enabled) = items();
    EXPECT_TRUE(enabled[0]);
    SendMessageW(log, WM_COMMAND, LogWindow::kCopy, 0);
    const std::wstring all = ClipboardText();
    EXPECT_EQ(std::count(all.begin(), all.end(), L'\n') + 1,
              static_cast<long>(LogWindow::Model(log).LineCount()));
    EXPECT_EQ(all, text(log));

    // A drag along the first row selects it; the system reads the selection.
    SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(log, WM_VSCROLL, SB_TOP, 0);
    RECT client{};
    GetClientRect(log, &client);
    SendMessageW(log, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 2));
    SendMessageW(log, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.right / 2, 2));
    SendMessageW(log, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.right - 1, 2));
    SendMessageW(log, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 1, 2));
    const LogModel& model = LogWindow::Model(log);
    const LogModel::Row first = model.RowAt(0);
    const std::wstring row = Widen(std::string(model.Line(0).substr(first.begin, first.end - first.begin)));
    const std::wstring selected = text(log);
    EXPECT_FALSE(selected.empty());
    EXPECT_EQ(row.rfind(selected, 0), 0u);       // the row, from its start
    EXPECT_GE(selected.size() + 1, row.size());  // to its end
}

TEST_F(WindowWinTest, TextTypedIntoTheLogEditsItAndEnterStartsALine) {
    startWindow();
    click(C::Button6);
    HWND log = window(C::Memo1);
    const size_t lines = LogWindow::Model(log).LineCount();
    SetFocus(log);
    WithControl([this] { press(VK_END); });
    auto type = [&](const std::wstring& keys) {
        for (const wchar_t key : keys) {
            MSG m{log, WM_CHAR, key, 1, 0, {}};
            if (!IsDialogMessageW(panel->Window(), &m)) DispatchMessageW(&m);
        }
        pump();
    };
    type(L"ok\x00e9");
    press(VK_RETURN);  // through the dialog manager: a new line, no button pressed
    type(L"x\by");
    WithControl([&] { type(L"\x01\x03"); });  // Ctrl+A and Ctrl+C as characters: no text
    SendMessageW(log, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    const std::wstring all = text(log);
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all.substr(all.size() - 6), L"ok\x00e9\r\ny");
    EXPECT_EQ(LogWindow::Model(log).LineCount(), lines + 1);
    EXPECT_EQ(GetFocus(), log);
}

TEST_F(WindowWinTest, WhatTheGroupBoxClipsNeverShowsAndTabWalksOnlyWhatIsSeen) {
    startWindow();
    ShowWindow(panel->Window(), SW_MAXIMIZE);
    pump();
    RECT box{};
    GetWindowRect(window(C::GroupBox1), &box);
    for (const C offBox : {C::Button5, C::Button9, C::Button10, C::Button12}) {
        SCOPED_TRACE(kControlNames[ControlIndex(offBox)]);
        RECT r{};
        GetWindowRect(window(offBox), &r);
        EXPECT_GE(r.left, box.right);  // beyond the box's right edge, as the form places it
        EXPECT_FALSE(IsWindowVisible(window(offBox)));
        EXPECT_FALSE(GetWindowLongW(window(offBox), GWL_STYLE) & WS_TABSTOP);
    }
    // From the first control round to it again: the seen tab stops, in the
    // form's order.
    const std::vector<std::string> seen = {"ComboBox_COM", "com_connect", "Button6",        "Button7",
                                           "Button8",      "Button11",    "Button_reflash", "language_select",
                                           "ComboBox1",    "ComboBox2",   "ComboBox3",      "Memo1"};
    SetFocus(window(C::ComboBox_COM));
    std::vector<std::string> walked;
    for (size_t i = 0; i < seen.size(); ++i) {
        std::string name = focusName();
        if (name == "?") {
            // The focus is in an editable list's own edit field.
            for (size_t c = 0; c < kControlCount; ++c) {
                if (IsChild(panel->ControlWindow(static_cast<C>(c)), GetFocus())) name = kControlNames[c];
            }
        }
        walked.push_back(name);
        press(VK_TAB);
    }
    EXPECT_EQ(walked, seen);
}

// Run at each DPI the Wine prefix is set to (scripts/test-windows.sh: 96,
// 120, 144, 192): the form's geometry times DPI / 96 and every caption
// within its control, in both languages.
TEST_F(WindowWinTest, ControlsAndTheFrameScaleWithTheDisplay) {
    startWindow();
    const int dpi = WindowDpi(panel->Window());
    std::printf("[ DPI      ] %d\n", dpi);
    const auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    RECT client{};
    GetClientRect(panel->Window(), &client);
    const SIZE frame96 = FrameSize(WS_OVERLAPPEDWINDOW, WS_EX_CONTROLPARENT, 96);
    EXPECT_NEAR(client.right, scaled(495 - frame96.cx), 1);
    EXPECT_NEAR(client.bottom, scaled(556 - frame96.cy), 1);
    for (int language = 0; language < 2; ++language) {
        if (language == 1) click(C::language_select);
        for (const ControlLayout& c : ControlLayouts()) {
            if (!IsSeen(c)) continue;
            SCOPED_TRACE(std::string(kControlNames[ControlIndex(c.control)]) +
                         (language ? " after switching" : ""));
            const bool label = c.kind == ControlKind::Label;
            // A label is drawn by the window in the dialog font of the buttons.
            HWND w = label ? window(C::Button6) : window(c.control);
            RECT r{};
            if (label) {
                r = panel->LabelBox(c.control);
            } else {
                GetWindowRect(w, &r);
                MapWindowPoints(nullptr, panel->Window(), reinterpret_cast<POINT*>(&r), 2);
            }
            EXPECT_NEAR(r.left, scaled(c.x), 1);
            EXPECT_NEAR(r.top, scaled(c.y), 1);
            if (c.kind == ControlKind::Label) {
                EXPECT_GE(r.right - r.left, scaled(c.width) - 1);  // labels grow to their text
            } else {
                EXPECT_NEAR(r.right - r.left, scaled(c.width), 1);
            }
            // A drop-down list's closed height follows its font.
            if (c.kind != ControlKind::ComboBox) {
                EXPECT_NEAR(r.bottom - r.top, scaled(c.height), 1);
            }
            if (c.kind != ControlKind::Label && c.kind != ControlKind::Button) continue;
            const std::wstring caption = label ? panel->LabelText(c.control) : text(w);
            HDC dc = GetDC(w);
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(w, dc);
            EXPECT_LE(extent.cx, r.right - r.left) << Narrow(caption);
            EXPECT_LE(extent.cy, r.bottom - r.top) << Narrow(caption);
        }
    }
}

// A control client on loopback: its command goes out through the window's
// thread (posted to the window) as the buttons' do.
TEST_F(WindowWinTest, AControlClientRoutesThroughTheWindowAndTheRecordOutlivesIt) {
    const uint16_t port = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Control]\r\nListen=127.0.0.1:" + std::to_string(port) + "\r\n");
    startWindow();
    ASSERT_NE(form->Core().ListenerOf("Control"), nullptr);
    EXPECT_EQ(log().back(), L"Control server listening on 127.0.0.1:" + std::to_wstring(port));
    connect();
    auto newClient = [port] {
        auto c = std::make_unique<ControlClient>(port, [] { pump(); });
        EXPECT_TRUE(c->connected());
        return c;
    };
    auto c = newClient();
    auto watcher = newClient();
    watcher->send("WATCH ON\n");
    EXPECT_EQ(watcher->line(), "OK WATCH ON");

    c->send("ROUTE 3 12\n");
    EXPECT_EQ(c->line(), "OK ROUTE 3 12");
    EXPECT_EQ(readBack(5), (B{'3', 'V', '1', '2', '.'}));
    std::vector<std::wstring> lines = log();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind(L"Client 127.0.0.1:", 0), 0u) << Narrow(lines[lines.size() - 2]);
    EXPECT_EQ(lines.back(), L"CMD: 33 56 31 32 2E ");
    EXPECT_EQ(watcher->line(), "EVT ROUTE 3 12");

    // The window's own route is an event too, and STATUS says it.
    select(C::ComboBox2, 6);
    select(C::ComboBox3, 0);
    click(C::Button6);
    EXPECT_EQ(readBack(4), (B{'7', 'V', '1', '.'}));
    EXPECT_EQ(watcher->line(), "EVT ROUTE 7 1");
    c->send("STATUS\n");
    std::string status = c->line();
    EXPECT_EQ(status.rfind("ROUTES 1=7 2=? ", 0), 0u) << status;
    EXPECT_NE(status.find(" 12=3 "), std::string::npos) << status;

    // After a restart the record is back.
    c.reset();
    watcher.reset();
    form.reset();
    panel.reset();
    startWindow();
    c = newClient();
    c->send("STATUS\n");
    status = c->line();
    EXPECT_EQ(status.rfind("ROUTES 1=7 2=? ", 0), 0u) << status;
    EXPECT_NE(status.find(" 12=3 "), std::string::npos) << status;
}

// A Videohub client: the dump, a routing block to the line, the window's own
// route back to the client, and names in the window's lists.
TEST_F(WindowWinTest, AVideohubClientRoutesNamesAndFollowsTheWindow) {
    const uint16_t port = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Videohub]\r\nListen=127.0.0.1:" + std::to_string(port) + "\r\n");
    startWindow();
    ASSERT_NE(form->Core().ListenerOf("Videohub"), nullptr);
    connect();
    VideohubClient hub(port, [] { pump(); });
    ASSERT_TRUE(hub.readDump());
    EXPECT_EQ(hub.device["Video inputs"], "32");
    EXPECT_EQ(hub.routing.size(), 32u);

    EXPECT_EQ(hub.request({"VIDEO OUTPUT ROUTING:", "11 2"}), "ACK");
    EXPECT_EQ(hub.next(), (std::vector<std::string>{"VIDEO OUTPUT ROUTING:", "11 2"}));
    EXPECT_EQ(readBack(5), (B{'3', 'V', '1', '2', '.'}));

    select(C::ComboBox2, 6);
    select(C::ComboBox3, 0);
    click(C::Button6);
    EXPECT_EQ(readBack(4), (B{'7', 'V', '1', '.'}));
    EXPECT_EQ(hub.next(), (std::vector<std::string>{"VIDEO OUTPUT ROUTING:", "0 6"}));

    EXPECT_EQ(hub.request({"INPUT LABELS:", "2 \xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA 3"}), "ACK");  // 摄像机 3
    hub.next();
    wchar_t item[64] = {};
    SendMessageW(window(C::ComboBox2), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(std::wstring(item), L"3 \u6444\u50cf\u673a 3");
    EXPECT_EQ(SendMessageW(window(C::ComboBox2), CB_GETCURSEL, 0, 0), 6);  // the selection stays
    select(C::ComboBox2, 2);
    click(C::Button6);
    EXPECT_EQ(readBack(4), (B{'3', 'V', '1', '.'}));
}

// A network port whose server ends the link while the panel is idle: the
// window shows it within a second, from the watch its thread runs.
TEST_F(WindowWinTest, ALinkTheServerEndsWhileIdleShowsAtOnce) {
    TcpListener server;
    ASSERT_TRUE(server.Open(LoopbackEndpoint(0)).ok());
    folder.writeFile("ports.ini",
                     "[Network]\r\nCOM50=tcp://127.0.0.1:" + std::to_string(server.Port()) + "\r\n");
    startWindow();
    selectText(C::ComboBox_COM, L"COM50");
    click(C::com_connect);
    ASSERT_TRUE(form->Core().Port().IsOpened());
    Socket link;
    IpEndpoint peer;
    for (int wait = 0; wait < 100 && !server.Accept(link, peer).ok(); ++wait) Sleep(10);
    ASSERT_TRUE(link.IsOpen());
    pump();
    link.Close();
    const DWORD start = GetTickCount();
    while (form->Core().Port().IsOpened() && GetTickCount() - start < 3000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pump();
    }
    EXPECT_LE(GetTickCount() - start, 1000u);
    EXPECT_EQ(text(window(C::com_connect)), L"Open");
    EXPECT_EQ(toolTip(C::com_connect),
              L"COM50 = tcp://127.0.0.1:" + std::to_wstring(server.Port()) + L": the connection was lost");
}

// The session's end (a logout, a shutdown): Windows may end the process as
// soon as WM_ENDSESSION has been handled, so the form goes while it is, as
// it goes after a close: the port closed and free for the next panel, the
// log file written, the record kept; then the message loop ends.
TEST_F(WindowWinTest, TheSessionsEndEndsTheFormBeforeWindowsEndsTheProcess) {
    folder.writeFile("lcdwall.ini", "[Log]\r\nFolder=logs\r\n");
    startWindow();
    panel->SetSessionEnd([this] { form.reset(); });
    connect();
    select(C::ComboBox2, 6);
    select(C::ComboBox3, 0);
    click(C::Button6);
    EXPECT_EQ(readBack(4), (B{'7', 'V', '1', '.'}));

    // Asked, or ended after all by another program's refusal: the panel
    // stays as it is.
    EXPECT_EQ(SendMessageW(panel->Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(panel->Window(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Core().Port().IsOpened());

    SendMessageW(panel->Window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    std::string logged;
    for (const auto& file : std::filesystem::directory_iterator(folder.file("logs"))) {
        std::ifstream in(file.path(), std::ios::binary);
        logged += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(logged.find("CMD: 37 56 31 2E"), std::string::npos) << logged;

    // The next panel opens the same port at once, with the record as it was.
    panel.reset();
    startWindow();
    connect();
    EXPECT_EQ(form->Core().Record().outputs[0], 7);
}

TEST_F(WindowWinTest, TheLanguageButtonSwitchesTheTitleAndStoresTheChoice) {
    folder.writeFile("ZKP_Cfg.ini", "[Normal]\r\nLanguage_Select=1\r\nTitle_English=Wall\r\n");
    startWindow();
    EXPECT_EQ(text(panel->Window()), L"Wall");
    EXPECT_EQ(text(window(C::Button6)), L"Switch");
    click(C::language_select);
    EXPECT_EQ(text(panel->Window()), L"\u77e9\u9635\u63a7\u5236\u8f6f\u4ef6");  // 矩阵控制软件
    EXPECT_EQ(text(window(C::Button6)), L"\u5207\u6362");                       // 切换
    EXPECT_EQ(text(window(C::language_select)), L"\u82f1\u6587");               // 英文
    std::ifstream in(folder.file("ZKP_Cfg.ini"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "[Normal]\r\nLanguage_Select=0\r\nTitle_English=Wall\r\n");
}

TEST_F(WindowWinTest, APortThatCannotBeOpenedBringsUpTheMessageBox) {
    addPort("\\Device\\LcdWallMissing", "COM199");  // no such device
    startWindow();
    selectText(C::ComboBox_COM, L"COM199");
    MessageBoxWatcher watcher;
    click(C::com_connect);
    const auto boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"Warning");
    EXPECT_EQ(boxes[0].text, L"COM open error,please check it!");
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_EQ(text(window(C::com_connect)), L"Open");
}

TEST_F(WindowWinTest, TheToolTipsNameEachPortsDeviceAndWhyItCannotBeOpened) {
    addPort("\\Device\\LcdWallMissing", "COM199");  // no such device
    startWindow();
    // One line a port: its name and the device the registry gives for it.
    std::wstringstream tips(toolTip(C::ComboBox_COM));
    std::vector<std::wstring> lines;
    for (std::wstring line; std::getline(tips, line);) lines.push_back(line);
    EXPECT_NE(std::find(lines.begin(), lines.end(), loopback + L" = \\Device\\LcdWallLoopback"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"COM199 = \\Device\\LcdWallMissing"), lines.end());
    // Over the list's text field too, not only over its arrow.
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    ASSERT_TRUE(GetComboBoxInfo(window(C::ComboBox_COM), &combo));
    EXPECT_EQ(toolTipOf(combo.hwndItem), toolTip(C::ComboBox_COM));

    connect();
    EXPECT_EQ(toolTip(C::com_connect), loopback + L" = \\Device\\LcdWallLoopback: held by this panel");
    click(C::com_connect);  // closes it
    EXPECT_EQ(toolTip(C::com_connect), loopback + L" = \\Device\\LcdWallLoopback: closed");

    selectText(C::ComboBox_COM, L"COM199");
    MessageBoxWatcher watcher;
    click(C::com_connect);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(toolTip(C::com_connect).rfind(L"COM199 = \\Device\\LcdWallMissing: cannot be opened, ", 0), 0u)
        << Narrow(toolTip(C::com_connect));
}

TEST_F(WindowWinTest, AMissingLogoShowsTheErrorBoxAndNoWindow) {
    std::filesystem::remove(folder.file("UserLogo/default.jpg"));
    Win32Panel bare(GetModuleHandleW(nullptr));
    MessageBoxWatcher watcher;
    bool shown = false;
    EXPECT_EQ(EntryRoutine(bare, paths(), [&shown](TForm1&) { shown = true; }), 0);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(IsWindowVisible(bare.Window()));
    const auto boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Cannot open file UserLogo\\default.jpg.");
    EXPECT_EQ(Narrow(boxes[0].title), ErrorBoxTitle(paths().executable));
}

}  // namespace

// The released lcdwall.exe itself, started as the operator starts it.
class ReleasedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("LCDWALL_RELEASE_DIR");
        if (!folder) GTEST_SKIP() << "no release folder (LCDWALL_RELEASE_DIR)";
        release = Widen(folder);
    }
    // Starts the program in another working directory; false when it
    // cannot be started.
    bool start(const std::wstring& exe) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + exe + L"\"";
        wchar_t elsewhere[MAX_PATH];
        GetTempPathW(MAX_PATH, elsewhere);
        return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere,
                              &startup, &process) != 0;
    }
    // The first visible top-level window of the program of `className`,
    // waiting up to ten seconds for it.
    HWND waitForWindow(const wchar_t* className) const {
        for (int round = 0; round < 200; ++round) {
            HWND w = nullptr;
            while ((w = FindWindowExW(nullptr, w, className, nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner == process.dwProcessId && IsWindowVisible(w)) return w;
            }
            Sleep(50);
        }
        return nullptr;
    }
    DWORD waitForExit() const {
        WaitForSingleObject(process.hProcess, 10000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
    void TearDown() override {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
    static std::wstring text(HWND w) {
        wchar_t buffer[512] = {};
        GetWindowTextW(w, buffer, 512);
        return buffer;
    }

    std::wstring release;
    PROCESS_INFORMATION process{};
};

TEST_F(ReleasedProgramTest, StartsBesideItsFilesAndEndsWithZeroWhenClosed) {
    ASSERT_TRUE(start(release + L"\\lcdwall.exe"));
    HWND window = waitForWindow(L"LcdWallControlForm");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(text(window), L"LCD Wall Control");
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 495);
    EXPECT_EQ(outer.bottom - outer.top, 556);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(waitForExit(), 0u);
}

TEST_F(ReleasedProgramTest, EndsWithZeroWhenTheSessionEnds) {
    ASSERT_TRUE(start(release + L"\\lcdwall.exe"));
    HWND window = waitForWindow(L"LcdWallControlForm");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    // The form goes while the message is handled; the program then ends
    // on its own, as after a close.
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(waitForExit(), 0u);
}

TEST_F(ReleasedProgramTest, WithoutItsLogoItShowsTheErrorBoxAndEndsWithZero) {
    TempDir folder;
    const std::wstring exe = Widen(folder.file("lcdwall.exe"));
    ASSERT_TRUE(CopyFileW((release + L"\\lcdwall.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(start(exe));
    HWND box = waitForWindow(L"#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text(box), L"Lcdwall");
    wchar_t message[256] = {};
    GetDlgItemTextW(box, 0xFFFF, message, 256);
    EXPECT_STREQ(message, L"Cannot open file UserLogo\\default.jpg.");
    EXPECT_EQ(waitForWindow(L"LcdWallControlForm"), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(waitForExit(), 0u);
}

TEST_F(ReleasedProgramTest, CarriesItsIconInEverySizeAndItsVersion) {
    const std::wstring exe = release + L"\\lcdwall.exe";
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // The icon group's directory: a header of three words, then one entry
    // of 14 bytes per image, its width first (0 for 256).
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const uint8_t*>(LockResource(LoadResource(module, group)));
    const int count = directory[4] | directory[5] << 8;
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) {
        const int width = directory[6 + 14 * i];
        widths.push_back(width == 0 ? 256 : width);
    }
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 96, 128, 256}));

    HRSRC version = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));  // RT_VERSION
    ASSERT_NE(version, nullptr);
    const auto* info = static_cast<const char*>(LockResource(LoadResource(module, version)));
    const std::wstring block(reinterpret_cast<const wchar_t*>(info), SizeofResource(module, version) / 2);
    EXPECT_NE(block.find(L"LCD Wall Control"), std::wstring::npos);
    EXPECT_NE(block.find(L"ProductVersion"), std::wstring::npos);
    EXPECT_NE(block.find(L"1.0.0"), std::wstring::npos);
    FreeLibrary(module);
}

// The copy the installer put into Program Files (LCDWALL_INSTALLED_DIR,
// set by tests/install/msi-test.sh after msiexec): started from there by a
// user, it keeps the language in %APPDATA%\LCD Wall Control, never beside
// the program, and reads it back at the next start.
class InstalledProgramTest : public ReleasedProgramTest {
protected:
    void SetUp() override {
        const char* folder = std::getenv("LCDWALL_INSTALLED_DIR");
        if (!folder) GTEST_SKIP() << "no installed copy (LCDWALL_INSTALLED_DIR)";
        release = Widen(folder);
        wchar_t appData[MAX_PATH] = {};
        ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
        users = std::wstring(appData) + L"\\LCD Wall Control";
    }
    // The button of `window`, at any depth, whose caption is `caption`.
    static HWND button(HWND window, const std::wstring& caption) {
        struct Search {
            const std::wstring* caption;
            HWND found;
        } search{&caption, nullptr};
        EnumChildWindows(
            window,
            [](HWND child, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                wchar_t className[32] = {};
                GetClassNameW(child, className, 32);
                if (_wcsicmp(className, L"Button") != 0 || text(child) != *s->caption) return TRUE;
                s->found = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    bool waitForTitle(HWND window, const std::wstring& title) const {
        for (int round = 0; round < 100 && text(window) != title; ++round) Sleep(50);
        return text(window) == title;
    }
    static std::string fileText(const std::wstring& path) {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // One start: the window shows `title`, the language button turns it to
    // `then`, and the window is closed.
    void startAndSwitch(const std::wstring& title, const std::wstring& then,
                        const std::wstring& buttonCaption) {
        ASSERT_TRUE(start(release + L"\\lcdwall.exe"));
        HWND window = waitForWindow(L"LcdWallControlForm");
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(waitForTitle(window, title)) << Narrow(text(window));
        HWND language = button(window, buttonCaption);
        ASSERT_NE(language, nullptr);
        SendMessageW(language, BM_CLICK, 0, 0);
        EXPECT_TRUE(waitForTitle(window, then)) << Narrow(text(window));
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(waitForExit(), 0u);
        TearDown();
        process = {};
    }

    std::wstring users;
};

TEST_F(InstalledProgramTest, KeepsTheLanguageInTheUsersFolderAndReadsItBack) {
    const std::wstring settings = users + L"\\ZKP_Cfg.ini";
    DeleteFileW(settings.c_str());
    const std::wstring chinese = L"\u77e9\u9635\u63a7\u5236\u8f6f\u4ef6";  // 矩阵控制软件
    ASSERT_NO_FATAL_FAILURE(startAndSwitch(L"LCD Wall Control", chinese, L"Chinese"));
    EXPECT_NE(fileText(settings).find("Language_Select=0"), std::string::npos) << fileText(settings);
    ASSERT_NO_FATAL_FAILURE(startAndSwitch(chinese, L"LCD Wall Control", L"\u82f1\u6587"));  // 英文
    EXPECT_NE(fileText(settings).find("Language_Select=1"), std::string::npos) << fileText(settings);
    EXPECT_EQ(GetFileAttributesW((release + L"\\ZKP_Cfg.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}
