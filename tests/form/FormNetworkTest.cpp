// The form with network ports: ports.ini read into the port list, commands
// through a real serial device server (Debian's ser2net, started here on
// 127.0.0.1 with a configuration of its own) to the emulator's side of a
// pseudo-terminal, and a link lost while the panel holds it.

#include "FormFixture.h"

#include "platform/PosixFiles.h"
#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"
#include "protocol/TextUpload.h"
#include "support/LoopbackServer.h"
#include "support/Pty.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

using C = Control;
using B = std::vector<uint8_t>;

// A port on 127.0.0.1 that nothing listens on now.
uint16_t FreePort() {
    LoopbackServer probe;
    return probe.port();
}

bool Listening(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    std::string line;
    while (std::getline(table, line)) {
        if (line.find(std::string("0100007F") + hex) != std::string::npos &&
            line.find(" 0A ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class NetworkFormTest : public FormTest {
protected:
    void writePortsIni(const std::string& lines) {
        std::ofstream(folder.file("ports.ini"), std::ios::binary) << "[Network]\r\n" << lines;
    }
    // Chooses COM `number` in the port list and presses the connect button.
    void connect(int number) {
        const auto& items = view.ListOf(C::ComboBox_COM).items;
        const auto it = std::find(items.begin(), items.end(), "COM" + std::to_string(number));
        ASSERT_NE(it, items.end());
        choose(C::ComboBox_COM, static_cast<int>(it - items.begin()));
        click(C::com_connect);
    }
};

TEST_F(NetworkFormTest, PortsIniAddsItsPortsAndTheTooltipSaysWhatItLeftOut) {
    writePortsIni("COM20=tcp://192.168.1.50:4001\r\nCOM300=tcp://rack:1\r\nCOM21=ssh://rack:22\r\n");
    startForm();
    EXPECT_EQ(view.ListOf(C::ComboBox_COM).items, (std::vector<std::string>{"COM20"}));
    EXPECT_EQ(view.toolTips[ControlIndex(C::ComboBox_COM)],
              "COM20 = tcp://192.168.1.50:4001\n"
              "ports.ini, COM300=tcp://rack:1: left out, COM number outside 1–256\n"
              "ports.ini, COM21=ssh://rack:22: left out, unknown scheme (tcp:// or rfc2217://)");
    // Read again at each refresh; the program never writes it.
    writePortsIni("COM22=rfc2217://[::1]:2217\r\n");
    click(C::Button_reflash);
    EXPECT_EQ(view.ListOf(C::ComboBox_COM).items, (std::vector<std::string>{"COM22"}));
    EXPECT_EQ(view.toolTips[ControlIndex(C::ComboBox_COM)], "COM22 = rfc2217://[::1]:2217");
}

TEST_F(NetworkFormTest, ALostLinkIsALostDeviceAndOpenConnectsAgainAtOnce) {
    LoopbackServer server;
    writePortsIni("COM22=" + server.url() + "\r\n");
    startForm();
    connect(22);
    ASSERT_TRUE(form->Core().Port().IsOpened());
    ASSERT_TRUE(server.accept());
    server.closeClient(true);
    choose(C::ComboBox2, 2);
    choose(C::ComboBox3, 11);
    click(C::Button6);
    EXPECT_EQ(view.LogText(view.log.size() - 2), "端口没连上！");
    EXPECT_FALSE(form->Core().Port().IsOpened());
    EXPECT_EQ(view.Caption(C::com_connect), "Open");
    const auto start = std::chrono::steady_clock::now();
    click(C::com_connect);
    EXPECT_TRUE(form->Core().Port().IsOpened());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(server.accept());
    click(C::Button6);
    EXPECT_EQ(server.drain(), RouteCommand(3, 12));
}

// Waits, running what the window's thread would run, until the port is no
// longer open; how long that took.
std::chrono::milliseconds UntilClosed(FakePanel& view, const TForm1& form, int limitMs = 3000) {
    const auto start = std::chrono::steady_clock::now();
    view.RunPostedUntil([&form] { return !form.Core().Port().IsOpened(); }, limitMs);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST_F(NetworkFormTest, ALinkTheServerEndsWhileIdleShowsAtOnceWithItsReason) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        LoopbackServer server;
        writePortsIni("COM22=" + server.url() + "\r\n");
        startForm();
        connect(22);
        ASSERT_TRUE(form->Core().Port().IsOpened());
        ASSERT_TRUE(server.accept());
        EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));  // the wait cursor while it opened
        const size_t logLines = view.log.size();
        server.closeClient(reset);
        EXPECT_LE(UntilClosed(view, *form).count(), 1000);
        EXPECT_FALSE(form->Core().Port().IsOpened());
        EXPECT_EQ(view.Caption(C::com_connect), "Open");
        EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)],
                  "COM22 = " + server.url() + ": the connection was lost");
        EXPECT_EQ(view.log.size(), logLines);  // the log says so at the next command, as specified
        click(C::Button6);
        EXPECT_EQ(view.LogText(logLines), "端口没连上！");
        view.busyChanges.clear();
        form.reset();
    }
}

TEST_F(NetworkFormTest, ReasonsSayWhatHappenedInBothLanguages) {
    LoopbackServer server;
    writePortsIni("COM22=" + server.url() + "\r\n");
    folder.writeFile("ZKP_Cfg.ini", "[Normal]\r\nLanguage_Select=0\r\n");
    startForm();
    connect(22);
    ASSERT_TRUE(server.accept());
    server.closeClient(false);
    UntilClosed(view, *form);
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)], "COM22 = " + server.url() + "：连接已断开");
    click(C::language_select);
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)],
              "COM22 = " + server.url() + ": the connection was lost");
}

// A network port that takes the number of a machine port moves that device
// from COM161 up, as a ports/ link does: nothing becomes unreachable.
TEST_F(NetworkFormTest, ANetworkPortsNumberMovesTheMachinesDeviceUp) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com1");
    writePortsIni("COM1=tcp://127.0.0.1:1\r\n");
    startForm();
    EXPECT_EQ(view.ListOf(C::ComboBox_COM).items, (std::vector<std::string>{"COM1", "COM161"}));
    const std::string tips = view.toolTips[ControlIndex(C::ComboBox_COM)];
    EXPECT_NE(tips.find("COM1 = tcp://127.0.0.1:1\n"), std::string::npos) << tips;
    EXPECT_NE(tips.find("COM161 = " + RealPath(pty.slavePath())), std::string::npos) << tips;
    connect(161);
    EXPECT_TRUE(form->Core().Port().IsOpened());
    click(C::Button6);
    EXPECT_EQ(pty.read(4), RouteCommand(1, 1));
}

TEST_F(NetworkFormTest, AServerThatCannotBeReachedShowsTheSerialPortsBoxAndSaysWhy) {
    LoopbackServer server;
    server.stopListening();
    writePortsIni("COM22=" + server.url() + "\r\n");
    startForm();
    connect(22);
    EXPECT_FALSE(form->Core().Port().IsOpened());
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "COM open error,please check it!");
    EXPECT_EQ(view.toolTips[ControlIndex(C::com_connect)],
              "COM22 = " + server.url() + ": cannot be opened, the server refused the connection");
}

// ser2net with a raw TCP accepter (COM20) and an RFC 2217 one (COM21) on the
// same pseudo-terminal; the RFC 2217 connection starts it at 19200 7E1, so
// that the panel's settings show.
class Ser2netFormTest : public NetworkFormTest {
protected:
    void SetUp() override {
        NetworkFormTest::SetUp();
        if (access("/usr/sbin/ser2net", X_OK) != 0) GTEST_SKIP() << "ser2net is not installed";
        rawPort = FreePort();
        rfcPort = FreePort();
        std::ofstream(folder.file("ser2net.yaml"))
            << "connection: &raw\n    accepter: tcp,127.0.0.1," << rawPort << "\n    connector: serialdev,"
            << pty.slavePath() << ",9600n81,local\n"
            << "connection: &rfc\n    accepter: telnet(rfc2217),tcp,127.0.0.1," << rfcPort
            << "\n    connector: serialdev," << pty.slavePath() << ",19200e71,local\n";
        const std::string config = folder.file("ser2net.yaml");
        const std::string pidFile = folder.file("ser2net.pid");
        // Under a time-out of its own, in case the test dies before TearDown.
        const char* argv[] = {
            "timeout",       "-k",   "5", "300", "/usr/sbin/ser2net", "-n", "-c", config.c_str(), "-P",
            pidFile.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, folder.file("ser2net.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        ASSERT_EQ(posix_spawnp(&ser2net, "timeout", &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 250 && !(Listening(rawPort) && Listening(rfcPort)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(Listening(rawPort) && Listening(rfcPort)) << "ser2net did not start";
        writePortsIni("COM20=tcp://127.0.0.1:" + std::to_string(rawPort) +
                      "\r\nCOM21=rfc2217://localhost:" + std::to_string(rfcPort) + "\r\n");
        startForm();
    }
    void TearDown() override {
        form.reset();  // the port closes before its server goes
        if (ser2net > 0) {
            kill(ser2net, SIGTERM);
            waitpid(ser2net, nullptr, 0);
        }
        NetworkFormTest::TearDown();
    }

    // Every kind of command, and what must reach the device for it.
    void sendEveryKindOfCommand() {
        B expected;
        auto expect = [&expected](const auto& bytes) {
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        };
        choose(C::ComboBox2, 2);
        choose(C::ComboBox3, 11);
        click(C::Button6);
        expect(RouteCommand(3, 12));
        click(C::Button11);
        expect(RouteToAllCommand(3));
        choose(C::ComboBox1, 3);
        click(C::Button8);
        expect(SceneSaveCommand(3));
        click(C::Button7);
        expect(SceneRecallCommand(3));
        click(C::Button2);  // FF 08 3B 01 00 78 79 FF
        expect(ControlFrame(kOpTextOpen, 0x01));
        view.text = u"欢迎 LCD wall ÿ";  // ÿ is FF 00 in UTF-16LE
        click(C::Button12);
        for (const TextFrameBytes& frame : TextFrames(view.text)) expect(frame);
        click(C::CheckBox1);
        expect(ControlFrame(kOpLedOn, 0x00));
        click(C::Button29);
        expect(GeometryFrame(kOpScaler, 960, 540, 960, 540));
        EXPECT_EQ(Hex(pty.read(expected.size())), Hex(expected));
        EXPECT_TRUE(pty.drain(200).empty());
    }

    Pty pty;
    uint16_t rawPort = 0;
    uint16_t rfcPort = 0;
    pid_t ser2net = -1;
};

TEST_F(Ser2netFormTest, RawTcpCarriesEveryCommandByteForByteAndServesOneClient) {
    connect(20);
    ASSERT_TRUE(form->Core().Port().IsOpened());
    sendEveryKindOfCommand();
    EXPECT_EQ(pty.lineSettings(), "9600 8N1");
    // A second client is turned away, and is told so.
    NetworkPortTable table = ParseNetworkPorts("[Network]\nCOM20=tcp://127.0.0.1:" + std::to_string(rawPort));
    TSerialPort second(MachinePortListRoots(), &table);
    EXPECT_FALSE(second.Open(20, 9600));
    EXPECT_EQ(second.LastFailure(), PortFailure::ServerBusy);
}

// ser2net ends: each link it served is found lost within a second.
TEST_F(Ser2netFormTest, EitherLinkEndedByTheServerWhileIdleShowsAtOnce) {
    for (const int port : {20, 21}) {
        SCOPED_TRACE(port);
        if (port == 21) {
            TearDown();
            SetUp();
        }
        connect(port);
        ASSERT_TRUE(form->Core().Port().IsOpened());
        kill(ser2net, SIGTERM);
        waitpid(ser2net, nullptr, 0);
        ser2net = -1;
        EXPECT_LE(UntilClosed(view, *form).count(), 1000);
        EXPECT_EQ(view.Caption(C::com_connect), "Open");
        EXPECT_NE(view.toolTips[ControlIndex(C::com_connect)].find(": the connection was lost"),
                  std::string::npos);
    }
}

TEST_F(Ser2netFormTest, Rfc2217SetsTheLineTo9600_8N1AndCarriesEveryFF) {
    connect(21);
    ASSERT_TRUE(form->Core().Port().IsOpened()) << view.toolTips[ControlIndex(C::com_connect)];
    EXPECT_EQ(pty.lineSettings(), "9600 8N1");
    sendEveryKindOfCommand();
}

}  // namespace
