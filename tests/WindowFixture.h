#pragma once

#include "Unit1.h"

#include "support/Pty.h"
#include "support/TempDir.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// Answers every message box that comes up while it lives, noting what the
// box said, so that a handler that shows one runs to its end.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();

    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    std::vector<Box> boxes;

private:
    QTimer m_timer;
};

// The window with its pauses noted instead of waited: each pause with the
// number of log lines at that moment.
class RecordingForm : public TForm1 {
public:
    using TForm1::TForm1;
    struct PauseRecord {
        int milliseconds;
        int logLines;
    };
    std::vector<PauseRecord> pauses;
    int logLines() const;

protected:
    void Pause(int milliseconds) override;
};

// A program folder in a temporary folder: the logo, an empty fake /dev and
// /sys, and ports/ for comN links.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    AppPaths paths() const;
    void writeLogo() const;
    // Builds the window as start-up does; fails the test if it throws.
    TForm1& startWindow();
    RecordingForm& startRecordingWindow();

    template <class T>
    T* control(const char* name) {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempDir folder;
    std::unique_ptr<TForm1> m_form;
    QString m_startDir;
};
