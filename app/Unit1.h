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

public slots:
    void Button_reflashClick();
    void com_connectClick();
    void language_selectClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ConnectHandlers();
    void ReadSettings();
    void UpdateLedPanelState();
    void LoadLogo();
    void ApplyFont();
    void FitOuterSize();

    bool m_outerSizeFitted = false;
};
