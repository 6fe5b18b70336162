#include "WindowFixture.h"

#include "LogView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

namespace {

using WindowLayoutTest = WindowTest;

// One expected control. The position is relative to the named parent, so parent and place have to
// be changed together. A negative width is a minimum: -27 means at least 27 wide, for labels that
// grow with their text, while position and height stay exact.
struct Placement {
    const char* name;
    const char* className;
    const char* parent;
    int x, y, width, height;
    bool hidden;
};

// Every control the operator can see, and the hidden ones whose place the
// layout fixes.
const Placement kPlacements[] = {
    {"GroupBox1", "QGroupBox", "TForm1", 8, 8, 465, 497, false},
    {"com_lable", "QLabel", "GroupBox1", 16, 22, 65, 13, false},
    {"ComboBox_COM", "QComboBox", "GroupBox1", 88, 17, 97, 21, false},
    {"com_connect", "QPushButton", "GroupBox1", 200, 14, 57, 25, false},
    {"Button_reflash", "QPushButton", "GroupBox1", 272, 14, 57, 25, false},
    {"language_select", "QPushButton", "GroupBox1", 384, 16, 65, 25, false},
    {"Label2", "QLabel", "GroupBox1", 16, 56, 65, 13, false},
    {"ComboBox1", "QComboBox", "GroupBox1", 88, 49, 97, 21, false},
    {"Button7", "QPushButton", "GroupBox1", 200, 49, 57, 25, false},
    {"Button8", "QPushButton", "GroupBox1", 272, 49, 57, 25, false},
    {"Label4", "QLabel", "GroupBox1", 16, 90, 65, 13, false},
    {"ComboBox2", "QComboBox", "GroupBox1", 88, 86, 97, 21, false},
    {"Label6", "QLabel", "GroupBox1", 200, 90, 57, 13, false},
    {"ComboBox3", "QComboBox", "GroupBox1", 272, 86, 97, 21, false},
    {"Button6", "QPushButton", "GroupBox1", 384, 85, 65, 25, false},
    {"Button11", "QPushButton", "GroupBox1", 384, 121, 65, 25, false},
    {"Label19", "QLabel", "GroupBox1", 16, 136, -27, 13, false},  // at least 27 wide: its text fits
    {"Memo1", "LogView", "GroupBox1", 16, 160, 273, 321, false},
    {"Label1", "QLabel", "GroupBox1", 304, 344, -52, 13, false},  // at least 52 wide: its text fits
    {"Image1", "QLabel", "GroupBox1", 304, 376, 153, 105, false},
    {"Button5", "QPushButton", "GroupBox1", 652, 85, 57, 25, false},
    {"Button9", "QPushButton", "GroupBox1", 648, 121, 57, 25, false},
    {"Button10", "QPushButton", "GroupBox1", 628, 157, 57, 25, false},
    {"GroupBox2", "QGroupBox", "TForm1", 688, 481, 9, 15, true},
};

TEST_F(WindowLayoutTest, ControlsSitWhereTheLayoutPutsThem) {
    QtPanel& form = startWindow();
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        QWidget* w = form.findChild<QWidget*>(p.name);
        // Stops the test at the first missing control, since the checks below go through the
        // pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), p.className);
        EXPECT_EQ(w->parentWidget()->objectName(), p.parent);
        if (p.width < 0) {
            EXPECT_EQ(w->pos(), QPoint(p.x, p.y));
            EXPECT_GE(w->width(), -p.width);
            EXPECT_EQ(w->height(), p.height);
        } else {
            EXPECT_EQ(w->geometry(), QRect(p.x, p.y, p.width, p.height));
        }
        // isHidden() tells whether the control itself was hidden, so it works though the window is
        // not shown here; isVisible() would be false for all of them.
        EXPECT_EQ(w->isHidden(), p.hidden);
    }
    // Beyond the group box's right edge: present, never seen.
    EXPECT_GE(control<QPushButton>("Button12")->x(), 624);
    EXPECT_LE(control<QPushButton>("Button12")->x(), 652);
}

TEST_F(WindowLayoutTest, EveryLabelsTextFitsInEitherLanguage) {
    QtPanel& form = startWindow();
    // Two passes, one for each language: the click at the end of the first switches the texts, and
    // the one after the second switches them back.
    for (int press = 0; press < 2; ++press) {
        for (QLabel* label : form.findChildren<QLabel*>()) {
            // A label that scales its contents shows a picture, so the width of its text says
            // nothing.
            if (label->hasScaledContents()) continue;
            SCOPED_TRACE(label->objectName().toStdString() + ": " + label->text().toStdString());
            // Measured with the label's own font against the area inside its margins, which is the
            // room the text really has.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        }
        control<QPushButton>("language_select")->click();
    }
}

TEST_F(WindowLayoutTest, HiddenControlsExistAndStayHidden) {
    QtPanel& form = startWindow();
    const char* hiddenInGroup[] = {"Label3",  "Label5",  "Label7",  "Label8",
                                   "Button2", "Button3", "Button4", "text_edit"};
    for (const char* name : hiddenInGroup) {
        SCOPED_TRACE(name);
        QWidget* w = form.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isHidden());
        EXPECT_EQ(w->parentWidget()->objectName(), "GroupBox1");
    }
    for (int i = 1; i <= 13; ++i) {
        auto* b = control<QPushButton>(qPrintable(QStringLiteral("BitBtn%1").arg(i)));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isHidden());
        EXPECT_EQ(b->size(), QSize(25, 25));
    }
    for (const char* name : {"Button14", "Button15", "Button19", "Button20"}) {
        SCOPED_TRACE(name);
        auto* b = control<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isHidden());
        EXPECT_EQ(b->parentWidget(), &form);
        EXPECT_EQ(b->text(), "-");
        EXPECT_EQ(b->font().pixelSize(), 13);
    }
    EXPECT_EQ(control<QLineEdit>("text_edit")->text(), "Welcome.....");
}

TEST_F(WindowLayoutTest, TheLedPanelHoldsItsControlsDisabled) {
    QtPanel& form = startWindow();
    const char* panel[] = {"Label9",
                           "Label10",
                           "Label11",
                           "Label12",
                           "Label13",
                           "Label14",
                           "Label17",
                           "Label16",
                           "Label18",
                           "Label15",
                           "Button13",
                           "Button14",
                           "Button15",
                           "Button17",
                           "Button16",
                           "Button20",
                           "Button19",
                           "Button18",
                           "TrackBar_Scaler_X_Pos",
                           "TrackBar_Scaler_Y_Pos",
                           "TrackBar_Scaler_Width",
                           "TrackBar_Scaler_Height",
                           "TrackBar_Cut_X_Pos",
                           "TrackBar_Cut_Y_Pos",
                           "TrackBar_Cut_Width",
                           "Cut_Scaler_Height",
                           "Button21",
                           "Button27",
                           "Button26",
                           "Button25",
                           "Button24",
                           "Button23",
                           "Button22",
                           "Button28",
                           "Scaler_X_Pos",
                           "Scaler_Y_Pos",
                           "Scaler_Width",
                           "Scaler_Height",
                           "Cut_X_Pos",
                           "Cut_Y_Pos",
                           "Cut_Width",
                           "Cut_Height",
                           "Button29",
                           "Button30"};
    ASSERT_EQ(std::size(panel), 44u);
    for (const char* name : panel) {
        SCOPED_TRACE(name);
        QWidget* w = form.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isEnabled());
    }
    EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("CheckBox1")->isChecked());

    const char* values[] = {"960", "540", "960", "540", "960", "600", "960", "600"};
    const char* valueLabels[] = {"Scaler_X_Pos", "Scaler_Y_Pos", "Scaler_Width", "Scaler_Height",
                                 "Cut_X_Pos",    "Cut_Y_Pos",    "Cut_Width",    "Cut_Height"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(control<QLabel>(valueLabels[i])->text(), values[i]);
    for (auto* slider : form.findChildren<QSlider*>()) {
        SCOPED_TRACE(slider->objectName().toStdString());
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->value(), 50);
        EXPECT_EQ(slider->tickInterval(), 5);
        EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
    }
    EXPECT_EQ(form.findChildren<QSlider*>().size(), 8);
    EXPECT_EQ(control<QSlider>("TrackBar_Scaler_X_Pos")->pageStep(), 5);
}

TEST_F(WindowLayoutTest, ListsHoldTheirItems) {
    startWindow();
    auto* scenes = control<QComboBox>("ComboBox1");
    ASSERT_EQ(scenes->count(), 10);
    EXPECT_EQ(scenes->itemText(0), "scene 1");
    EXPECT_EQ(scenes->itemText(8), "scene 9");
    // The tenth entry is blank but still counts as an item, so indexes run from 0 to 9 while the
    // named scenes end at 8.
    EXPECT_EQ(scenes->itemText(9), "");
    for (const char* name : {"ComboBox2", "ComboBox3"}) {
        SCOPED_TRACE(name);
        auto* channels = control<QComboBox>(name);
        ASSERT_EQ(channels->count(), 32);
        EXPECT_EQ(channels->itemText(0), "1");
        EXPECT_EQ(channels->itemText(31), "32");
    }
    for (const char* name : {"ComboBox_COM", "ComboBox1", "ComboBox2", "ComboBox3"}) {
        SCOPED_TRACE(name);
        auto* combo = control<QComboBox>(name);
        EXPECT_TRUE(combo->isEditable());
        // By default an editable combo box adds typed text to its list on Enter, which would shift
        // the fixed items checked above.
        EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
        // The port list is left out here: this test makes no claim about which entry, if any, it
        // starts on.
        if (combo->objectName() != "ComboBox_COM") {
            EXPECT_EQ(combo->currentIndex(), 0);
        }
    }
    // The port field does not complete what the operator types; the others do.
    EXPECT_EQ(control<QComboBox>("ComboBox_COM")->completer(), nullptr);
    EXPECT_NE(control<QComboBox>("ComboBox2")->completer(), nullptr);
    auto* log = control<LogView>("Memo1");
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(log->plainText().isEmpty());
    EXPECT_TRUE(control<QLabel>("Image1")->hasScaledContents());
}

TEST_F(WindowLayoutTest, TabOrderFollowsTheLayout) {
    startWindow();
    const QStringList order = {
        "ComboBox_COM",   "com_connect",     "Button2",   "Button3",   "Button4",  "Button5",   "Button6",
        "Button7",        "Button8",         "Button9",   "Button10",  "Button11", "text_edit", "Button12",
        "Button_reflash", "language_select", "BitBtn1",   "BitBtn2",   "BitBtn3",  "BitBtn4",   "BitBtn5",
        "BitBtn6",        "BitBtn7",         "BitBtn8",   "BitBtn9",   "BitBtn10", "BitBtn11",  "BitBtn12",
        "BitBtn13",       "ComboBox1",       "ComboBox2", "ComboBox3", "Memo1"};
    QStringList chain;
    QWidget* w = control<QWidget>("ComboBox_COM");
    do {
        if (order.contains(w->objectName()) && !chain.contains(w->objectName())) chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != control<QWidget>("ComboBox_COM"));
    EXPECT_EQ(chain, order);
}

TEST_F(WindowLayoutTest, TabWalksOnlyTheControlsTheOperatorSees) {
    QtPanel& form = startWindow();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Four buttons lie beyond GroupBox1's right edge, which clips them.
    for (const char* name : {"Button5", "Button9", "Button10", "Button12"}) {
        SCOPED_TRACE(name);
        auto* button = control<QWidget>(name);
        EXPECT_GE(button->x(), control<QWidget>("GroupBox1")->width());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    const QStringList seen = {"ComboBox_COM", "com_connect", "Button6",        "Button7",
                              "Button8",      "Button11",    "Button_reflash", "language_select",
                              "ComboBox1",    "ComboBox2",   "ComboBox3",      "Memo1"};
    control<QWidget>("ComboBox_COM")->setFocus();
    QStringList walked;
    for (int i = 0; i < seen.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        while (focus && !seen.contains(focus->objectName()) && focus->objectName() != "Button5" &&
               focus->objectName() != "Button9" && focus->objectName() != "Button10" &&
               focus->objectName() != "Button12") {
            focus = focus->parentWidget();  // an editable list's own line edit
        }
        walked << (focus ? focus->objectName() : QStringLiteral("?"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, seen);
}

TEST_F(WindowLayoutTest, TheWindowKeepsItsDesignedPlaceAndNothingMovesOnResize) {
    QtPanel& form = startWindow();
    form.show();
    QApplication::processEvents();
    // The designed place where the screen holds it (the end-to-end test
    // under a window manager checks that); the offscreen screen, 800 x 600,
    // does not, and the window moves left to stay on it.
    const QRect designed(453, 128, 495, 556);
    // The part of the screen free for windows, without task bars and the like.
    const QRect free = form.screen()->availableGeometry();
    if (free.contains(designed)) {
        EXPECT_EQ(form.frameGeometry(), designed);
    } else {
        EXPECT_TRUE(free.contains(form.frameGeometry())) << free.width() << "x" << free.height();
        // On 800 x 600 the size stays 495 x 556, because both fit; 453 + 495 = 948 is what does
        // not, so only the place may change. A smaller screen would cut the expected size as well.
        EXPECT_EQ(form.frameGeometry().size(), designed.size().boundedTo(free.size()));
    }
    QWidget* group = control<QWidget>("GroupBox1");
    QWidget* log = control<QWidget>("Memo1");
    // Taken after the window is shown and its events are handled, so that a difference later can
    // come only from the resize.
    const QRect groupBefore = group->geometry();
    const QRect logBefore = log->geometry();
    form.resize(900, 800);
    // Lets the resize and whatever it triggers take effect; compared earlier, the geometries could
    // match simply because nothing had happened yet.
    QApplication::processEvents();
    EXPECT_EQ(group->geometry(), groupBefore);
    EXPECT_EQ(log->geometry(), logBefore);
}

}  // namespace
