/*
 * Works the command window through its controls and checks what reaches the far end of a
 * pseudo-terminal linked as COM1, together with the log box and the pauses. Tests that expect
 * bytes connect the port first; others leave it closed or close the far end while connected. The
 * recording form notes for each pause its length and the number of log lines at that moment, which
 * shows whether an echo came before or after it.
 */
#include "WindowFixture.h"

#include "Globals.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

using B = std::vector<uint8_t>;

// Matches the window's echo: upper-case pairs with a space after each, the last included, so 0x31,
// 0x56 gives "31 56 ".
QString Hex(const B& bytes) {
    QString text;
    for (uint8_t b : bytes) text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// COM1 is a pseudo-terminal; the test reads what the window sends.
class CommandWindowTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
        form = &startRecordingWindow();
    }
    // A failed ASSERT leaves just this helper and not the test that called it, so the test runs on
    // with the port closed and may fail again further down.
    void connectPort() {
        click("com_connect");
        ASSERT_TRUE(SerialPort.IsOpened());
    }
    void click(const char* name) {
        // Hidden controls cannot take a mouse click; their handlers run on click().
        auto* button = control<QAbstractButton>(name);
        // isVisibleTo asks whether the button would show inside the form, even if the form itself
        // is not on the screen.
        if (button->isVisibleTo(m_form.get())) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            button->click();
        }
    }
    void select(const char* combo, int index) { control<QComboBox>(combo)->setCurrentIndex(index); }
    // An empty box would split into one empty string; skipping empty parts makes its line count 0.
    QStringList log() { return control<QPlainTextEdit>("Memo1")->toPlainText().split('\n', Qt::SkipEmptyParts); }
    // The stamp "YYYY-MM-DD hh:mm:ss " takes 10 + 1 + 8 + 1 = 20 characters.
    static QString textAfterStamp(const QString& line) { return line.mid(20); }

    Pty pty;
    RecordingForm* form = nullptr;
};

// One table row: act works the controls, bytes is the exact output expected, echoed tells whether
// the log gains a CMD line, and pauseMs is the length of the single pause.
struct Sent {
    const char* what;
    std::function<void(CommandWindowTest&)> act;
    B bytes;
    bool echoed;
    int pauseMs;  // 0: none
};

TEST_F(CommandWindowTest, EachCommandSendsItsBytesPausesAndEchoes) {
    // List indexes count from 0 and the commands from 1, so indexes 2 and 11 send "3V12.", and
    // index -1, no choice, sends 0. The to-all commands pad the input to two digits ("05TOALL"). A
    // scene is one character, 0x30 plus its number, so the tenth entry sends 0x3A, the character
    // after '9'. The frames that start with 0xFF pause but are not echoed.
    const Sent cases[] = {
        {"route 1 to 1", [](auto& t) { t.select("ComboBox2", 0); t.select("ComboBox3", 0); t.click("Button6"); },
         {0x31, 0x56, 0x31, 0x2E}, true, 0},
        {"route 3 to 12", [](auto& t) { t.select("ComboBox2", 2); t.select("ComboBox3", 11); t.click("Button6"); },
         {0x33, 0x56, 0x31, 0x32, 0x2E}, true, 0},
        {"route 12 to 3", [](auto& t) { t.select("ComboBox2", 11); t.select("ComboBox3", 2); t.click("Button6"); },
         {0x31, 0x32, 0x56, 0x33, 0x2E}, true, 0},
        {"route 10 to 10", [](auto& t) { t.select("ComboBox2", 9); t.select("ComboBox3", 9); t.click("Button6"); },
         {0x31, 0x30, 0x56, 0x31, 0x30, 0x2E}, true, 0},
        {"route 32 to 32", [](auto& t) { t.select("ComboBox2", 31); t.select("ComboBox3", 31); t.click("Button6"); },
         {0x33, 0x32, 0x56, 0x33, 0x32, 0x2E}, true, 0},
        {"route from no input", [](auto& t) { t.select("ComboBox2", -1); t.select("ComboBox3", 1); t.click("Button6"); },
         {0x30, 0x56, 0x32, 0x2E}, true, 0},
        {"5 to all, whatever the output", [](auto& t) { t.select("ComboBox2", 4); t.select("ComboBox3", 20); t.click("Button11"); },
         {0x30, 0x35, 0x54, 0x4F, 0x41, 0x4C, 0x4C}, true, 0},
        {"17 to all", [](auto& t) { t.select("ComboBox2", 16); t.click("Button11"); },
         {0x31, 0x37, 0x54, 0x4F, 0x41, 0x4C, 0x4C}, true, 0},
        {"no input to all", [](auto& t) { t.select("ComboBox2", -1); t.click("Button11"); },
         {0x30, 0x30, 0x54, 0x4F, 0x41, 0x4C, 0x4C}, true, 0},
        {"recall scene 3", [](auto& t) { t.select("ComboBox1", 2); t.click("Button7"); },
         {0x43, 0x41, 0x4C, 0x4C, 0x33}, true, 100},
        {"save scene 9", [](auto& t) { t.select("ComboBox1", 8); t.click("Button8"); },
         {0x53, 0x41, 0x56, 0x45, 0x39}, true, 100},
        {"recall the tenth entry", [](auto& t) { t.select("ComboBox1", 9); t.click("Button7"); },
         {0x43, 0x41, 0x4C, 0x4C, 0x3A}, true, 100},
        {"save with no scene", [](auto& t) { t.select("ComboBox1", -1); t.click("Button8"); },
         {0x53, 0x41, 0x56, 0x45, 0x30}, true, 100},
        {"text open", [](auto& t) { t.click("Button2"); }, {0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"text close", [](auto& t) { t.click("Button3"); }, {0xFF, 0x08, 0x2B, 0x00, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"small", [](auto& t) { t.click("Button4"); }, {0xFF, 0x08, 0x2F, 0x00, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"middle", [](auto& t) { t.click("Button5"); }, {0xFF, 0x08, 0x2F, 0x01, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"still", [](auto& t) { t.click("Button9"); }, {0xFF, 0x08, 0x2E, 0x00, 0x00, 0x78, 0x79, 0xFF}, false, 100},
        {"middle speed", [](auto& t) { t.click("Button10"); }, {0xFF, 0x08, 0x2E, 0x01, 0x00, 0x78, 0x79, 0xFF}, false, 100},
    };
    connectPort();
    for (const Sent& c : cases) {
        SCOPED_TRACE(c.what);
        const int linesBefore = log().size();
        form->pauses.clear();
        c.act(*this);
        // Reads as many bytes as expected; a command that sends more spoils the next row's read or
        // the final drain.
        EXPECT_EQ(pty.read(c.bytes.size()), c.bytes);
        const QStringList lines = log();
        ASSERT_EQ(lines.size(), linesBefore + (c.echoed ? 1 : 0));
        if (c.echoed) {
            static const QRegularExpression echo("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d CMD: ([0-9A-F]{2} )+$");
            EXPECT_TRUE(echo.match(lines.last()).hasMatch()) << lines.last().toStdString();
            EXPECT_EQ(textAfterStamp(lines.last()), "CMD: " + Hex(c.bytes));
        }
        if (c.pauseMs == 0) {
            EXPECT_TRUE(form->pauses.empty());
        } else {
            ASSERT_EQ(form->pauses.size(), 1u);
            EXPECT_EQ(form->pauses[0].milliseconds, c.pauseMs);
            EXPECT_EQ(form->pauses[0].logLines, linesBefore);  // any echo comes after the pause
        }
    }
    EXPECT_EQ(pty.drain(), B{});
}

TEST_F(CommandWindowTest, EachColourButtonSendsItsChoice) {
    connectPort();
    for (int i = 1; i <= 13; ++i) {
        SCOPED_TRACE(i);
        click(qPrintable(QStringLiteral("BitBtn%1").arg(i)));
        // Buttons 1 to 6 send 0x2D with 0 to 5, and buttons 7 to 13 send 0x30 with 0 to 6; BitBtn7
        // thus gives 0x30, 0x00.
        const uint8_t op = i <= 6 ? 0x2D : 0x30;
        const uint8_t p1 = static_cast<uint8_t>(i <= 6 ? i - 1 : i - 7);
        // The parentheses around B{...} keep the macro from splitting the braces at their commas.
        EXPECT_EQ(pty.read(8), (B{0xFF, 0x08, op, p1, 0x00, 0x78, 0x79, 0xFF}));
        EXPECT_FALSE(control<QPushButton>(qPrintable(QStringLiteral("BitBtn%1").arg(i)))->icon().isNull());
    }
    // Twice the same button: twice the same frame, each with its pause.
    form->pauses.clear();
    click("BitBtn6");
    click("BitBtn6");
    EXPECT_EQ(pty.read(16), (B{0xFF, 0x08, 0x2D, 0x05, 0x00, 0x78, 0x79, 0xFF, 0xFF, 0x08, 0x2D, 0x05, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_EQ(form->pauses.size(), 2u);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(CommandWindowTest, TheTextGoesOutInNumberedFrames) {
    struct Case {
        const char* text;
        std::vector<B> frames;
    };
    // A frame is 14 bytes: four of head, the last of them the frame number from 1, then five
    // UTF-16 units, low byte first, with 0xFF in the unused places. The 12 characters of
    // "Welcome....." split into 5 + 5 + 2 and make three frames; "Hello" fills one exactly and no
    // empty frame follows; an empty text sends nothing and causes no pause. 欢 is U+6B22 and goes
    // out as 22 6B.
    const Case cases[] = {
        {"Welcome.....",
         {{0xFF, 0x0E, 0x2A, 0x01, 0x57, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x63, 0x00, 0x6F, 0x00},
          {0xFF, 0x0E, 0x2A, 0x02, 0x6D, 0x00, 0x65, 0x00, 0x2E, 0x00, 0x2E, 0x00, 0x2E, 0x00},
          {0xFF, 0x0E, 0x2A, 0x03, 0x2E, 0x00, 0x2E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"Hello", {{0xFF, 0x0E, 0x2A, 0x01, 0x48, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F, 0x00}}},
        {"A", {{0xFF, 0x0E, 0x2A, 0x01, 0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"欢迎", {{0xFF, 0x0E, 0x2A, 0x01, 0x22, 0x6B, 0xCE, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"", {}},
    };
    connectPort();
    EXPECT_EQ(control<QLineEdit>("text_edit")->text(), "Welcome.....");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        control<QLineEdit>("text_edit")->setText(QString::fromUtf8(c.text));
        form->pauses.clear();
        click("Button12");
        B expected;
        for (const B& frame : c.frames) expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(pty.read(expected.size()), expected);
        ASSERT_EQ(form->pauses.size(), c.frames.size());
        for (const auto& pause : form->pauses) EXPECT_EQ(pause.milliseconds, 200);
    }

    // 99 characters take 19 full frames and one with 4, so the last unit is filler, FF FF. The
    // size is asserted before the loop indexes into the bytes.
    control<QLineEdit>("text_edit")->setText(QString(99, QLatin1Char('x')));
    click("Button12");
    const B sent = pty.read(20 * 14);
    ASSERT_EQ(sent.size(), 20u * 14);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(sent[14 * k + 3], k + 1);
    EXPECT_EQ(B(sent.end() - 2, sent.end()), (B{0xFF, 0xFF}));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(CommandWindowTest, WithThePortClosedOnlyTheLogHearsOfIt) {
    const QString notConnected = QStringLiteral("端口没连上！");
    // The lists stand on their first entries, so the command is 1 to 1. It is echoed even though
    // it was not sent, after the notice about the closed port.
    click("Button6");
    QStringList lines = log();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(textAfterStamp(lines[0]), notConnected);
    EXPECT_EQ(textAfterStamp(lines[1]), "CMD: 31 56 31 2E ");

    click("Button7");
    lines = log();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(textAfterStamp(lines[2]), notConnected);
    EXPECT_EQ(textAfterStamp(lines[3]), "CMD: 43 41 4C 4C 31 ");
    EXPECT_EQ(form->pauses.back().logLines, 3);  // the echo follows the pause

    click("Button2");
    EXPECT_EQ(log().size(), 5);
    EXPECT_EQ(textAfterStamp(log().last()), notConnected);

    form->pauses.clear();
    // The default text makes three frames and each one reports the closed port: 5 + 3 = 8 lines.
    click("Button12");
    EXPECT_EQ(log().size(), 8);  // one line per frame, each frame still paused after
    EXPECT_EQ(form->pauses.size(), 3u);
    EXPECT_EQ(pty.drain(), B{});
}

TEST_F(CommandWindowTest, ALostDeviceClosesThePortInsteadOfFeigningSuccess) {
    connectPort();
    // The window still holds the port as open here, so it is the next command that meets the
    // failure, logs the same notice as for a closed port and closes it.
    pty.closeMaster();  // the adapter is pulled out
    click("Button6");
    QStringList lines = log();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(textAfterStamp(lines[0]), QStringLiteral("端口没连上！"));
    EXPECT_EQ(textAfterStamp(lines[1]), "CMD: 31 56 31 2E ");
    EXPECT_FALSE(SerialPort.IsOpened());
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "Open");

    // The next command finds the port closed.
    click("Button3");
    // Two lines from before plus one notice, as this command is not echoed.
    EXPECT_EQ(log().size(), 3);
}

// Uses the plain window, whose pause really takes time. click() returns after the handler has run,
// so the timer covers the 100 ms; there is no upper bound, since a busy machine may take longer.
TEST_F(WindowTest, APausingCommandHoldsTheWindow) {
    TForm1& form = startWindow();
    QElapsedTimer timer;
    timer.start();
    form.findChild<QPushButton*>("Button3")->click();
    EXPECT_GE(timer.elapsed(), 100);
}

}  // namespace
