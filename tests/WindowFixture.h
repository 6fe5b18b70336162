#pragma once

#include "QtPanel.h"

#include "form/Unit1.h"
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

// The Qt window with its pauses noted instead of waited.
class RecordingPanel : public QtPanel {
public:
    std::vector<int> pauses;
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
};

// The Qt window over the form, in a program folder in a temporary folder:
// the logo, an empty fake /dev and /sys, and ports/ for comN links.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    AppPaths paths() const;
    // Builds the window and the form as the entry routine does, and wires
    // them; fails the test if start-up throws.
    QtPanel& startWindow(std::unique_ptr<QtPanel> panel = std::make_unique<RecordingPanel>());

    template <class T>
    T* control(const char* name) {
        T* found = m_panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempDir folder;
    std::unique_ptr<QtPanel> m_panel;
    std::unique_ptr<TForm1> m_form;
    QString m_startDir;
};
