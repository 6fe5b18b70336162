#include "WindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <filesystem>

MessageBoxWatcher::MessageBoxWatcher() {
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Noted before done(), which ends the box's own event loop and lets the handler that
        // opened it go on.
        boxes.push_back({box->windowTitle(), box->text(), box->icon()});
        box->done(QMessageBox::Ok);
    });
    m_timer.start(10);
}

void WindowTest::SetUp() {
    m_startDir = QDir::currentPath();
    folder.layOutProgramFolder(LCDWALL_DEFAULT_LOGO);
}

void WindowTest::TearDown() {
    // The form was built on a reference to the panel, so it has to go first.
    m_form.reset();
    m_panel.reset();
    QDir::setCurrent(m_startDir);
}

AppPaths WindowTest::paths() const {
    return {QCoreApplication::applicationFilePath().toStdString(),
            folder.path(),
            {folder.file("ports"), folder.file("dev"), folder.file("sys"), folder.file("locks"), {}},
            {}};
}

QtPanel& WindowTest::startWindow(std::unique_ptr<QtPanel> panel) {
    m_panel = std::move(panel);
    m_form = std::make_unique<TForm1>(*m_panel, paths());
    m_panel->Connect(*m_form);
    return *m_panel;
}
