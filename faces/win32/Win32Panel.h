#pragma once

#include "faces/WindowFrame.h"
#include "form/PanelView.h"
#include "form/Unit1.h"
#include "platform/Wide.h"

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

// The native Windows face of the panel: the window of Unit1.ui built from
// classic common controls, a PanelView over their handles, and the mapping
// of WM_COMMAND and WM_HSCROLL to the form's handlers. Texts go through the
// wide API, so Chinese captions show on any system code page.
struct ControlLayout;

class Win32Panel : public PanelView {
public:
    explicit Win32Panel(HINSTANCE instance);
    ~Win32Panel() override;
    Win32Panel(const Win32Panel&) = delete;
    Win32Panel& operator=(const Win32Panel&) = delete;

    // Sends the controls' events to `form` from now on; nullptr stops them.
    void Connect(TForm1* form) { m_form = form; }
    // What ends the connected form when the session ends (a logout, a
    // shutdown): run while WM_ENDSESSION is handled, as Windows may end the
    // process as soon as it has been, and the message loop ends after it.
    // Empty: the session's end only ends the message loop.
    void SetSessionEnd(std::function<void()> endForm) { m_sessionEnd = std::move(endForm); }
    void Show(int showCommand);
    // Runs the message loop until the window is closed, with the keyboard
    // handled as on a dialog (Tab, Enter, Space, arrows).
    void RunMessageLoop();
    // A key the message loop drops before anything sees it.
    static bool IsIgnoredKey(const MSG& message);

    HWND Window() const { return m_window; }
    // The control's window. A control the operator cannot see is made only
    // when its window is first asked for (see m_unmade). A label has none
    // (see m_labels).
    HWND ControlWindow(Control control) const;
    // A label's text, its place in the window's client area (grown to its
    // text), and whether it is enabled (drawn grey when not).
    std::wstring LabelText(Control label) const;
    RECT LabelBox(Control label) const;
    bool IsLabelEnabled(Control label) const;

    void SetLanguage(uint8_t languageIndex) override;
    void SetCaption(Control control, const std::string& text) override;
    void SetTitle(const std::string& text) override;
    void SetToolTip(Control control, const std::string& text) override;
    int SelectedIndex(Control list) const override;
    void FillList(Control list, const std::vector<std::string>& items) override;
    void Select(Control list, int index) override;
    int SliderPosition(Control slider) const override;
    void SetSliderPosition(Control slider, int position) override;
    bool IsChecked(Control checkBox) const override;
    void SetEnabled(Control control, bool enabled) override;
    std::u16string Text(Control edit) const override;
    void AppendLogLine(const std::string& line) override;
    void ShowMessageBox(BoxIcon icon, const std::string& title, const std::string& text) override;
    void ShowLogo(const Picture& picture) override;
    void Pause(int milliseconds) override;
    void CallSoon(std::function<void()> work) override;
    void SetBusy(bool busy) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The edit fields of the lists that complete typed text.
    static LRESULT CALLBACK CompletingEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR list, DWORD_PTR panel);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_ENDSESSION for a session that ends.
    void EndSession();
    void CreateControls();
    // Makes the control's window at its place and in its font, and keeps it
    // in m_controls.
    HWND MakeControl(const ControlLayout& layout) const;
    void LayOutControl(const ControlLayout& layout) const;
    // The control's place and size at the window's scale.
    FrameBox ScaledBox(const ControlLayout& layout) const;
    HFONT FontOf(const ControlLayout& layout) const;
    // Lays the window out at `dpi`, in fonts made for it.
    void ApplyScale(int dpi);
    // The form's geometry at the window's DPI.
    int Scale(int value) const;
    void LayOut();
    FrameBox OuterFrame() const;
    void FitLabel(Control control);
    RECT FittedBox(Control label) const;
    // The tooltip control, with the tips set so far; then each tip as set.
    void MakeToolTips();
    void ApplyToolTip(Control control);
    void DrawLabels(HDC dc, const RECT& dirty) const;
    void ClickFocusedButton();
    // A character typed into `list`'s edit field: completed to the first
    // entry it starts, which becomes the selection. False when it completes
    // nothing and the edit field takes it as it is.
    bool CompleteTyped(Control list, HWND edit, wchar_t typed);
    // After any other edit of `list`'s text: the entry it shows, or none.
    void SelectShownEntry(Control list);
    void DrawLogo(const DRAWITEMSTRUCT& item) const;
    int ControlFromWindow(HWND window) const;

    HINSTANCE m_instance;
    HWND m_window = nullptr;
    // The window CallSoon posts to, from any thread: set once it is made,
    // never changed (a post after the window is gone fails, and the work
    // is dropped).
    HWND m_callTarget = nullptr;
    HCURSOR m_cursorBeforeBusy = nullptr;
    int m_dpi = 96;
    uint8_t m_language = 1;  // of the log's context menu
    HFONT m_font = nullptr;
    HFONT m_stepFont = nullptr;
    // The controls' windows; null for an unseen control not made yet.
    mutable std::array<HWND, kControlCount> m_controls{};
    // What the form set on an unseen control while it has no window: its
    // text, whether it is enabled, a slider's position. The form's hidden
    // panels hold some seventy controls that no operator sees or reaches;
    // making their windows at start-up would cost more than all the rest of
    // the window (each is a window of the common controls). The window is
    // made, with this state, when something asks for it.
    struct Unmade {
        std::wstring text;
        bool enabled = true;
        int position = 0;
    };
    mutable std::array<std::optional<Unmade>, kControlCount> m_unmade{};
    // The labels: no windows of their own, their text drawn by the window
    // (WM_PAINT). They take no input and need none; each window of the
    // common controls costs some 2 ms at start-up under Wine.
    struct DrawnLabel {
        std::wstring text;
        bool enabled = true;
        RECT box{};  // in the client area, at the window's scale
    };
    std::array<std::optional<DrawnLabel>, kControlCount> m_labels{};
    TForm1* m_form = nullptr;
    std::function<void()> m_sessionEnd;
    // Message boxes open: a handler of the form waits under each.
    int m_boxesOpen = 0;
    Picture m_logo;
    bool m_quitOnDestroy = true;
    HWND m_toolTip = nullptr;
    std::array<bool, kControlCount> m_toolTipped{};
    std::array<std::optional<std::wstring>, kControlCount> m_toolTipTexts{};
};
