// The Qt face over the form: signals reach the form's handlers, and what the
// form sets is what the widgets show.

#include "WindowFixture.h"

#include "LogView.h"
#include "form/EntryRoutine.h"
#include "form/ErrorBox.h"
#include "support/LoopbackServer.h"
#include "support/TypedInputs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include <filesystem>

namespace {

// Tests write the settings, port links and names into the folder first and then call
// startWindow(), which reads them. After that they work the widgets by object name, and use m_form
// or m_panel where they need the form or the panel itself.
class QtFaceTest : public WindowTest {
protected:
    // Types each row of the table both faces share into the real window and
    // checks the bytes that go out; `typedOnly` leaves out the rows that
    // edit with Backspace or Delete.
    void TypeTheTable(bool typedOnly = false);
};

QStringList LogLines(LogView* memo) {
    return memo->plainText().split('\n', Qt::SkipEmptyParts);
}

TEST_F(QtFaceTest, AMissingLogoShowsTheErrorBoxAndNeverTheWindow) {
    std::filesystem::remove(folder.file("UserLogo/default.jpg"));
    // The panel is made here instead of through startWindow(), because EntryRoutine() itself is
    // under test.
    QtPanel panel;
    MessageBoxWatcher watcher;
    bool shown = false;
    // The result is 0 on this failure too, so the callback that is never run and the hidden panel
    // are what show that the start was given up.
    EXPECT_EQ(EntryRoutine(panel, paths(), [&shown](TForm1&) { shown = true; }), 0);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(panel.isVisible());
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text, "Cannot open file UserLogo/default.jpg.");
    EXPECT_EQ(watcher.boxes[0].title,
              QString::fromStdString(ErrorBoxTitle(QApplication::applicationFilePath().toStdString())));
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
}

TEST_F(QtFaceTest, WhatTheFormSetsIsWhatTheWidgetsShow) {
    folder.writeFile("ZKP_Cfg.ini", "[Normal]\r\nLanguage_Select=0\r\nTitle=大屏\r\n");
    QtPanel& panel = startWindow();
    EXPECT_EQ(panel.windowTitle(), "大屏");
    EXPECT_EQ(control<QPushButton>("Button6")->text(), "切换");
    EXPECT_EQ(control<QLabel>("Label15")->text(), "高度");
    EXPECT_EQ(control<QCheckBox>("CheckBox1")->text(), "启用LED功能");
    EXPECT_FALSE(control<QLabel>("Image1")->pixmap().isNull());

    QTest::mouseClick(control<QPushButton>("language_select"), Qt::LeftButton);
    EXPECT_EQ(panel.windowTitle(), "LCD Wall Control");
    EXPECT_EQ(control<QPushButton>("Button6")->text(), "Switch");
    EXPECT_EQ(control<QPushButton>("language_select")->text(), "Chinese");

    // The window definition's own texts stay.
    EXPECT_EQ(control<QLabel>("Label1")->text(), "User Logo:");
    EXPECT_EQ(control<QLabel>("Label19")->text(), "CMD:");
    EXPECT_EQ(control<QLabel>("Scaler_X_Pos")->text(), "960");
    for (int i = 1; i <= 13; ++i) {
        EXPECT_FALSE(control<QPushButton>(qPrintable(QStringLiteral("BitBtn%1").arg(i)))->icon().isNull())
            << i;
    }
}

TEST_F(QtFaceTest, TheTitleShowsWhatTheSettingsSayPlaceholdersIncluded) {
    folder.writeFile("ZKP_Cfg.ini",
                     "[Normal]\r\nLanguage_Select=1\r\nTitle_English=Wall [*] Control [*][*]\r\n");
    QtPanel& panel = startWindow();
    panel.show();
    QApplication::processEvents();
    ASSERT_NE(panel.windowHandle(), nullptr);
    EXPECT_EQ(panel.windowHandle()->title(), "Wall [*] Control [*][*]");
}

TEST_F(QtFaceTest, ListsAndKeysGiveTheBytesOfTheFormsRules) {
    // Keys typed into a list, then Switch (Button6): the route that goes
    // out. Enter in a list chooses nothing; the arrow keys choose entries.
    struct Case {
        const char* what;
        const char* list;  // where the keys go
        std::vector<QKeySequence> before;
        QString typed;  // over the list's text; "\n" is Enter
        std::vector<QKeySequence> after;
        QByteArray bytes;  // what reaches the line
    };
    const QKeySequence down(Qt::Key_Down);
    const Case cases[] = {
        {"typed 40 then Enter", "ComboBox3", {}, "40\n", {}, "1V0."},
        {"typed 12 then Enter", "ComboBox3", {}, "12\n", {}, "1V12."},
        {"Down arrow chooses the next entry", "ComboBox3", {down}, "", {}, "1V2."},
        {"Down twice on the input", "ComboBox2", {down, down}, "", {}, "3V1."},
        {"typed 7, then Down chooses the entry after it", "ComboBox2", {}, "7", {down}, "8V1."},
    };
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com1");
    startWindow();
    QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton);
    ASSERT_TRUE(m_form->Core().Port().IsOpened());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* list : {"ComboBox2", "ComboBox3"}) control<QComboBox>(list)->setCurrentIndex(0);
        m_form->Button_reflashClick();  // any list change the form makes clears what was typed
        auto* combo = control<QComboBox>(c.list);
        for (const auto& key : c.before) QTest::keySequence(combo, key);
        if (!c.typed.isEmpty()) combo->lineEdit()->selectAll();
        for (QChar ch : c.typed) {
            if (ch == '\n') {
                QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            } else {
                QTest::keyClicks(combo->lineEdit(), QString(ch));
            }
        }
        for (const auto& key : c.after) QTest::keySequence(combo, key);
        QTest::mouseClick(control<QPushButton>("Button6"), Qt::LeftButton);
        const std::vector<uint8_t> sent = pty.read(static_cast<size_t>(c.bytes.size()));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent.data()), static_cast<int>(sent.size())),
                  c.bytes);
    }
}

void QtFaceTest::TypeTheTable(bool typedOnly) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com1");
    startWindow();
    QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton);
    ASSERT_TRUE(m_form->Core().Port().IsOpened());
    m_panel->show();
    QApplication::setActiveWindow(m_panel.get());
    for (const TypedInput& c : TypedInputs()) {
        if (typedOnly && c.keys.find_first_of(u"\b\x7f") != std::u16string::npos) continue;
        SCOPED_TRACE(c.what);
        for (const char* list : {"ComboBox1", "ComboBox2", "ComboBox3"})
            control<QComboBox>(list)->setCurrentIndex(0);
        m_form->Button_reflashClick();
        auto* combo = qobject_cast<QComboBox*>(m_panel->ControlWidget(c.list));
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        combo->lineEdit()->selectAll();
        for (const char16_t key : c.keys) {
            if (key == u'\b') {
                QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
            } else if (key == u'\x7f') {
                QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
            } else {
                QTest::keyClicks(combo->lineEdit(), QString(QChar(key)));
            }
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(m_panel->ControlWidget(c.button)), Qt::LeftButton);
        EXPECT_EQ(pty.read(c.bytes.size()), c.bytes);
    }
}

// The table both faces share: what typing into the lists sends.
TEST_F(QtFaceTest, TypedTextCompletesInTheListsAsOnTheWin32Face) {
    TypeTheTable();
}

// With names in the lists ("3 Camera 3"), typing a number still finds the
// same entry, and the same bytes go out. (Backspace after "12" takes the
// completed name away and leaves "12", which is entry 12 then.)
TEST_F(QtFaceTest, TypedNumbersFindTheSameEntriesWhenTheChannelsHaveNames) {
    std::string names = "[Inputs]\r\n";
    // For k = 3 this writes the line "3=Camera 3", which the list shows as "3 Camera 3".
    for (int k = 1; k <= 32; ++k) names += std::to_string(k) + "=Camera " + std::to_string(k) + "\r\n";
    names += "[Outputs]\r\n";
    for (int k = 1; k <= 32; ++k) names += std::to_string(k) + "=大屏 " + std::to_string(k) + "\r\n";
    folder.writeFile("labels.ini", names);
    TypeTheTable(true);
    // Index 31 is channel 32: its number, a space and then its name, which itself ends in 32.
    EXPECT_EQ(control<QComboBox>("ComboBox3")->itemText(31), QStringLiteral("32 大屏 32"));
}

TEST_F(QtFaceTest, EnterAndSpacePressTheFocusedButtonAndEscapeDoesNothing) {
    startWindow();
    auto* memo = control<LogView>("Memo1");
    auto* button = control<QPushButton>("Button6");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    // No port is connected, so each press logs two lines, a notice and the command. The counts 2,
    // 4 and 6 thus stand for one, two and three presses, and Escape must leave the count at 6.
    EXPECT_EQ(LogLines(memo).size(), 2);
    // Key_Enter with the keypad modifier is the Enter of the numeric keypad, a different key code
    // from Key_Return.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(LogLines(memo).size(), 4);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(LogLines(memo).size(), 6);
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(LogLines(memo).size(), 6);
}

TEST_F(QtFaceTest, QtsOwnTextsFollowTheLanguage) {
    folder.writeFile("ZKP_Cfg.ini", "[Normal]\r\nLanguage_Select=0\r\n");
    startWindow();
    // QPlatformTheme is the context under which Qt looks up its own standard button texts. Without
    // a translation translate() returns the source text, which is why the English check expects
    // plain "OK".
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    control<QPushButton>("language_select")->click();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "OK");
}

TEST_F(QtFaceTest, AClickReachesTheFormAndItsLinesTheLog) {
    startWindow();
    auto* memo = control<LogView>("Memo1");
    // Index 2 is input 3 and index 11 is output 12, so the command is "3V12.", logged below as 33
    // 56 31 32 2E.
    control<QComboBox>("ComboBox2")->setCurrentIndex(2);
    control<QComboBox>("ComboBox3")->setCurrentIndex(11);
    QTest::mouseClick(control<QPushButton>("Button6"), Qt::LeftButton);
    const QStringList lines = LogLines(memo);
    // An ASSERT, since the checks below index the list and need both lines to be there.
    ASSERT_EQ(lines.size(), 2);
    // The first 20 characters of a log line are skipped and not checked.
    EXPECT_EQ(lines[0].mid(20), QStringLiteral("端口没连上！"));
    EXPECT_EQ(lines[1].mid(20), "CMD: 33 56 31 32 2E ");
}

TEST_F(QtFaceTest, EverySliderNoticeAndStepReachesTheForm) {
    startWindow();
    // The checkbox starts cleared and the controls below work only while it is set, so it is
    // clicked first.
    control<QCheckBox>("CheckBox1")->click();
    EXPECT_TRUE(control<QPushButton>("Button29")->isEnabled());
    auto* slider = control<QSlider>("TrackBar_Scaler_Y_Pos");
    auto* value = control<QLabel>("Scaler_Y_Pos");

    // One slider position is 10.8 units here: position 3 gives 32.4, shown as 32, and position 4
    // gives 43.2, shown as 43.
    slider->setValue(3);
    EXPECT_EQ(value->text(), "32");
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(value->text(), "43");

    // A step onto an exact point moves the slider; the end of a drag that
    // did not move still resets the value.
    control<QSlider>("TrackBar_Scaler_X_Pos")->setValue(50);
    // A horizontal position is 19.2 units, so 50 shows 960. Each press adds 1, and 960 + 96 = 1056
    // is exactly 55 × 19.2, so the slider moves to 55.
    for (int i = 0; i < 96; ++i) control<QPushButton>("Button21")->click();
    EXPECT_EQ(control<QSlider>("TrackBar_Scaler_X_Pos")->value(), 55);
    EXPECT_EQ(control<QLabel>("Scaler_X_Pos")->text(), "1056");
    // The value goes from 43 to 44, which is no exact slider position, so the slider stays at 4.
    control<QPushButton>("Button27")->click();
    EXPECT_EQ(value->text(), "44");
    // Pressing and releasing without a move changes no slider value, so only the release notice
    // can reach the form. It takes the value from position 4 again, and 44 goes back to 43.
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    EXPECT_EQ(value->text(), "43");

    // Cleared, the panel ignores the operator.
    control<QCheckBox>("CheckBox1")->click();
    EXPECT_FALSE(slider->isEnabled());
    // The button is disabled with the rest of the panel, so the click is lost and the value stays
    // at 43.
    QTest::mouseClick(control<QPushButton>("Button27"), Qt::LeftButton);
    EXPECT_EQ(value->text(), "43");
}

TEST_F(QtFaceTest, ThePortListAndTheTextFieldReachTheForm) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com7");
    startWindow();
    auto* ports = control<QComboBox>("ComboBox_COM");
    ASSERT_EQ(ports->count(), 1);
    EXPECT_EQ(ports->currentText(), "COM7");
    QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton);
    ASSERT_TRUE(m_form->Core().Port().IsOpened());
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "Close");

    control<QLineEdit>("text_edit")->setText(QStringLiteral("欢迎"));
    control<QPushButton>("Button12")->click();
    EXPECT_EQ(pty.read(14), (std::vector<uint8_t>{0xFF, 0x0E, 0x2A, 0x01, 0x22, 0x6B, 0xCE, 0x8F, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(static_cast<RecordingPanel*>(m_panel.get())->pauses, std::vector<int>{200});
}

TEST_F(QtFaceTest, APausingCommandHoldsTheWindow) {
    // A plain QtPanel is passed in so that the pause is really waited out and can be timed.
    startWindow(std::make_unique<QtPanel>());
    QElapsedTimer timer;
    timer.start();
    control<QPushButton>("Button3")->click();
    // Only a lower bound is checked, so a slow machine cannot make this fail. click() returns
    // after the handler has run, so the time includes the pause.
    EXPECT_GE(timer.elapsed(), 100);
}

// A network link the server ends while the window is idle: the Qt window
// shows it within a second; the wait cursor of the open is gone again.
TEST_F(QtFaceTest, ALinkTheServerEndsWhileIdleShowsAtOnce) {
    LoopbackServer server;
    folder.writeFile("ports.ini", "[Network]\r\nCOM22=" + server.url() + "\r\n");
    startWindow();
    auto* ports = control<QComboBox>("ComboBox_COM");
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM22")));
    QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton);
    ASSERT_TRUE(m_form->Core().Port().IsOpened());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(server.accept());
    server.closeClient(true);
    QElapsedTimer timer;
    timer.start();
    while (m_form->Core().Port().IsOpened() && timer.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_LE(timer.elapsed(), 1000);
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), QStringLiteral("Open"));
    EXPECT_TRUE(
        control<QPushButton>("com_connect")->toolTip().endsWith(QStringLiteral(": the connection was lost")));
}

TEST_F(QtFaceTest, APortThatCannotOpenShowsTheMessageBox) {
    folder.symlink(folder.file("UserLogo/default.jpg"), "ports/com4");  // no serial line
    startWindow();
    MessageBoxWatcher watcher;
    QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton);
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text, "COM open error,please check it!");
    EXPECT_EQ(watcher.boxes[0].title, "Warning");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(m_form->Core().Port().LastFailure(), PortFailure::NotSerial);
}

}  // namespace
