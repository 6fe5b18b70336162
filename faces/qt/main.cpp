#include "FontWarmUp.h"
#include "QtPanel.h"
#include "SignalQuit.h"

#include "form/EntryRoutine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    FontWarmUp fonts;
    QApplication app(argc, argv);
    // A logout, kill or a service manager ends the panel as closing its
    // window does: the port is left free for the next program.
    SignalQuit stop;
    fonts.Join();
    QtPanel panel;
    return EntryRoutine(panel, ProgramAppPaths(), [&panel, &stop](TForm1& form) {
        panel.Connect(form);
        panel.show();
        stop.Exec();
        panel.Disconnect();
    });
}
