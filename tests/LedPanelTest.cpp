/*
 * Drives the LED panel through the window's own widgets, looked up by object name, and checks what
 * follows in the labels, the sliders, the global LedGeometry and the bytes that reach a pseudo
 * terminal. The fixture links that terminal in as com1 before the window starts; a test that needs
 * the port then connects, and ticks the box to enable the panel.
 */
#include "WindowFixture.h"

#include "Globals.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using B = std::vector<uint8_t>;

struct Row {
    const char* slider;
    const char* label;
    const char* minus;
    const char* plus;
    int32_t fullScale;
};

// Lookups use these exact names, so the last slider keeps its name without the TrackBar_ prefix.
const Row kRows[] = {
    {"TrackBar_Scaler_X_Pos", "Scaler_X_Pos", "Button13", "Button21", 1920},
    {"TrackBar_Scaler_Y_Pos", "Scaler_Y_Pos", "Button14", "Button27", 1080},
    {"TrackBar_Scaler_Width", "Scaler_Width", "Button15", "Button26", 1920},
    {"TrackBar_Scaler_Height", "Scaler_Height", "Button17", "Button25", 1080},
    {"TrackBar_Cut_X_Pos", "Cut_X_Pos", "Button16", "Button24", 1920},
    {"TrackBar_Cut_Y_Pos", "Cut_Y_Pos", "Button20", "Button23", 1200},
    {"TrackBar_Cut_Width", "Cut_Width", "Button19", "Button22", 1920},
    {"Cut_Scaler_Height", "Cut_Height", "Button18", "Button28", 1200},
};

class LedPanelTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
        form = &startRecordingWindow();
    }
    void TearDown() override {
        WindowTest::TearDown();
        // The global outlives the window, so stepped values would leak into the next test.
        LedGeometry = kLedInitialValues;
    }
    void connectPort() {
        control<QPushButton>("com_connect")->click();
        ASSERT_TRUE(SerialPort.IsOpened());
    }
    void press(const char* button, int times = 1) {
        for (int i = 0; i < times; ++i) control<QPushButton>(button)->click();
    }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    int position(const char* slider) { return control<QSlider>(slider)->value(); }
    // Toggles: a second call in the same test switches the panel off again.
    void tick() { control<QCheckBox>("CheckBox1")->click(); }

    Pty pty;
    RecordingForm* form = nullptr;
};

TEST_F(LedPanelTest, SlidersSetTheirValues) {
    tick();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.slider);
        auto* slider = control<QSlider>(row.slider);
        // Each position differs from the one before, as QSlider emits valueChanged only on a
        // change.
        for (int p : {0, 1, 3, 33, 99, 100, 50}) {
            slider->setValue(p);
            EXPECT_EQ(label(row.label), QString::number(p * row.fullScale / 100));
        }
    }
    control<QSlider>("TrackBar_Scaler_X_Pos")->setValue(33);
    EXPECT_EQ(LedGeometry[0], 633);
}

TEST_F(LedPanelTest, StepsMoveTheSliderOnlyOntoItsExactPoints) {
    tick();
    press("Button21");
    EXPECT_EQ(label("Scaler_X_Pos"), "961");
    EXPECT_EQ(position("TrackBar_Scaler_X_Pos"), 50);
    // 960 + 1 + 95 is 1056, exactly position 55; the values stepped through on the way meet no
    // point, so the slider waits at 50.
    press("Button21", 95);
    EXPECT_EQ(label("Scaler_X_Pos"), "1056");
    EXPECT_EQ(position("TrackBar_Scaler_X_Pos"), 55);

    press("Button18", 12);
    EXPECT_EQ(label("Cut_Height"), "588");
    EXPECT_EQ(LedGeometry[7], 588);
    EXPECT_EQ(position("Cut_Scaler_Height"), 49);

    // Below 0 the slider stays at 0, above full scale at 100, without a
    // change operation that would pull the value back.
    control<QSlider>("TrackBar_Scaler_X_Pos")->setValue(0);
    press("Button13");
    EXPECT_EQ(label("Scaler_X_Pos"), "-1");
    EXPECT_EQ(position("TrackBar_Scaler_X_Pos"), 0);
    control<QSlider>("TrackBar_Scaler_Width")->setValue(100);
    // 1920 + 96 is 2016, the exact point 105, which is held to 100.
    press("Button26", 96);
    EXPECT_EQ(label("Scaler_Width"), "2016");
    EXPECT_EQ(position("TrackBar_Scaler_Width"), 100);

    // Touching the slider again replaces the stepped value.
    control<QSlider>("TrackBar_Scaler_Width")->triggerAction(QAbstractSlider::SliderToMaximum);
    // The slider already stood at 100, so no valueChanged comes; the action alone has to bring
    // 1920 back.
    EXPECT_EQ(label("Scaler_Width"), "1920");
    press("Button19");
    press("Button22", 2);
    EXPECT_EQ(label("Cut_Width"), "961");
    // The step starts from the slider's 50, not from the label's 961: position 49 gives 940.8, cut
    // to 940.
    control<QSlider>("TrackBar_Cut_Width")->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(label("Cut_Width"), "940");
}

TEST_F(LedPanelTest, TheEndOfADragThatDidNotMoveStillResetsTheValue) {
    tick();
    press("Button27", 3);
    EXPECT_EQ(label("Scaler_Y_Pos"), "543");
    auto* slider = control<QSlider>("TrackBar_Scaler_Y_Pos");
    // Press and release without a move emit sliderPressed and sliderReleased but no valueChanged,
    // so the reset from 543 to 540 hangs on the release.
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    EXPECT_EQ(label("Scaler_Y_Pos"), "540");
}

TEST_F(LedPanelTest, ApplySendsTheRectangleAndPauses) {
    connectPort();
    press("Button29");  // disabled until the LED function is ticked
    EXPECT_EQ(pty.drain(), B{});
    tick();
    // Takes the switch's own frame off the line, so that the next read starts at the rectangle.
    EXPECT_EQ(pty.read(8).size(), 8u);
    form->pauses.clear();
    press("Button29");
    // The values follow the third byte, high byte first: 03 C0 is 960 and 02 1C is 540.
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x33, 0x03, 0xC0, 0x02, 0x1C, 0x03, 0xC0, 0x02, 0x1C}));
    press("Button30");
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x34, 0x03, 0xC0, 0x02, 0x58, 0x03, 0xC0, 0x02, 0x58}));
    ASSERT_EQ(form->pauses.size(), 2u);
    EXPECT_EQ(form->pauses[0].milliseconds, 100);
    EXPECT_EQ(form->pauses[1].milliseconds, 100);

    // Set behind the widgets' backs: the frame must come from LedGeometry, not from labels or
    // sliders. -1 goes out as 00 FF, not FF FF, and 2016 as 07 E0.
    LedGeometry[0] = -1;
    LedGeometry[3] = 2016;
    press("Button29");
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x33, 0x00, 0xFF, 0x02, 0x1C, 0x03, 0xC0, 0x07, 0xE0}));
    EXPECT_TRUE(control<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());  // no echo
}

TEST_F(LedPanelTest, TheSwitchSendsItsFrameThenEnablesThePanel) {
    connectPort();
    auto* apply = control<QPushButton>("Button29");
    EXPECT_FALSE(apply->isEnabled());
    form->pauses.clear();
    tick();
    EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, 0x46, 0x00, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(control<QSlider>("Cut_Scaler_Height")->isEnabled());
    EXPECT_TRUE(control<QLabel>("Label15")->isEnabled());
    tick();
    EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, 0x35, 0x00, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(control<QPushButton>("Button14")->isEnabled());
    // One pause for each click, on and off.
    EXPECT_EQ(form->pauses.size(), 2u);
    EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isEnabled());
}

// The panel follows the box only after the pause.
class PanelAtPauseForm : public TForm1 {
public:
    using TForm1::TForm1;
    // Starts true so that the test also fails if Pause is never called.
    bool enabledDuringPause = true;

protected:
    void Pause(int) override { enabledDuringPause = findChild<QPushButton*>("Button29")->isEnabled(); }
};

// Built on WindowTest, since it needs its own form and no port. The panel must still be disabled
// during the pause and enabled after it, even though nothing could be sent.
TEST_F(WindowTest, WithThePortClosedTheSwitchLogsOnceAndTheClosedPanelStillFollows) {
    auto owned = std::make_unique<PanelAtPauseForm>(paths());
    // Taken before the move: ownership passes to the fixture, but the form stays at the same
    // address.
    PanelAtPauseForm& form = *owned;
    m_form = std::move(owned);
    form.findChild<QCheckBox*>("CheckBox1")->click();
    EXPECT_FALSE(form.enabledDuringPause);
    EXPECT_TRUE(form.findChild<QPushButton*>("Button29")->isEnabled());
    const QStringList lines = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 1);
    // Splitting an empty log also gives one element, so the count alone would not prove that a
    // line was written.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" 端口没连上！")));
}

}  // namespace
