/*
 * Presses the window's language button and checks both results of a press: the captions on the
 * controls and the bytes of ZKP_Cfg.ini. Index 0 is Chinese and 1 English. A test writes the
 * settings before startWindow(), because the window takes its first language from them, and
 * afterwards reads the file back to compare it whole. LanguageIndex and SerialPort are globals
 * that the tests read directly, beside what the window shows.
 */
#include "WindowFixture.h"

#include "Globals.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

class LanguageTest : public WindowTest {
protected:
    void writeSettings(const std::string& bytes) const { folder.writeFile("ZKP_Cfg.ini", bytes); }
    std::string settings() const {
        // Binary mode keeps CR LF as it is, so line endings are compared too. A file that does not
        // exist reads as an empty string.
        std::ifstream in(folder.file("ZKP_Cfg.ini"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void pressLanguage() { QTest::mouseClick(control<QPushButton>("language_select"), Qt::LeftButton); }
    // QAbstractButton covers push buttons and the check box alike. An unknown name gives a null
    // widget, which passes both casts as null and ends in the failure below. ADD_FAILURE is used
    // since an ASSERT cannot leave a function that returns a value.
    QString text(const char* name) {
        QWidget* w = m_form->findChild<QWidget*>(name);
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        ADD_FAILURE() << "no caption on " << name;
        return {};
    }
};

// One control with its caption in each language, in UTF-8. The language button names the language
// a press leads to, so it says 英文 while the window is Chinese and Chinese while it is English.
struct Caption {
    const char* control;
    const char* chinese;
    const char* english;
};

// Every control whose caption follows the language, hidden ones included.
const Caption kCaptions[] = {
    {"com_lable", "串口选择", "Com select"}, {"Button_reflash", "刷新", "Reflesh"},
    {"Label2", "预案", "Scenes"},           {"Button2", "打开", "Open"},
    {"Button3", "关闭", "Close"},           {"Label3", "文本大小", "Text size"},
    {"Button4", "小", "Small"},             {"Button5", "中", "Middle"},
    {"Button6", "切换", "Switch"},          {"Label4", "输入通道", "In"},
    {"Button7", "调用", "Load"},            {"Button8", "保存", "Save"},
    {"Label5", "字体速度", "Speed"},        {"Button9", "静止", "Still"},
    {"Button10", "中速", "Middle"},         {"Button11", "切换所有", "Switch All"},
    {"Label6", "输出通道", "Out"},          {"Label7", "背景颜色", "BG color"},
    {"Label8", "文本设置", "Text"},         {"Button12", "发送", "Send"},
    {"CheckBox1", "启用LED功能", "LED Function Enabled"},
    {"Label9", "LED 图像缩放", "Picture scaler"}, {"Label14", "LED 图像裁剪", "Picture cut"},
    {"Label10", "X起始位置", "X pos"},      {"Label17", "X起始位置", "X pos"},
    {"Label11", "Y起始位置", "Y Pos"},      {"Label16", "Y起始位置", "Y Pos"},
    {"Label12", "宽度", "Width"},           {"Label18", "宽度", "Width"},
    {"Label13", "高度", "Height"},          {"Label15", "高度", "Height"},
    {"Button29", "确定", "OK"},             {"Button30", "确定", "OK"},
    {"com_connect", "连接", "Open"},        {"language_select", "英文", "Chinese"},
    // The same in both languages.
    {"Label1", "User Logo:", "User Logo:"}, {"Label19", "CMD:", "CMD:"},
    {"BitBtn1", "BitBtn1", "BitBtn1"},      {"BitBtn13", "BitBtn7", "BitBtn7"},
    {"Button13", "-", "-"},                 {"Button28", "+", "+"},
    {"Scaler_X_Pos", "960", "960"},
};

TEST_F(LanguageTest, EachPressSwitchesEveryCaptionAndStoresTheChoice) {
    writeSettings("[Normal]\r\nLanguage_Select=0\r\nTitle=大屏\r\nTitle_English=Big wall\r\n");
    TForm1& form = startWindow();
    EXPECT_EQ(form.windowTitle(), "大屏");
    for (const Caption& c : kCaptions) EXPECT_EQ(text(c.control), QString::fromUtf8(c.chinese)) << c.control;

    pressLanguage();
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(form.windowTitle(), "Big wall");
    for (const Caption& c : kCaptions) EXPECT_EQ(text(c.control), QString::fromUtf8(c.english)) << c.control;
    // Only the digit has changed: both titles, their order and the line endings are as written.
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=1\r\nTitle=大屏\r\nTitle_English=Big wall\r\n");

    pressLanguage();
    EXPECT_EQ(form.windowTitle(), "大屏");
    EXPECT_EQ(text("language_select"), "英文");
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=0\r\nTitle=大屏\r\nTitle_English=Big wall\r\n");
}

TEST_F(LanguageTest, TheFirstPressCreatesTheFile) {
    startWindow();
    // Without a settings file the window starts in English, so the first press leads to Chinese
    // and stores 0.
    EXPECT_EQ(text("language_select"), "Chinese");
    pressLanguage();
    EXPECT_EQ(text("Button6"), "切换");
    EXPECT_EQ(m_form->windowTitle(), "矩阵控制软件");
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=0\r\n");
}

TEST_F(LanguageTest, AnEmptyChineseTitleLeavesTheEnglishOne) {
    writeSettings("[Normal]\nLanguage_Select=0\nTitle=\n");
    TForm1& form = startWindow();
    // Title is there but empty, and is taken as it is. Title_English is missing, so after the
    // press the built-in English title shows.
    EXPECT_EQ(form.windowTitle(), "");
    pressLanguage();
    EXPECT_EQ(form.windowTitle(), "LCD Wall Control");
}

TEST_F(LanguageTest, AnIndexOtherThanZeroOrOneShowsEnglishAndOnePressMakesItOne) {
    writeSettings("[Normal]\nLanguage_Select=5\n");
    TForm1& form = startWindow();
    EXPECT_EQ(LanguageIndex, 5);
    EXPECT_EQ(form.windowTitle(), "LCD Wall Control");
    EXPECT_EQ(text("language_select"), "Chinese");
    EXPECT_EQ(text("com_connect"), "Open");
    EXPECT_EQ(text("Label15"), "Height");
    // From 5 the press goes to 1 and not to 0, so the window stays English and only the stored
    // index changes.
    pressLanguage();
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(settings(), "[Normal]\nLanguage_Select=1\n");
}

TEST_F(LanguageTest, WhileConnectedTheConnectButtonKeepsSayingClose) {
    Pty pty;
    folder.symlink(pty.slavePath(), "ports/com1");
    startWindow();
    QTest::mouseClick(control<QPushButton>("com_connect"), Qt::LeftButton);
    ASSERT_TRUE(SerialPort.IsOpened());
    pressLanguage();
    // This caption depends on two things, the language and whether the port is open. A switch of
    // language must not put back the caption for a closed port.
    EXPECT_EQ(text("com_connect"), "断开");
    pressLanguage();
    EXPECT_EQ(text("com_connect"), "Close");
}

TEST_F(LanguageTest, AReadOnlyFileBringsUpTheErrorBoxAndKeepsItsContent) {
    writeSettings("[Normal]\nLanguage_Select=1\n");
    chmod(folder.file("ZKP_Cfg.ini").c_str(), 0444);
    startWindow();
    // Has to exist before the press, as the error box comes up while the press is being handled.
    MessageBoxWatcher watcher;
    pressLanguage();
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text, "Unable to write to ./ZKP_Cfg.ini.");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    // Index 1 is still stored although the window has gone to Chinese, so the next start would be
    // in English again.
    EXPECT_EQ(settings(), "[Normal]\nLanguage_Select=1\n");
    EXPECT_EQ(text("Button6"), "切换");  // the window stays in the new language
}

}  // namespace
