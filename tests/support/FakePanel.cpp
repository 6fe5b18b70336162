/*
 * Keeps the state of each control in arrays indexed by ControlIndex, for a test to set up and read
 * back. An operator's action changes that state first and then goes to the form through Dispatch;
 * the form asks and changes the same state through the PanelView overrides. Work given to CallSoon
 * waits in a queue behind a mutex until the test's thread calls RunPosted or RunPostedUntil.
 */
#include "FakePanel.h"

#include <chrono>
#include <thread>

#include <algorithm>

FakePanel::FakePanel() {
    enabled.fill(true);
    sliders.fill(50);
    List scenes;
    for (int i = 1; i <= 9; ++i) scenes.items.push_back("scene " + std::to_string(i));
    scenes.items.push_back("");
    scenes.selected = 0;
    lists[ControlIndex(Control::ComboBox1)] = scenes;
    List channels;
    // An entry's index is its number less one: "1" is at 0 and "32" at 31.
    for (int i = 1; i <= 32; ++i) channels.items.push_back(std::to_string(i));
    channels.selected = 0;
    lists[ControlIndex(Control::ComboBox2)] = channels;
    lists[ControlIndex(Control::ComboBox3)] = channels;
}

void FakePanel::Click(TForm1& form, Control control) {
    if (!enabled[ControlIndex(control)]) return;
    // The box changes before Dispatch, so a handler that calls IsChecked sees the new state.
    if (control == Control::CheckBox1) checked[ControlIndex(control)] = !checked[ControlIndex(control)];
    form.Dispatch(control, TForm1::Event::Click);
}

void FakePanel::MoveSlider(TForm1& form, Control slider, int position) {
    if (!enabled[ControlIndex(slider)]) return;
    // The operator can't drag past the ends: 130 is stored as 100, -5 as 0. SetSliderPosition
    // stores the form's value as it is and sends no notice.
    sliders[ControlIndex(slider)] = std::clamp(position, 0, 100);
    form.Dispatch(slider, TForm1::Event::SliderChange);
}

void FakePanel::SetCaption(Control control, const std::string& text) {
    captions[ControlIndex(control)] = text;
}

void FakePanel::SetTitle(const std::string& text) {
    title = text;
}

int FakePanel::SelectedIndex(Control list) const {
    return lists[ControlIndex(list)].selected;
}

void FakePanel::FillList(Control list, const std::vector<std::string>& items) {
    // New items drop the old choice; the index is -1 until something is selected.
    lists[ControlIndex(list)] = List{items, -1};
}

void FakePanel::Select(Control list, int index) {
    List& l = lists[ControlIndex(list)];
    // An index outside the list clears the choice: with 32 entries, 31 takes the last and 32 gives
    // -1.
    l.selected = index >= 0 && index < static_cast<int>(l.items.size()) ? index : -1;
}

int FakePanel::SliderPosition(Control slider) const {
    return sliders[ControlIndex(slider)];
}

void FakePanel::SetSliderPosition(Control slider, int position) {
    sliders[ControlIndex(slider)] = position;
}

bool FakePanel::IsChecked(Control checkBox) const {
    return checked[ControlIndex(checkBox)];
}

void FakePanel::SetEnabled(Control control, bool on) {
    enabled[ControlIndex(control)] = on;
}

std::u16string FakePanel::Text(Control) const {
    return text;
}

void FakePanel::AppendLogLine(const std::string& line) {
    log.push_back(line);
}

void FakePanel::ShowMessageBox(BoxIcon icon, const std::string& boxTitle, const std::string& boxText) {
    boxes.push_back({icon, boxTitle, boxText});
    // The box is recorded first, so the hook already finds it in `boxes`.
    if (whileBoxShows) whileBoxShows();
}

void FakePanel::ShowLogo(const Picture& picture) {
    logo = picture;
}

void FakePanel::Pause(int milliseconds) {
    // No time passes here. The log's size places the pause among the lines: 3 means it came after
    // the third.
    pauses.push_back({milliseconds, log.size()});
}

void FakePanel::CallSoon(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    m_posted.push_back(std::move(work));
}

int FakePanel::RunPosted() {
    int run = 0;
    for (;;) {
        std::function<void()> work;
        {
            // The lock covers just the taking. The work runs without it, since it may call
            // CallSoon, which locks the same mutex and would deadlock.
            std::lock_guard<std::mutex> lock(m_postedMutex);
            if (m_posted.empty()) return run;
            work = std::move(m_posted.front());
            m_posted.pop_front();
        }
        work();
        ++run;
    }
}

bool FakePanel::RunPostedUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Sleeps when the queue was empty, and otherwise asks `done` again at once. The time limit
        // is checked between runs, so long work can overrun it.
        if (RunPosted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
