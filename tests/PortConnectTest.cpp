/*
 * Presses the connect button of the real window and checks what follows: the state of the global
 * SerialPort, the button's caption and the message boxes a watcher records. The fixture links a
 * pseudo-terminal in as COM5 before each test body, so a test adjusts the links first and then
 * calls startWindow(), which fills the port list. A link added later appears once Button_reflash
 * is pressed.
 */
#include "WindowFixture.h"

#include "Globals.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// ports/com5 beside the program points at a pseudo-terminal.
class PortConnectTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com5");
    }

    void clickConnect() { QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton); }

    Pty pty;
};

TEST_F(PortConnectTest, ListsALinkedPortAndConnectsToIt) {
    startWindow();
    auto* ports = control<QComboBox>("ComboBox_COM");
    ASSERT_EQ(ports->count(), 1);
    EXPECT_EQ(ports->itemText(0), "COM5");
    EXPECT_EQ(ports->currentIndex(), 0);

    MessageBoxWatcher watcher;
    clickConnect();
    EXPECT_TRUE(watcher.boxes.empty());
    ASSERT_TRUE(SerialPort.IsOpened());
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "Close");
    EXPECT_EQ(SerialPort.SendData("1V1.", 4), 4);
    // The bytes are the ASCII codes of "1V1.", read at the terminal's far end.
    EXPECT_EQ(pty.read(4), (std::vector<uint8_t>{0x31, 0x56, 0x31, 0x2E}));

    clickConnect();
    EXPECT_FALSE(SerialPort.IsOpened());
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "Open");
}

TEST_F(PortConnectTest, APortHeldElsewhereBringsUpTheMessageBoxInTheCurrentLanguage) {
    const int other = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    // A flock belongs to the open file description, not to the process, so this lock keeps the
    // panel out although both run in one process.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    TForm1& form = startWindow();

    MessageBoxWatcher watcher;
    clickConnect();
    // The first press ran in the start language, English; index 0 is Chinese, so the second box
    // and the button's caption must be Chinese.
    LanguageIndex = 0;
    form.ApplyCaptions();
    clickConnect();
    // Closed before the ASSERT below, which would leave the test early with the descriptor still
    // open.
    close(other);

    ASSERT_EQ(watcher.boxes.size(), 2u);
    EXPECT_EQ(watcher.boxes[0].text, "COM open error,please check it!");
    EXPECT_EQ(watcher.boxes[0].title, "Warning");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(watcher.boxes[1].text, "串口被占用或者不存在此串口,请检查串口!");
    EXPECT_EQ(watcher.boxes[1].title, "提示");
    EXPECT_FALSE(SerialPort.IsOpened());
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "连接");
}

TEST_F(PortConnectTest, WithoutPortsOrSelectionAPressDoesNothing) {
    std::filesystem::remove(folder.file("ports/com5"));
    startWindow();
    MessageBoxWatcher watcher;
    clickConnect();
    EXPECT_FALSE(SerialPort.IsOpened());

    folder.symlink(pty.slavePath(), "ports/com5");
    QTest::mouseClick(control<QPushButton>("Button_reflash"), Qt::LeftButton);
    ASSERT_EQ(control<QComboBox>("ComboBox_COM")->count(), 1);
    // In Qt, index -1 means no selection: the list now has an entry but none is chosen.
    control<QComboBox>("ComboBox_COM")->setCurrentIndex(-1);
    clickConnect();
    EXPECT_FALSE(SerialPort.IsOpened());
    EXPECT_TRUE(watcher.boxes.empty());
}

TEST_F(PortConnectTest, RefreshWhileConnectedKeepsThePortOpen) {
    folder.symlink(pty.slavePath(), "ports/com2");
    startWindow();
    auto* ports = control<QComboBox>("ComboBox_COM");
    // Ports are listed by number, so COM2 is index 0 and COM5 index 1.
    ports->setCurrentIndex(1);
    ASSERT_EQ(ports->currentText(), "COM5");
    clickConnect();
    ASSERT_TRUE(SerialPort.IsOpened());

    QTest::mouseClick(control<QPushButton>("Button_reflash"), Qt::LeftButton);
    EXPECT_TRUE(SerialPort.IsOpened());
    // The refresh selects the first entry again, so the list shows COM2 while the port opened as
    // COM5 stays open.
    EXPECT_EQ(ports->currentText(), "COM2");
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "Close");
    clickConnect();
    EXPECT_FALSE(SerialPort.IsOpened());
}

}  // namespace
