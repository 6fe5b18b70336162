// The LED picture panel's sliders, step buttons and switch, with the port
// closed: the values, labels and slider positions the operator sees.

#include "FormFixture.h"

namespace {

using C = Control;

// One picture value with its slider, label and step buttons. `fullScale` is the value at slider
// position 100. The order of the rows below must match LedGeometry(), because
// EveryRowStepsItsOwnValue uses the row number as the index into it.
struct Row {
    C slider;
    C label;
    C minus;
    C plus;
    int32_t fullScale;
};

const Row kRows[] = {
    {C::TrackBar_Scaler_X_Pos, C::Scaler_X_Pos, C::Button13, C::Button21, 1920},
    {C::TrackBar_Scaler_Y_Pos, C::Scaler_Y_Pos, C::Button14, C::Button27, 1080},
    {C::TrackBar_Scaler_Width, C::Scaler_Width, C::Button15, C::Button26, 1920},
    {C::TrackBar_Scaler_Height, C::Scaler_Height, C::Button17, C::Button25, 1080},
    {C::TrackBar_Cut_X_Pos, C::Cut_X_Pos, C::Button16, C::Button24, 1920},
    {C::TrackBar_Cut_Y_Pos, C::Cut_Y_Pos, C::Button20, C::Button23, 1200},
    {C::TrackBar_Cut_Width, C::Cut_Width, C::Button19, C::Button22, 1920},
    {C::Cut_Scaler_Height, C::Cut_Height, C::Button18, C::Button28, 1200},
};

class LedPanelFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        startForm();
    }
    // Toggles the box, so a second call switches the panel off again.
    void tick() { click(C::CheckBox1); }
    const std::string& label(C name) { return view.Caption(name); }
    int position(C slider) { return view.Position(slider); }
};

TEST_F(LedPanelFormTest, SlidersSetTheirValues) {
    tick();
    for (const Row& row : kRows) {
        SCOPED_TRACE(ControlName(row.slider));
        for (int p : {0, 1, 3, 33, 99, 100, 50}) {
            moveSlider(row.slider, p);
            // The division drops the fraction: position 33 of 1920 is 633.6 and shows 633;
            // position 3 gives 32 of 1080 but 36 of 1200.
            EXPECT_EQ(label(row.label), std::to_string(p * row.fullScale / 100));
        }
    }
    moveSlider(C::TrackBar_Scaler_X_Pos, 33);
    EXPECT_EQ(form->LedGeometry()[0], 633);
    moveSlider(C::TrackBar_Scaler_Y_Pos, 3);
    moveSlider(C::TrackBar_Cut_Y_Pos, 3);
    EXPECT_EQ(label(C::Scaler_Y_Pos), "32");
    EXPECT_EQ(label(C::Cut_Y_Pos), "36");
}

TEST_F(LedPanelFormTest, StepsMoveTheSliderOnlyOntoItsExactPoints) {
    tick();
    // The value starts at 960, position 50. One position is 19.2 units, so whole values fall only
    // on every fifth position: 961 leaves the slider alone, and 96 steps in all reach 1056,
    // exactly position 55.
    click(C::Button21);
    EXPECT_EQ(label(C::Scaler_X_Pos), "961");
    EXPECT_EQ(position(C::TrackBar_Scaler_X_Pos), 50);
    click(C::Button21, 95);
    EXPECT_EQ(label(C::Scaler_X_Pos), "1056");
    EXPECT_EQ(position(C::TrackBar_Scaler_X_Pos), 55);

    // Here a position is 12 units, so 12 steps down from 600 land on 588, exactly position 49.
    click(C::Button18, 12);
    EXPECT_EQ(label(C::Cut_Height), "588");
    EXPECT_EQ(form->LedGeometry()[7], 588);
    EXPECT_EQ(position(C::Cut_Scaler_Height), 49);

    // Below 0 the slider stays at 0, above full scale at 100, without a
    // change operation that would pull the value back.
    moveSlider(C::TrackBar_Scaler_X_Pos, 0);
    click(C::Button13);
    EXPECT_EQ(label(C::Scaler_X_Pos), "-1");
    EXPECT_EQ(form->LedGeometry()[0], -1);
    EXPECT_EQ(position(C::TrackBar_Scaler_X_Pos), 0);
    moveSlider(C::TrackBar_Scaler_Width, 100);
    // 1920 + 96 = 2016 would be exactly position 105, past the slider's end; the value itself is
    // not limited.
    click(C::Button26, 96);
    EXPECT_EQ(label(C::Scaler_Width), "2016");
    EXPECT_EQ(position(C::TrackBar_Scaler_Width), 100);

    // Any notice from the slider replaces the stepped value, even one that
    // leaves it where it is.
    moveSlider(C::TrackBar_Scaler_Width, 100);
    EXPECT_EQ(label(C::Scaler_Width), "1920");
    click(C::Button19);
    click(C::Button22, 2);
    EXPECT_EQ(label(C::Cut_Width), "961");
    // Position 49 gives 940.8, cut to 940; the extra unit from the steps is not carried over.
    moveSlider(C::TrackBar_Cut_Width, 49);
    EXPECT_EQ(label(C::Cut_Width), "940");
}

TEST_F(LedPanelFormTest, EveryRowStepsItsOwnValue) {
    tick();
    for (size_t row = 0; row < std::size(kRows); ++row) {
        SCOPED_TRACE(ControlName(kRows[row].slider));
        const int32_t before = form->LedGeometry()[row];
        // Two up and one down leave +1, which tells the buttons apart: swapped they would give -1,
        // and one press of each would give 0 even if neither worked.
        click(kRows[row].plus, 2);
        click(kRows[row].minus);
        EXPECT_EQ(form->LedGeometry()[row], before + 1);
        EXPECT_EQ(label(kRows[row].label), std::to_string(before + 1));
    }
}

// The box is left unticked, so a step, a slider move and an apply must leave the values as they
// were; the empty log and pause list show that the apply did not even try the port.
TEST_F(LedPanelFormTest, UntilTheSwitchIsTickedThePanelIgnoresTheOperator) {
    click(C::Button21);
    moveSlider(C::TrackBar_Scaler_X_Pos, 10);
    click(C::Button29);
    EXPECT_EQ(form->LedGeometry(), kLedInitialValues);
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(view.pauses.empty());
}

TEST_F(LedPanelFormTest, WithThePortClosedTheSwitchLogsOnceAndThePanelFollowsAfterThePause) {
    tick();
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_EQ(view.LogText(0), "端口没连上！");
    ASSERT_EQ(view.pauses.size(), 1u);
    EXPECT_EQ(view.pauses[0].milliseconds, 100);
    EXPECT_TRUE(view.Enabled(C::Button29));
    EXPECT_TRUE(view.Enabled(C::Label15));
    // Unticking disables the panel but not the box itself, or it could not be ticked again.
    tick();
    EXPECT_FALSE(view.Enabled(C::Button29));
    EXPECT_TRUE(view.Enabled(C::CheckBox1));
}

// The panel follows the box only after the pause.
class PanelAtPause : public FakePanel {
public:
    void Pause(int milliseconds) override {
        FakePanel::Pause(milliseconds);
        applyEnabledDuringPause = Enabled(Control::Button29);
    }
    // Starts true, so the test also fails if Pause is never called.
    bool applyEnabledDuringPause = true;
};

// Built on FormTest because the form needs this panel from its construction on; the fixture's own
// form stays empty. The panel is declared first so that it outlives the form.
TEST_F(FormTest, TheLedPanelIsEnabledOnlyAfterTheSwitchsPause) {
    PanelAtPause panel;
    TForm1 built(panel, paths());
    panel.Click(built, Control::CheckBox1);
    EXPECT_FALSE(panel.applyEnabledDuringPause);
    EXPECT_TRUE(panel.Enabled(Control::Button29));
}

TEST_F(LedPanelFormTest, ApplyingWithThePortClosedLogsAndPauses) {
    tick();
    // The tick has already logged and paused once; clearing both leaves one entry for each of the
    // two apply buttons.
    view.log.clear();
    view.pauses.clear();
    click(C::Button29);
    click(C::Button30);
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.LogText(1), "端口没连上！");
    ASSERT_EQ(view.pauses.size(), 2u);
    EXPECT_EQ(view.pauses[1].milliseconds, 100);
}

}  // namespace
