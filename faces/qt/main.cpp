#include "QtPanel.h"

#include "form/EntryRoutine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtPanel panel;
    return EntryRoutine(panel, QtAppPaths(), [&panel](TForm1& form) {
        panel.Connect(form);
        panel.show();
        QApplication::exec();
        panel.Disconnect();
    });
}
