#pragma once

#include "form/PanelView.h"
#include "form/Unit1.h"
#include "ui_Unit1.h"

#include <QLabel>
#include <QMetaObject>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

// The Qt face of the panel: the window of Unit1.ui, a PanelView over its
// widgets, and the wiring of each widget's signals to the form's handlers.
// It adds only what Qt needs: the font, the colour squares, the outer
// frame's size under a window manager.
class QtPanel : public QWidget, public PanelView, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit QtPanel(QWidget* parent = nullptr);
    ~QtPanel() override;

    // Sends each control's events to `form` until Disconnect (or the end).
    void Connect(::TForm1& form);
    void Disconnect();

    QWidget* ControlWidget(Control control) const { return m_controls[ControlIndex(control)]; }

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

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitLabel(QLabel* label);
    void WatchTypedLists();
    void ApplyFont();
    void KeepUnseenControlsOutOfTheTabOrder();
    void ApplyStepFont();
    void PaintColourSquares();
    void FitOuterSize();

    std::array<QWidget*, kControlCount> m_controls{};
    // The index of a control's widget in m_controls.
    size_t IndexOf(const QWidget* widget) const {
        return static_cast<size_t>(std::find(m_controls.begin(), m_controls.end(), widget) -
                                   m_controls.begin());
    }
    std::array<bool, kControlCount> m_typed{};  // a list's text was typed, not chosen
    std::map<QLabel*, int> m_designedWidth;
    QTranslator m_qtChinese;  // Qt's own texts in Chinese, installed while the captions are
    std::vector<QMetaObject::Connection> m_connections;
    bool m_outerSizeFitted = false;
};
