#include "FontWarmUp.h"
#include "QtPanel.h"

#include "form/EntryRoutine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.Join();
    QtPanel panel;
    return EntryRoutine(panel, ProgramAppPaths(), [&panel](TForm1& form) {
        panel.Connect(form);
        panel.show();
        QApplication::exec();
        panel.Disconnect();
    });
}
