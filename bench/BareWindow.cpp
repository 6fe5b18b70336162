// The floor of the start-up benchmark: a Qt window of the panel's size with
// nothing in it. What the panel costs beyond this is the panel's own.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(495, 556);  // the panel's client size under no window manager
    window.show();
    return QApplication::exec();
}
