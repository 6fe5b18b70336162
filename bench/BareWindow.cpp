// The floor of the start-up benchmark: a Qt window of the panel's size with
// nothing in it. What the panel costs beyond this is the panel's own.
//
//   bare_window [--text-field]
//
// With --text-field the window holds one line edit with a port's name in
// it: a line edit lays its text out as it is made, so the window then pays,
// before it is mapped, for what any window with text pays once (loading the
// font configuration, the font and the text shaping), and nothing more.

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(495, 556);  // the panel's client size under no window manager
    if (argc > 1 && std::strcmp(argv[1], "--text-field") == 0) {
        auto* field = new QLineEdit(QStringLiteral("COM1"), &window);
        field->setGeometry(64, 16, 97, 21);
    }
    window.show();
    return QApplication::exec();
}
