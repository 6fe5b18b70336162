#include "WindowFixture.h"

#include "Globals.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>

#include <filesystem>

MessageBoxWatcher::MessageBoxWatcher() {
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxes.push_back({box->windowTitle(), box->text(), box->icon()});
        box->done(QMessageBox::Ok);
    });
    m_timer.start(10);
}

void WindowTest::SetUp() {
    m_startDir = QDir::currentPath();
    folder.makeDirs("ports");
    folder.makeDirs("dev");
    folder.makeDirs("sys");
    writeLogo();
}

void WindowTest::TearDown() {
    m_form.reset();
    SerialPort.Close();
    QDir::setCurrent(m_startDir);
}

AppPaths WindowTest::paths() const {
    return {QString::fromStdString(folder.path()),
            {folder.file("ports"), folder.file("dev"), folder.file("sys")}};
}

void WindowTest::writeLogo() const {
    folder.makeDirs("UserLogo");
    std::filesystem::copy_file(LCDWALL_DEFAULT_LOGO, folder.file("UserLogo/default.jpg"),
                               std::filesystem::copy_options::overwrite_existing);
}

TForm1& WindowTest::startWindow() {
    m_form = std::make_unique<TForm1>(paths());
    return *m_form;
}

RecordingForm& WindowTest::startRecordingWindow() {
    auto form = std::make_unique<RecordingForm>(paths());
    RecordingForm& recording = *form;
    m_form = std::move(form);
    return recording;
}

int RecordingForm::logLines() const {
    const QString log = findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    return log.isEmpty() ? 0 : static_cast<int>(log.count('\n')) + 1;
}

void RecordingForm::Pause(int milliseconds) { pauses.push_back({milliseconds, logLines()}); }
