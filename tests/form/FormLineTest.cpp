// The form's handlers with a pseudo-terminal as COM port: the bytes that
// reach the line, the echo, the pauses, the port's states and messages.

#include "FormFixture.h"

#include "support/OtherProgram.h"
#include "support/Pty.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <utility>

namespace {

using C = Control;
using B = std::vector<uint8_t>;

// The tests expect this log line in Chinese even while the captions are English, whereas the
// "Command not sent" line follows the language.
const char* const kNotConnected = "端口没连上！";

// COM1 is a pseudo-terminal; the test reads what the form sends.
class LineFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
        startForm();
    }
    void connectPort() {
        click(C::com_connect);
        ASSERT_TRUE(form->Core().Port().IsOpened());
    }

    Pty pty;
};

struct Sent {
    const char* what;
    // Applied in order before the click. The form is not rebuilt between cases, so a list that a
    // case leaves out keeps the entry an earlier case chose.
    std::vector<std::pair<C, int>> choices;  // list, entry (-1: none) before the click
    C button;
    B bytes;
    bool echoed;
    int pauseMs;  // 0: none
};

TEST_F(LineFormTest, EachCommandSendsItsBytesPausesAndEchoes) {
    const C in = C::ComboBox2, out = C::ComboBox3, scene = C::ComboBox1;
    const Sent cases[] = {
        {"route 1 to 1", {{in, 0}, {out, 0}}, C::Button6, {0x31, 0x56, 0x31, 0x2E}, true, 0},
        {"route 3 to 12", {{in, 2}, {out, 11}}, C::Button6, {0x33, 0x56, 0x31, 0x32, 0x2E}, true, 0},
        {"route 12 to 3", {{in, 11}, {out, 2}}, C::Button6, {0x31, 0x32, 0x56, 0x33, 0x2E}, true, 0},
        {"route 10 to 10", {{in, 9}, {out, 9}}, C::Button6, {0x31, 0x30, 0x56, 0x31, 0x30, 0x2E}, true, 0},
        {"route 32 to 32", {{in, 31}, {out, 31}}, C::Button6, {0x33, 0x32, 0x56, 0x33, 0x32, 0x2E}, true, 0},
        {"route from no input", {{in, -1}, {out, 1}}, C::Button6, {0x30, 0x56, 0x32, 0x2E}, true, 0},
        {"5 to all, whatever the output",
         {{in, 4}, {out, 20}},
         C::Button11,
         {0x30, 0x35, 0x54, 0x4F, 0x41, 0x4C, 0x4C},
         true,
         0},
        {"17 to all", {{in, 16}}, C::Button11, {0x31, 0x37, 0x54, 0x4F, 0x41, 0x4C, 0x4C}, true, 0},
        {"no input to all", {{in, -1}}, C::Button11, {0x30, 0x30, 0x54, 0x4F, 0x41, 0x4C, 0x4C}, true, 0},
        {"recall scene 3", {{scene, 2}}, C::Button7, {0x43, 0x41, 0x4C, 0x4C, 0x33}, true, 100},
        {"save scene 9", {{scene, 8}}, C::Button8, {0x53, 0x41, 0x56, 0x45, 0x39}, true, 100},
        {"recall the tenth entry", {{scene, 9}}, C::Button7, {0x43, 0x41, 0x4C, 0x4C, 0x3A}, true, 100},
        {"save with no scene", {{scene, -1}}, C::Button8, {0x53, 0x41, 0x56, 0x45, 0x30}, true, 100},
        {"text open", {}, C::Button2, {0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"text close", {}, C::Button3, {0xFF, 0x08, 0x2B, 0x00, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"small", {}, C::Button4, {0xFF, 0x08, 0x2F, 0x00, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"middle", {}, C::Button5, {0xFF, 0x08, 0x2F, 0x01, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"still", {}, C::Button9, {0xFF, 0x08, 0x2E, 0x00, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"middle speed", {}, C::Button10, {0xFF, 0x08, 0x2E, 0x01, 0x00, 0x78, 0x79, 0xFF}, false, 100},
    };
    connectPort();
    for (const Sent& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t linesBefore = view.log.size();
        view.pauses.clear();
        for (const auto& [list, entry] : c.choices) choose(list, entry);
        click(c.button);
        EXPECT_EQ(pty.read(c.bytes.size()), c.bytes);
        ASSERT_EQ(view.log.size(), linesBefore + (c.echoed ? 1 : 0));
        if (c.echoed) {
            EXPECT_EQ(view.LogText(view.log.size() - 1), "CMD: " + Hex(c.bytes));
        }
        if (c.pauseMs == 0) {
            EXPECT_TRUE(view.pauses.empty());
        } else {
            ASSERT_EQ(view.pauses.size(), 1u);
            EXPECT_EQ(view.pauses[0].milliseconds, c.pauseMs);
            EXPECT_EQ(view.pauses[0].logLines, linesBefore);  // any echo comes after the pause
        }
    }
    EXPECT_EQ(pty.drain(), B{});
}

TEST_F(LineFormTest, EachColourButtonSendsItsChoice) {
    const C buttons[] = {C::BitBtn1,  C::BitBtn2,  C::BitBtn3, C::BitBtn4, C::BitBtn5,
                         C::BitBtn6,  C::BitBtn7,  C::BitBtn8, C::BitBtn9, C::BitBtn10,
                         C::BitBtn11, C::BitBtn12, C::BitBtn13};
    connectPort();
    for (int i = 1; i <= 13; ++i) {
        SCOPED_TRACE(i);
        click(buttons[i - 1]);
        const uint8_t op = i <= 6 ? 0x2D : 0x30;
        const uint8_t p1 = static_cast<uint8_t>(i <= 6 ? i - 1 : i - 7);
        EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, op, p1, 0x00, 0x78, 0x79, 0xFF}));
    }
    // Twice the same button: twice the same frame, each with its pause.
    view.pauses.clear();
    click(C::BitBtn6, 2);
    EXPECT_EQ(pty.read(16), (B{0xFF, 0x08, 0x2D, 0x05, 0x00, 0x78, 0x79, 0xFF, 0xFF, 0x08, 0x2D, 0x05, 0x00,
                               0x78, 0x79, 0xFF}));
    EXPECT_EQ(view.pauses.size(), 2u);
    EXPECT_TRUE(view.log.empty());
}

TEST_F(LineFormTest, TheTextGoesOutInNumberedFrames) {
    struct Case {
        std::u16string text;
        std::vector<B> frames;
    };
    // A frame is 14 bytes: FF 0E 2A, the frame number from 1, then five UTF-16 units, low byte
    // first. Unused units are filled with FF FF. The 12 units of the first text split 5 + 5 + 2,
    // which leaves three filler units. "Hello" fills one frame exactly and brings no empty second
    // one, and an empty text sends nothing.
    const Case cases[] = {
        {u"Welcome.....",
         {{0xFF, 0x0E, 0x2A, 0x01, 0x57, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x63, 0x00, 0x6F, 0x00},
          {0xFF, 0x0E, 0x2A, 0x02, 0x6D, 0x00, 0x65, 0x00, 0x2E, 0x00, 0x2E, 0x00, 0x2E, 0x00},
          {0xFF, 0x0E, 0x2A, 0x03, 0x2E, 0x00, 0x2E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {u"Hello", {{0xFF, 0x0E, 0x2A, 0x01, 0x48, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F, 0x00}}},
        {u"A", {{0xFF, 0x0E, 0x2A, 0x01, 0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {u"欢迎", {{0xFF, 0x0E, 0x2A, 0x01, 0x22, 0x6B, 0xCE, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {u"", {}},
    };
    connectPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.size());
        view.text = c.text;
        view.pauses.clear();
        click(C::Button12);
        B expected;
        for (const B& frame : c.frames) expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(pty.read(expected.size()), expected);
        // One pause belongs to each frame, so the empty text must cause none.
        ASSERT_EQ(view.pauses.size(), c.frames.size());
        for (const auto& pause : view.pauses) EXPECT_EQ(pause.milliseconds, 200);
    }

    // 99 units make 19 full frames (95 units) and a twentieth with 4 units and one filler, which
    // is why the upload ends in FF FF.
    view.text = std::u16string(99, u'x');
    click(C::Button12);
    const B sent = pty.read(20 * 14);
    // The size is settled before the loop indexes into the bytes; a short read would otherwise run
    // past the end.
    ASSERT_EQ(sent.size(), 20u * 14);
    // The frame number is the byte at offset 3 of each 14-byte frame and runs from 1 to 20.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(sent[14 * k + 3], k + 1);
    EXPECT_EQ(B(sent.end() - 2, sent.end()), (B{0xFF, 0xFF}));
    EXPECT_TRUE(view.log.empty());
}

TEST_F(LineFormTest, WithThePortClosedOnlyTheLogHearsOfIt) {
    // Nothing is chosen here, so the bytes 31 56 31 2E also show that both route lists start on
    // their first entry. A closed port does not suppress the echo: the message comes first, then
    // the CMD line.
    click(C::Button6);
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.LogText(0), kNotConnected);
    EXPECT_EQ(view.LogText(1), "CMD: 31 56 31 2E ");

    click(C::Button7);
    ASSERT_EQ(view.log.size(), 4u);
    EXPECT_EQ(view.LogText(2), kNotConnected);
    EXPECT_EQ(view.LogText(3), "CMD: 43 41 4C 4C 31 ");
    // Three lines at the time of the pause: two from the route and the "not connected" line of
    // this click. The echo then becomes the fourth.
    EXPECT_EQ(view.pauses.back().logLines, 3u);  // the echo follows the pause

    // Control frames have no echo, so a closed port adds one line here instead of two.
    click(C::Button2);
    EXPECT_EQ(view.log.size(), 5u);
    EXPECT_EQ(view.LogText(4), kNotConnected);

    view.pauses.clear();
    // The text is the one the window starts with, which takes three frames. Unlike on a stalled
    // line, the upload does not stop at the first failure: the log goes from 5 to 8 lines.
    click(C::Button12);
    EXPECT_EQ(view.log.size(), 8u);  // one line per frame, each frame still paused after
    EXPECT_EQ(view.pauses.size(), 3u);
    EXPECT_EQ(pty.drain(), B{});
}

TEST_F(LineFormTest, ALostDeviceClosesThePortInsteadOfFeigningSuccess) {
    connectPort();
    pty.closeMaster();  // the adapter is pulled out
    click(C::Button6);
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.LogText(0), kNotConnected);
    EXPECT_EQ(view.LogText(1), "CMD: 31 56 31 2E ");
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_EQ(form->Core().Port().LastFailure(), PortFailure::Gone);
    EXPECT_EQ(view.Caption(C::com_connect), "Open");

    // The next command finds the port closed.
    click(C::Button3);
    EXPECT_EQ(view.log.size(), 3u);
}

TEST_F(LineFormTest, ADeviceRemovedWhileIdleShowsAtOnce) {
    connectPort();
    const size_t logLines = view.log.size();
    pty.closeMaster();  // the adapter is pulled out; the panel sends nothing
    const auto start = std::chrono::steady_clock::now();
    view.RunPostedUntil([this] { return !form->Core().Port().IsOpened(); }, 3000);
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_EQ(view.Caption(C::com_connect), "Open");
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)].substr(
                  view.toolTips[ControlIndex(C::com_connect)].size() - 24),
              ": the device was removed");
    EXPECT_EQ(view.log.size(), logLines);
}

TEST_F(LineFormTest, AStalledLineIsNeverReportedAsSent) {
    connectPort();
    // The far end reads nothing: fill the line until a byte waits in vain.
    const std::vector<char> fill(1 << 20, 'F');
    ASSERT_LT(form->Core().Port().SendData(fill.data(), static_cast<int>(fill.size())),
              static_cast<int>(fill.size()));

    click(C::Button6);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_EQ(view.LogText(0), "Command not sent: the port takes no data!");  // and no "CMD: …"
    choose(C::ComboBox1, 0);
    click(C::Button7);
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.LogText(1), "Command not sent: the port takes no data!");
    ASSERT_EQ(view.pauses.size(), 1u);  // the scene's pause is still taken

    // A text upload stops at its first frame: one line, no further frames.
    view.pauses.clear();
    click(C::Button12);
    ASSERT_EQ(view.log.size(), 3u);
    EXPECT_TRUE(view.pauses.empty());
    EXPECT_TRUE(form->Core().Port().IsOpened());

    click(C::language_select);  // the line in Chinese
    click(C::Button3);
    EXPECT_EQ(view.LogText(3), "命令未发出：串口不接收数据！");

    // Once the far end reads again, commands go out and are echoed as before.
    pty.drain(300);
    click(C::Button6);
    EXPECT_EQ(pty.read(4), (B{0x31, 0x56, 0x31, 0x2E}));
    EXPECT_EQ(view.LogText(view.log.size() - 1), "CMD: 31 56 31 2E ");
}

TEST_F(LineFormTest, ApplySendsTheRectangleAndPauses) {
    connectPort();
    // A click on a disabled control must send nothing, which the empty drain confirms.
    click(C::Button29);  // disabled until the LED function is ticked
    EXPECT_EQ(pty.drain(), B{});
    click(C::CheckBox1);
    EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, 0x46, 0x00, 0x00, 0x78, 0x79, 0xFF}));
    view.pauses.clear();
    click(C::Button29);
    // Four 16-bit values follow the three leading bytes, high byte first: 03 C0 is 960 and 02 1C
    // is 540. The other button's frame differs in its operation byte and carries 600 (02 58) in
    // place of 540.
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x33, 0x03, 0xC0, 0x02, 0x1C, 0x03, 0xC0, 0x02, 0x1C}));
    click(C::Button30);
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x34, 0x03, 0xC0, 0x02, 0x58, 0x03, 0xC0, 0x02, 0x58}));
    ASSERT_EQ(view.pauses.size(), 2u);
    EXPECT_EQ(view.pauses[0].milliseconds, 100);
    EXPECT_EQ(view.pauses[1].milliseconds, 100);

    // From 0 one "-" gives -1; from full scale 96 "+" give 2016.
    moveSlider(C::TrackBar_Scaler_X_Pos, 0);
    click(C::Button13);
    // Position 100 corresponds to a height of 1080. Each "+" adds 1 and is not held back by the
    // slider's end, so 96 clicks reach 1176.
    moveSlider(C::TrackBar_Scaler_Height, 100);
    click(C::Button25, 96);
    // Only x and height were changed, so y and width still go out as 540 and 960. The -1 is
    // expected as 00 FF, not as FF FF.
    click(C::Button29);
    // x -1 is 00 FF; height 1080 + 96 = 1176 is 04 98.
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x33, 0x00, 0xFF, 0x02, 0x1C, 0x03, 0xC0, 0x04, 0x98}));
    EXPECT_TRUE(view.log.empty());  // no echo
}

TEST_F(LineFormTest, TheSwitchSendsItsFrameThenEnablesThePanel) {
    connectPort();
    EXPECT_FALSE(view.Enabled(C::Button29));
    view.pauses.clear();
    click(C::CheckBox1);
    EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, 0x46, 0x00, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_TRUE(view.Enabled(C::Button29));
    EXPECT_TRUE(view.Enabled(C::Cut_Scaler_Height));
    // Unticking sends a frame with a different operation byte, 35 instead of 46, and disables the
    // controls again. Each of the two frames takes one pause.
    click(C::CheckBox1);
    EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, 0x35, 0x00, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_FALSE(view.Enabled(C::Button29));
    EXPECT_FALSE(view.Enabled(C::Button14));
    EXPECT_EQ(view.pauses.size(), 2u);
    EXPECT_TRUE(view.log.empty());
}

// The faces and the tests also call the alike controls' handlers by name;
// called so, each acts on its own row as its control's event does.
TEST_F(LineFormTest, TheAlikeControlsHandlersCalledByNameActOnTheirOwnRow) {
    using H = void (TForm1::*)();
    const H colours[] = {&TForm1::BitBtn1Click,  &TForm1::BitBtn2Click,  &TForm1::BitBtn3Click,
                         &TForm1::BitBtn4Click,  &TForm1::BitBtn5Click,  &TForm1::BitBtn6Click,
                         &TForm1::BitBtn7Click,  &TForm1::BitBtn8Click,  &TForm1::BitBtn9Click,
                         &TForm1::BitBtn10Click, &TForm1::BitBtn11Click, &TForm1::BitBtn12Click,
                         &TForm1::BitBtn13Click};
    connectPort();
    for (int i = 1; i <= 13; ++i) {
        SCOPED_TRACE(i);
        (form.get()->*colours[i - 1])();
        const uint8_t op = i <= 6 ? 0x2D : 0x30;
        const uint8_t p1 = static_cast<uint8_t>(i <= 6 ? i - 1 : i - 7);
        EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, op, p1, 0x00, 0x78, 0x79, 0xFF}));
    }

    struct Row {
        C slider;
        H change;
        H minus;
        H plus;
    };
    const Row rows[] = {
        {C::TrackBar_Scaler_X_Pos, &TForm1::TrackBar_Scaler_X_PosChange, &TForm1::Button13Click,
         &TForm1::Button21Click},
        {C::TrackBar_Scaler_Y_Pos, &TForm1::TrackBar_Scaler_Y_PosChange, &TForm1::Button14Click,
         &TForm1::Button27Click},
        {C::TrackBar_Scaler_Width, &TForm1::TrackBar_Scaler_WidthChange, &TForm1::Button15Click,
         &TForm1::Button26Click},
        {C::TrackBar_Scaler_Height, &TForm1::TrackBar_Scaler_HeightChange, &TForm1::Button17Click,
         &TForm1::Button25Click},
        {C::TrackBar_Cut_X_Pos, &TForm1::TrackBar_Cut_X_PosChange, &TForm1::Button16Click,
         &TForm1::Button24Click},
        {C::TrackBar_Cut_Y_Pos, &TForm1::TrackBar_Cut_Y_PosChange, &TForm1::Button20Click,
         &TForm1::Button23Click},
        {C::TrackBar_Cut_Width, &TForm1::TrackBar_Cut_WidthChange, &TForm1::Button19Click,
         &TForm1::Button22Click},
        {C::Cut_Scaler_Height, &TForm1::Cut_Scaler_HeightChange, &TForm1::Button18Click,
         &TForm1::Button28Click},
    };
    // Each row's slider at 10 gives a tenth of its full scale; "+" twice and
    // "-" once leave one more. No other row moves.
    for (size_t row = 0; row < std::size(rows); ++row) {
        SCOPED_TRACE(ControlName(rows[row].slider));
        LedGeometryValues expected = form->LedGeometry();
        view.sliders[ControlIndex(rows[row].slider)] = 10;
        (form.get()->*rows[row].change)();
        expected[row] = kLedFullScale[row] / 10;
        EXPECT_EQ(form->LedGeometry(), expected);
        (form.get()->*rows[row].plus)();
        (form.get()->*rows[row].plus)();
        (form.get()->*rows[row].minus)();
        expected[row] += 1;
        EXPECT_EQ(form->LedGeometry(), expected);
    }
    // 193, 109, 193, 109 for the scaler; 193, 121, 193, 121 for the cut.
    form->Button29Click();
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x33, 0x00, 0xC1, 0x00, 0x6D, 0x00, 0xC1, 0x00, 0x6D}));
    form->Button30Click();
    EXPECT_EQ(pty.read(11), (B{0xFF, 0x0B, 0x34, 0x00, 0xC1, 0x00, 0x79, 0x00, 0xC1, 0x00, 0x79}));
    EXPECT_TRUE(view.log.empty());  // no echo
}

TEST_F(LineFormTest, WhileConnectedTheConnectButtonKeepsSayingClose) {
    connectPort();
    // A language switch rewrites the captions, and the connect button's text must then be picked
    // by the port's state as well as by the language.
    click(C::language_select);
    EXPECT_EQ(view.Caption(C::com_connect), "断开");
    click(C::language_select);
    EXPECT_EQ(view.Caption(C::com_connect), "Close");
}

TEST_F(LineFormTest, AReadOnlySettingsFileBringsUpTheErrorBoxAndKeepsItsContent) {
    folder.writeFile("ZKP_Cfg.ini", "[Normal]\nLanguage_Select=1\n");
    chmod(folder.file("ZKP_Cfg.ini").c_str(), 0444);
    click(C::language_select);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Unable to write to ./ZKP_Cfg.ini.");
    EXPECT_EQ(view.boxes[0].title, "Lcdwall");
    EXPECT_EQ(view.boxes[0].icon, PanelHost::BoxIcon::Critical);
    std::ifstream in(folder.file("ZKP_Cfg.ini"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Normal]\nLanguage_Select=1\n");
    EXPECT_EQ(view.Caption(C::Button6), "切换");  // the window stays in the new language
}

TEST_F(FormTest, AFifoInPlaceOfTheLogoIsRefusedWithoutWaiting) {
    // The regular file has to go first, because mkfifo fails on a path that exists.
    std::filesystem::remove(folder.file("UserLogo/default.jpg"));
    ASSERT_EQ(mkfifo(folder.file("UserLogo/default.jpg").c_str(), 0644), 0);
    try {
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here, so a constructor that simply opened the logo would hang. It is built directly so
        // that the exception can be caught and its text compared.
        TForm1 built(view, paths());
        ADD_FAILURE() << "the window was built";
    } catch (const PanelError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file UserLogo/default.jpg");
    }
}

// ports/com5 beside the program points at a pseudo-terminal.
class PortConnectFormTest : public FormTest {
protected:
    // The form is not started here: each test first arranges locks, further links or a missing
    // link, which must be in place when the form reads its ports.
    void SetUp() override {
        FormTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com5");
    }
    Pty pty;
};

TEST_F(PortConnectFormTest, ListsALinkedPortAndConnectsToIt) {
    startForm();
    const FakePanel::List& ports = view.ListOf(C::ComboBox_COM);
    ASSERT_EQ(ports.items, std::vector<std::string>{"COM5"});
    EXPECT_EQ(ports.selected, 0);

    const std::string device = "COM5 = " + std::filesystem::canonical(pty.slavePath()).string();
    EXPECT_EQ(view.toolTips[ControlIndex(C::ComboBox_COM)], device);
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)], "");
    click(C::com_connect);
    EXPECT_TRUE(view.boxes.empty());
    ASSERT_TRUE(form->Core().Port().IsOpened());
    EXPECT_EQ(view.Caption(C::com_connect), "Close");
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)], device + ": held by this panel");
    EXPECT_EQ(form->Core().Port().SendData("1V1.", 4), 4);
    EXPECT_EQ(pty.read(4), (B{0x31, 0x56, 0x31, 0x2E}));

    click(C::com_connect);
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_EQ(view.Caption(C::com_connect), "Open");
}

TEST_F(PortConnectFormTest, APortHeldElsewhereBringsUpTheMessageBoxInTheCurrentLanguage) {
    const int other = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    startForm();

    click(C::com_connect);
    EXPECT_EQ(form->Core().Port().LastFailure(), PortFailure::Busy);
    click(C::language_select);  // to Chinese
    click(C::com_connect);
    close(other);

    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[0].text, "COM open error,please check it!");
    EXPECT_EQ(view.boxes[0].title, "Warning");
    EXPECT_EQ(view.boxes[0].icon, PanelHost::BoxIcon::Information);
    EXPECT_EQ(view.boxes[1].text, "串口被占用或者不存在此串口,请检查串口!");
    EXPECT_EQ(view.boxes[1].title, "提示");
    const std::string device = "COM5 = " + std::filesystem::canonical(pty.slavePath()).string();
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)], device + "：无法打开，被其他程序占用");
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_EQ(view.Caption(C::com_connect), "连接");
    click(C::language_select);
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)],
              device + ": cannot be opened, another program holds it");
}

// Where the system names the program that holds the port, the tooltip does
// too; the message box stays the same.
TEST_F(PortConnectFormTest, TheTooltipNamesTheProgramThatHoldsThePort) {
    OtherProgram picocom("picocom", OtherProgram::Hold::Flock, pty.slavePath());
    startForm();
    click(C::com_connect);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "COM open error,please check it!");
    const std::string device = "COM5 = " + std::filesystem::canonical(pty.slavePath()).string();
    const std::string pid = std::to_string(picocom.pid());
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)],
              device + ": cannot be opened, held by picocom (pid " + pid + ")");
    click(C::language_select);  // to Chinese
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)],
              device + "：无法打开，被 picocom（进程号 " + pid + "）占用");
}

TEST_F(PortConnectFormTest, WithoutPortsOrSelectionAPressDoesNothing) {
    std::filesystem::remove(folder.file("ports/com5"));
    startForm();
    EXPECT_TRUE(view.ListOf(C::ComboBox_COM).items.empty());
    EXPECT_EQ(view.ListOf(C::ComboBox_COM).selected, -1);
    click(C::com_connect);
    EXPECT_FALSE(form->Core().Port().IsOpened());

    folder.symlink(pty.slavePath(), "ports/com5");
    click(C::Button_reflash);
    ASSERT_EQ(view.ListOf(C::ComboBox_COM).items.size(), 1u);
    choose(C::ComboBox_COM, -1);
    click(C::com_connect);
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(PortConnectFormTest, RefreshWhileConnectedKeepsThePortOpen) {
    folder.symlink(pty.slavePath(), "ports/com2");
    startForm();
    choose(C::ComboBox_COM, 1);
    ASSERT_EQ(view.ListOf(C::ComboBox_COM).items[1], "COM5");
    click(C::com_connect);
    ASSERT_TRUE(form->Core().Port().IsOpened());

    click(C::Button_reflash);
    EXPECT_TRUE(form->Core().Port().IsOpened());
    EXPECT_EQ(view.ListOf(C::ComboBox_COM).selected, 0);
    EXPECT_EQ(view.ListOf(C::ComboBox_COM).items[0], "COM2");
    EXPECT_EQ(view.Caption(C::com_connect), "Close");
    click(C::com_connect);
    EXPECT_FALSE(form->Core().Port().IsOpened());
}

}  // namespace
