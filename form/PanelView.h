#pragma once

#include "Controls.h"
#include "Picture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the form asks of its window, in two parts: the widgets it sets and
// reads (PanelWidgets), and what the window hosts (PanelHost): the log, the
// message box, the pause and the wait cursor, and running work on its
// thread. Each face (the Qt window, the Win32 window, the tests' recording
// fake) implements both over its own controls, as a PanelView. Texts are
// UTF-8, except the text field's content, which the text upload needs as
// UTF-16.
class PanelWidgets {
public:
    virtual ~PanelWidgets() = default;

    // The language of the captions (0 Chinese, any other English), set
    // before them: a face whose toolkit draws texts of its own (standard
    // buttons, context menus) switches those too.
    virtual void SetLanguage(uint8_t languageIndex) = 0;
    // The caption of a label, button, check box or group box.
    virtual void SetCaption(Control control, const std::string& text) = 0;
    virtual void SetTitle(const std::string& text) = 0;

    // Drop-down lists: the selected entry, -1 when none is.
    virtual int SelectedIndex(Control list) const = 0;
    // Replaces the list's entries and clears its text; nothing is selected.
    virtual void FillList(Control list, const std::vector<std::string>& items) = 0;
    // Selects entry `index` and shows it; an index outside the list selects nothing.
    virtual void Select(Control list, int index) = 0;

    // Sliders: the position the operator's hand is at, even mid-drag.
    virtual int SliderPosition(Control slider) const = 0;
    // Moves the slider without a change notice: the form runs the change
    // operation itself when it must.
    virtual void SetSliderPosition(Control slider, int position) = 0;

    // The text shown when the pointer rests on the control.
    virtual void SetToolTip(Control control, const std::string& text) = 0;
    virtual bool IsChecked(Control checkBox) const = 0;
    virtual void SetEnabled(Control control, bool enabled) = 0;
    // The text field's content.
    virtual std::u16string Text(Control edit) const = 0;
    // Shows the decoded logo, stretched to the picture box.
    virtual void ShowLogo(const Picture& picture) = 0;
};

class PanelHost {
public:
    enum class BoxIcon { Information, Critical };

    virtual ~PanelHost() = default;

    // Adds the line (time stamp included) at the end of the activity log
    // and shows it.
    virtual void AppendLogLine(const std::string& line) = 0;
    // A modal message box with one OK button; returns when it is closed.
    virtual void ShowMessageBox(BoxIcon icon, const std::string& title, const std::string& text) = 0;
    // The blocking wait after a command, on the user-interface thread: the
    // window does not respond while it lasts.
    virtual void Pause(int milliseconds) = 0;
    // The wait cursor over the window while `busy` (an open that may take
    // up to 3 s), the usual one after.
    virtual void SetBusy(bool busy) = 0;
    // Runs `work` on the user-interface thread once it is free: after the
    // handler that runs now, in the order of the calls. Safe to call from any
    // thread; never waits. Work still waiting when the window goes is dropped.
    virtual void CallSoon(std::function<void()> work) = 0;
};

// A window: its widgets and what it hosts.
class PanelView : public PanelWidgets, public PanelHost {};
