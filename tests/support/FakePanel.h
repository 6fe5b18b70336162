#pragma once

#include "form/PanelView.h"
#include "form/Unit1.h"

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A window that records what the form does to it, starting as the window
// definition starts (lists filled, sliders at 50, the LED box clear), and
// acts as the operator would: a click on a disabled control does nothing, a
// check box changes before its handler runs, a slider takes its notice.
class FakePanel : public PanelView {
public:
    FakePanel();

    struct List {
        std::vector<std::string> items;
        int selected = -1;
    };
    struct Box {
        BoxIcon icon;
        std::string title;
        std::string text;
    };
    struct PauseRecord {
        int milliseconds;
        size_t logLines;  // lines in the log when the pause began
    };

    // The operator's actions.
    void Click(TForm1& form, Control control);
    void MoveSlider(TForm1& form, Control slider, int position);
    void Choose(Control list, int index) { lists[ControlIndex(list)].selected = index; }

    const std::string& Caption(Control control) const { return captions[ControlIndex(control)]; }
    bool Enabled(Control control) const { return enabled[ControlIndex(control)]; }
    int Position(Control slider) const { return sliders[ControlIndex(slider)]; }
    const List& ListOf(Control list) const { return lists[ControlIndex(list)]; }
    // A log line without its "yyyy-mm-dd hh:nn:ss " stamp.
    std::string LogText(size_t line) const { return log.at(line).substr(20); }

    std::array<std::string, kControlCount> captions;
    std::array<std::string, kControlCount> toolTips;
    std::string title;
    int language = -1;  // as the form last set it
    std::array<List, kControlCount> lists;
    std::array<int, kControlCount> sliders{};
    std::array<bool, kControlCount> checked{};
    std::array<bool, kControlCount> enabled{};
    std::u16string text = u"Welcome.....";
    std::vector<std::string> log;
    std::vector<Box> boxes;
    std::optional<Picture> logo;
    std::vector<PauseRecord> pauses;
    std::vector<bool> busyChanges;  // each SetBusy, in order
    // Runs while a message box shows, as a window's event loop runs inside
    // a modal box.
    std::function<void()> whileBoxShows;

    void SetLanguage(uint8_t languageIndex) override { language = languageIndex; }
    void SetCaption(Control control, const std::string& text) override;
    void SetToolTip(Control control, const std::string& text) override {
        toolTips[ControlIndex(control)] = text;
    }
    void SetTitle(const std::string& text) override;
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
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }

    // Runs the work posted so far, as the window's event loop would, and
    // what that posts in turn; the number of calls run.
    int RunPosted();
    // Runs posted work until `done` says so or `timeoutMs` passed; whether
    // it did.
    bool RunPostedUntil(const std::function<bool()>& done, int timeoutMs = 5000);

private:
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;
};
