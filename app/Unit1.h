#pragma once

#include "serial/PortList.h"
#include "ui_Unit1.h"

#include <QString>
#include <QWidget>

// Where the program's files are: the settings file, the logo and the ports/
// overrides live in programFolder.
struct AppPaths {
    QString programFolder;
    PortListRoots ports;

    // The running executable's folder and the machine's own /dev and /sys.
    static AppPaths FromExecutable();
};

// The panel's one window. The controls are members by their own names; every
// operator action is one of the slots below, run to its end on the
// user-interface thread.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    // Runs the start-up sequence; throws PanelError when the logo cannot be
    // loaded, and the window must then not be shown.
    explicit TForm1(const AppPaths& paths, QWidget* parent = nullptr);
    ~TForm1() override;

    // Adds "yyyy-MM-dd hh:mm:ss " and the text as the log's new last line.
    void AppendLogLine(const QString& text);
    // Sets every translated caption and the title for LanguageIndex.
    void ApplyCaptions();

    // Writes the bytes to the port when it is open; otherwise, or when the
    // device turns out to be gone, logs the not-connected line instead (a
    // lost port is closed). True when the bytes went to the port.
    bool SendCommand(const uint8_t* data, int length);
    // Logs "CMD: " and the bytes in hex.
    void LogCommandBytes(const uint8_t* data, int length);

public slots:
    void Button_reflashClick();
    void com_connectClick();
    void language_selectClick();

    // Routing and scenes.
    void Button6Click();
    void Button11Click();
    void Button7Click();
    void Button8Click();

    // Control frames: text open/close, size, speed, the two colour sets.
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button9Click();
    void Button10Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();

    // The text message upload.
    void Button12Click();

    // The LED picture panel: the sliders' change operations, the step
    // buttons ("-" then "+" of each row), the two apply buttons and the
    // LED function switch.
    void TrackBar_Scaler_X_PosChange();
    void TrackBar_Scaler_Y_PosChange();
    void TrackBar_Scaler_WidthChange();
    void TrackBar_Scaler_HeightChange();
    void TrackBar_Cut_X_PosChange();
    void TrackBar_Cut_Y_PosChange();
    void TrackBar_Cut_WidthChange();
    void Cut_Scaler_HeightChange();
    void Button13Click();
    void Button21Click();
    void Button14Click();
    void Button27Click();
    void Button15Click();
    void Button26Click();
    void Button17Click();
    void Button25Click();
    void Button16Click();
    void Button24Click();
    void Button20Click();
    void Button23Click();
    void Button19Click();
    void Button22Click();
    void Button18Click();
    void Button28Click();
    void Button29Click();
    void Button30Click();
    void CheckBox1Click();

protected:
    void showEvent(QShowEvent* event) override;
    // The blocking wait after a command, on the user-interface thread.
    virtual void Pause(int milliseconds);

private:
    void ConnectHandlers();
    void ConnectCommandHandlers();
    void SendControlFrame(uint8_t op, uint8_t p1);
    void ReadSettings();
    void UpdateLedPanelState();
    void ConnectLedHandlers();
    QSlider* LedSlider(int row) const;
    QLabel* LedValueLabel(int row) const;
    void LedSliderChange(int row);
    void LedStep(int row, int delta);
    void SendGeometry(uint8_t op, int firstRow);
    void LoadLogo();
    void ApplyFont();
    void FitOuterSize();

    bool m_outerSizeFitted = false;
};
