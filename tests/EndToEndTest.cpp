// The real window on one end of a pseudo-terminal, the emulator's decoder
// and device state on the other: what the operator does is what the device
// ends up with.

#include "WindowFixture.h"

#include "LogView.h"
#include "network/TcpListener.h"
#include "protocol/Decoder.h"
#include "sim/DeviceState.h"
#include "support/ControlClient.h"
#include "support/VideohubClient.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

class EndToEndTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com3");
        // The control server on a free loopback port.
        controlPort = FreeLoopbackPort();
        videohubPort = FreeLoopbackPort();
        folder.writeFile("lcdwall.ini", "[Control]\nListen=" + std::to_string(controlPort) +
                                            "\n[Videohub]\nListen=127.0.0.1:" + std::to_string(videohubPort) +
                                            "\n");
        startWindow();
        click("com_connect");
        ASSERT_TRUE(m_form->Core().Port().IsOpened());
    }

    void click(const char* name) { control<QAbstractButton>(name)->click(); }
    void select(const char* combo, int index) { control<QComboBox>(combo)->setCurrentIndex(index); }

    // Feeds the device what the window sent since the last call; returns the
    // kinds of command it decoded.
    std::vector<CommandKind> deliver() {
        const std::vector<uint8_t> bytes = pty.drain(150);
        std::vector<CommandKind> kinds;
        for (const DecodedCommand& c : decoder.Feed(bytes.data(), bytes.size())) {
            kinds.push_back(c.kind);
            // Apply's answer is kept but not judged here. A test that wants to know that the
            // device had nothing to remark must check that each note is empty, as two tests below
            // do at their end.
            notes.push_back(device.Apply(c));
        }
        return kinds;
    }

    // A control client whose waits let the window's event loop run.
    std::unique_ptr<ControlClient> client() {
        // The window runs in the test's own thread, so a wait that processed no events would keep
        // it from answering the client.
        auto c = std::make_unique<ControlClient>(controlPort, [] { QApplication::processEvents(); });
        EXPECT_TRUE(c->connected());
        return c;
    }
    // Dropping empty parts means a line break at the end adds no entry, so the last element is the
    // last line logged.
    QStringList log() { return control<LogView>("Memo1")->plainText().split('\n', Qt::SkipEmptyParts); }

    Pty pty;
    Decoder decoder;
    DeviceState device;
    std::vector<std::string> notes;
    uint16_t controlPort = 0;
    uint16_t videohubPort = 0;
};

TEST_F(EndToEndTest, AVideohubClientRoutesNamesAndFollowsTheWindow) {
    VideohubClient hub(videohubPort, [] { QApplication::processEvents(); });
    // The dump comes first on a new connection. It has to be read before the requests, or their
    // answers would be looked for among its blocks.
    ASSERT_TRUE(hub.readDump());
    EXPECT_EQ(hub.device["Video outputs"], "32");
    EXPECT_EQ(hub.request({"VIDEO OUTPUT ROUTING:", "11 2"}), "ACK");
    EXPECT_EQ(hub.next(), (std::vector<std::string>{"VIDEO OUTPUT ROUTING:", "11 2"}));
    deliver();
    // The client counts inputs and outputs from 0, the device numbers inputs from 1. So "11 2" is
    // index 11 in the device's outputs and the value 3.
    EXPECT_EQ(device.routing.outputs[11], 3);

    // The window's own route reaches the client.
    select("ComboBox2", 6);
    select("ComboBox3", 0);
    click("Button6");
    // ComboBox2 holds the input and ComboBox3 the output, while the block names the output first:
    // index 6 to index 0 gives "0 6".
    EXPECT_EQ(hub.next(), (std::vector<std::string>{"VIDEO OUTPUT ROUTING:", "0 6"}));
    deliver();

    // Names show in the window's lists; typing a number still finds its entry.
    EXPECT_EQ(hub.request({"INPUT LABELS:", "2 摄像机 3"}), "ACK");
    hub.next();
    auto* inputs = control<QComboBox>("ComboBox2");
    // The label for input 2, counted from 0, lands on the third entry, behind the number the
    // window shows. An entry without a name stays a bare number.
    EXPECT_EQ(inputs->itemText(2), QStringLiteral("3 摄像机 3"));
    EXPECT_EQ(inputs->itemText(3), QStringLiteral("4"));
    EXPECT_EQ(inputs->count(), 32);
    EXPECT_EQ(inputs->currentIndex(), 6);  // the selection stays
    select("ComboBox2", 2);
    click("Button6");
    // Exactly one command: neither the new label nor the change of selection sent the device
    // anything, only the button did.
    EXPECT_EQ(deliver(), std::vector<CommandKind>{CommandKind::Route});
    EXPECT_EQ(device.routing.outputs[0], 3);
}

TEST_F(EndToEndTest, AControlClientRoutesTheDeviceThroughTheWindow) {
    auto c = client();
    auto watcher = client();
    watcher->send("WATCH ON\n");
    EXPECT_EQ(watcher->line(), "OK WATCH ON");
    c->send("ROUTE 3 12\n");
    EXPECT_EQ(c->line(), "OK ROUTE 3 12");
    // The raw bytes are read here to check them on the wire. deliver() would then no longer find
    // them, so they are fed to the decoder by hand; the check of output 12 further down depends on
    // that.
    const std::vector<uint8_t> bytes = pty.read(5);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "3V12.");
    for (const DecodedCommand& command : decoder.Feed(bytes.data(), bytes.size())) device.Apply(command);
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2);
    // mid(20) skips the fixed-width start of a log line. Only the beginning of the rest is
    // compared, because the client's port number differs from run to run.
    EXPECT_TRUE(lines[lines.size() - 2].mid(20).startsWith(QStringLiteral("Client 127.0.0.1:")))
        << lines.join('\n').toStdString();
    // The five bytes of "3V12." in hexadecimal: 3 is 33, V is 56, 1 is 31, 2 is 32 and the full
    // stop is 2E.
    EXPECT_EQ(lines.back().mid(20), QStringLiteral("CMD: 33 56 31 32 2E "));
    EXPECT_EQ(watcher->line(), "EVT ROUTE 3 12");

    // The window's own route: the watcher sees it, STATUS says it.
    select("ComboBox2", 6);
    select("ComboBox3", 0);
    click("Button6");
    EXPECT_EQ(watcher->line(), "EVT ROUTE 7 1");
    // Two commands in one send: they are answered in order, one line each.
    c->send("SAVE 2\nSTATUS\n");
    EXPECT_EQ(c->line(), "OK SAVE 2");
    // STATUS lists output=input, both counted from 1. Output 1 was routed from input 7; output 2
    // has had no route yet and shows a question mark.
    EXPECT_NE(c->line().find("ROUTES 1=7 2=? "), std::string::npos);
    deliver();
    EXPECT_EQ(device.routing.outputs[0], 7);
    EXPECT_EQ(device.routing.outputs[11], 3);
    // Scenes are keyed by the character sent, so scene 2 is '2' and not the number 2.
    EXPECT_EQ(device.routing.scenes.count('2'), 1u);

    // After a restart the record is back.
    c.reset();
    watcher.reset();
    m_form.reset();
    m_panel.reset();
    startWindow();
    c = client();
    c->send("STATUS\n");
    const std::string status = c->line();
    EXPECT_NE(status.find("ROUTES 1=7 2=? "), std::string::npos) << status;
    EXPECT_NE(status.find(" 12=3 "), std::string::npos) << status;
}

TEST_F(EndToEndTest, RoutesAndScenesChangeTheDevicesRouting) {
    select("ComboBox2", 4);
    click("Button11");  // input 5 to all outputs
    select("ComboBox2", 2);
    select("ComboBox3", 11);
    click("Button6");  // input 3 to output 12
    select("ComboBox1", 0);
    click("Button8");  // save scene 1
    EXPECT_EQ(deliver(), (std::vector<CommandKind>{CommandKind::RouteToAll, CommandKind::Route,
                                                   CommandKind::SceneSave}));
    EXPECT_EQ(device.routing.outputs[0], 5);
    EXPECT_EQ(device.routing.outputs[11], 3);

    select("ComboBox2", 31);
    select("ComboBox3", 11);
    click("Button6");  // input 32 to output 12
    deliver();
    EXPECT_EQ(device.routing.outputs[11], 32);
    click("Button7");  // recall scene 1
    deliver();
    EXPECT_EQ(device.routing.outputs[11], 3);
    EXPECT_EQ(device.routing.scenes.count('1'), 1u);
    for (const std::string& note : notes) EXPECT_EQ(note, "");
}

TEST_F(EndToEndTest, EveryHiddenControlReachesTheDevice) {
    // click() works on hidden buttons too, where a simulated mouse press would need a visible one.
    click("Button2");
    deliver();
    EXPECT_TRUE(device.textOn);
    click("Button5");
    click("Button10");
    click("BitBtn3");
    click("BitBtn13");
    EXPECT_EQ(deliver().size(), 4u);
    EXPECT_EQ(device.textSize, 1);
    EXPECT_EQ(device.textSpeed, 1);
    EXPECT_EQ(device.colourSetA, 2);
    EXPECT_EQ(device.colourSetB, 6);
    // Size and speed were set to 1 before, so the zeros below come from these commands and not
    // from the device's initial state.
    click("Button4");
    click("Button9");
    click("Button3");
    deliver();
    EXPECT_EQ(device.textSize, 0);
    EXPECT_EQ(device.textSpeed, 0);
    EXPECT_FALSE(device.textOn);

    control<QLineEdit>("text_edit")->setText(QStringLiteral("欢迎光临 Welcome"));
    click("Button12");
    // One press sends the text as three frames; Message() gives the text put together from them.
    EXPECT_EQ(deliver(), std::vector<CommandKind>(3, CommandKind::TextFrame));
    EXPECT_EQ(device.Message(), u"欢迎光临 Welcome");
    for (const std::string& note : notes) EXPECT_EQ(note, "");
}

TEST_F(EndToEndTest, TheLedPanelSetsTheDevicesRectangles) {
    click("CheckBox1");
    deliver();
    EXPECT_TRUE(device.ledOn);

    control<QSlider>("TrackBar_Scaler_X_Pos")->setValue(25);  // 480
    for (int i = 0; i < 4; ++i) click("Button27");            // y 544
    control<QSlider>("Cut_Scaler_Height")->setValue(100);     // 1200
    click("Button29");
    click("Button30");
    EXPECT_EQ(deliver(), (std::vector<CommandKind>{CommandKind::Geometry, CommandKind::Geometry}));
    EXPECT_EQ(device.scaler.values, (std::array<uint16_t, 4>{480, 544, 960, 540}));
    EXPECT_EQ(device.cut.values, (std::array<uint16_t, 4>{960, 600, 960, 1200}));

    click("CheckBox1");
    deliver();
    EXPECT_FALSE(device.ledOn);
}

}  // namespace
