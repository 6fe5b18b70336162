/*
 * Starts the main window, or tries to, from a prepared folder and checks what the user would see:
 * the error box for a missing or broken logo, the captions, the port list and the time-stamped
 * log. The fixture supplies the folder, its paths and access to controls by name, so a test
 * changes files first and starts the window afterwards. Error texts and logo decoding are also
 * checked directly, without a window.
 */
#include "WindowFixture.h"

#include "EntryRoutine.h"
#include "ErrorBox.h"
#include "Globals.h"
#include "Logo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

namespace {

using StartupTest = WindowTest;

TEST_F(StartupTest, AMissingLogoStopsStartUpWithTheErrorBox) {
    std::filesystem::remove(folder.file("UserLogo/default.jpg"));
    // In place before EntryRoutine runs, so that the box raised during start-up is recorded.
    MessageBoxWatcher watcher;
    // The return value is 0 even though start-up failed; the error is seen only in the box.
    EXPECT_EQ(EntryRoutine(paths()), 0);
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text, "Cannot open file UserLogo/default.jpg.");
    EXPECT_EQ(watcher.boxes[0].title, ErrorBoxTitle(QApplication::applicationFilePath()));
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<TForm1*>(w) != nullptr; }));
}

TEST_F(StartupTest, ALogoThatIsNoJpegStopsStartUp) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // The codes come from libjpeg's own header, so the expected message follows the library's
    // numbering. An empty file has a code of its own, apart from a file that lacks the JPEG start
    // marker.
    const Case cases[] = {
        {"a text file", "not a picture", JERR_NO_SOI},
        {"an empty file", "", JERR_INPUT_EMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeFile("UserLogo/default.jpg", c.bytes);
        try {
            TForm1 form(paths());
            // Reached only if the constructor did not throw, which is itself the failure.
            ADD_FAILURE() << "the window was built";
        } catch (const PanelError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("JPEG error #%1").arg(c.code));
        }
    }
}

TEST_F(StartupTest, ErrorBoxTitleAndText) {
    // Folder and extension are dropped, the first letter is made upper case and the rest lower:
    // LCDWALL.EXE becomes Lcdwall.
    EXPECT_EQ(ErrorBoxTitle("/opt/lcdwall/lcdwall"), "Lcdwall");
    EXPECT_EQ(ErrorBoxTitle("C:/Program Files/LCDWALL.EXE"), "Lcdwall");
    // A full stop is added only where the text has none at its end, and an empty text stays empty.
    EXPECT_EQ(ErrorBoxText("Cannot open file x"), "Cannot open file x.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

TEST_F(StartupTest, FindsItsFilesBesideTheProgramWhereverItStarts) {
    // Moves away first, so that finding the logo depends on start-up changing the working
    // directory itself.
    QDir::setCurrent(QDir::tempPath());
    startWindow();
    // The temporary folder may be reached through a link, so its canonical path is compared.
    EXPECT_EQ(QDir::currentPath(), QDir(QString::fromStdString(folder.path())).canonicalPath());
    EXPECT_FALSE(control<QLabel>("Image1")->pixmap().isNull());
}

TEST_F(StartupTest, WithoutSettingsTheWindowIsEnglish) {
    TForm1& form = startWindow();
    EXPECT_EQ(form.windowTitle(), "LCD Wall Control");
    // The button names the language it would switch to, not the current one.
    EXPECT_EQ(control<QPushButton>("language_select")->text(), "Chinese");
    EXPECT_EQ(control<QPushButton>("com_connect")->text(), "Open");
    EXPECT_EQ(control<QLabel>("com_lable")->text(), "Com select");
    EXPECT_EQ(control<QPushButton>("Button11")->text(), "Switch All");
    EXPECT_EQ(CaptionTable[68], "矩阵控制软件");
}

TEST_F(StartupTest, WithoutPortsTheListIsEmpty) {
    startWindow();
    auto* ports = control<QComboBox>("ComboBox_COM");
    EXPECT_EQ(ports->count(), 0);
    EXPECT_EQ(ports->currentText(), "");
    EXPECT_EQ(DiscoveredPortCount, 0);
    EXPECT_FALSE(SerialPort.IsOpened());
}

TEST_F(StartupTest, LogLinesCarryTheirTimeStamp) {
    TForm1& form = startWindow();
    form.AppendLogLine("abc");
    form.AppendLogLine("");
    form.AppendLogLine("端口没连上！");
    const QStringList lines = control<QPlainTextEdit>("Memo1")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The stamp ends in a space, so a line logged with empty text is the stamp alone.
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $");
    // chopped(3) takes off "abc" and leaves just the stamp for the anchored pattern.
    EXPECT_TRUE(stamp.match(lines[0].chopped(3)).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" abc"));
    EXPECT_TRUE(stamp.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" 端口没连上！"));
}

TEST(Logo, ALargePhotoIsDecodedNearTheDisplayedSize) {
    TempDir dir;
    QImage photo(2000, 1500, QImage::Format_RGB888);
    photo.fill(QColor(200, 30, 30));
    ASSERT_TRUE(photo.save(QString::fromStdString(dir.file("photo.jpg")), "JPG"));
    const LogoResult logo = LoadLogo(QString::fromStdString(dir.file("photo.jpg")), QSize(153, 105));
    ASSERT_FALSE(logo.image.isNull()) << logo.error.toStdString();
    // This is one eighth of the photo: 2000 / 8 = 250, and 1500 / 8 = 187.5, rounded up to 188. It
    // still covers the 153 by 105 asked for.
    EXPECT_EQ(logo.image.size(), QSize(250, 188));
    const QColor centre = logo.image.pixelColor(125, 94);
    // JPEG is lossy, so the colour may be off by a few steps.
    EXPECT_NEAR(centre.red(), 200, 6);
    EXPECT_NEAR(centre.green(), 30, 6);

    // A small one is decoded whole.
    const LogoResult shipped = LoadLogo(LCDWALL_DEFAULT_LOGO, QSize(153, 105));
    ASSERT_FALSE(shipped.image.isNull());
    EXPECT_GE(shipped.image.width(), 153);
}

}  // namespace
