// The captions in both languages, the language button and the settings file.

#include "FormFixture.h"

#include <fstream>
#include <sstream>

namespace {

using C = Control;

// The form takes its language and titles from the settings file as it is built, so a test writes
// the file before startForm() and reads it back after a press to see what was stored.
class LanguageFormTest : public FormTest {
protected:
    void writeSettings(const std::string& bytes) const { folder.writeFile("ZKP_Cfg.ini", bytes); }
    std::string settings() const {
        // Binary mode compares the stored line ends as they are.
        std::ifstream in(folder.file("ZKP_Cfg.ini"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void pressLanguage() { click(C::language_select); }
};

// One control's text in language 0 (Chinese) and language 1 (English), with the port closed. The
// language button names the language a press would switch to, so its Chinese text is the word for
// English.
struct Caption {
    C control;
    const char* chinese;
    const char* english;
};

// Every control whose caption follows the language, hidden ones included.
const Caption kCaptions[] = {
    {C::com_lable, "串口选择", "Com select"},
    {C::Button_reflash, "刷新", "Reflesh"},
    {C::Label2, "预案", "Scenes"},
    {C::Button2, "打开", "Open"},
    {C::Button3, "关闭", "Close"},
    {C::Label3, "文本大小", "Text size"},
    {C::Button4, "小", "Small"},
    {C::Button5, "中", "Middle"},
    {C::Button6, "切换", "Switch"},
    {C::Label4, "输入通道", "In"},
    {C::Button7, "调用", "Load"},
    {C::Button8, "保存", "Save"},
    {C::Label5, "字体速度", "Speed"},
    {C::Button9, "静止", "Still"},
    {C::Button10, "中速", "Middle"},
    {C::Button11, "切换所有", "Switch All"},
    {C::Label6, "输出通道", "Out"},
    {C::Label7, "背景颜色", "BG color"},
    {C::Label8, "文本设置", "Text"},
    {C::Button12, "发送", "Send"},
    {C::CheckBox1, "启用LED功能", "LED Function Enabled"},
    {C::Label9, "LED 图像缩放", "Picture scaler"},
    {C::Label14, "LED 图像裁剪", "Picture cut"},
    {C::Label10, "X起始位置", "X pos"},
    {C::Label17, "X起始位置", "X pos"},
    {C::Label11, "Y起始位置", "Y Pos"},
    {C::Label16, "Y起始位置", "Y Pos"},
    {C::Label12, "宽度", "Width"},
    {C::Label18, "宽度", "Width"},
    {C::Label13, "高度", "Height"},
    {C::Label15, "高度", "Height"},
    {C::Button29, "确定", "OK"},
    {C::Button30, "确定", "OK"},
    {C::com_connect, "连接", "Open"},
    {C::language_select, "英文", "Chinese"},
};

TEST_F(LanguageFormTest, EachPressSwitchesEveryCaptionAndStoresTheChoice) {
    writeSettings("[Normal]\r\nLanguage_Select=0\r\nTitle=大屏\r\nTitle_English=Big wall\r\n");
    startForm();
    EXPECT_EQ(view.language, 0);  // set for the face's own texts
    EXPECT_EQ(view.title, "大屏");
    for (const Caption& c : kCaptions)
        EXPECT_EQ(view.Caption(c.control), c.chinese) << ControlName(c.control);

    pressLanguage();
    EXPECT_EQ(form->Language(), 1);
    EXPECT_EQ(view.language, 1);
    EXPECT_EQ(view.title, "Big wall");
    for (const Caption& c : kCaptions)
        EXPECT_EQ(view.Caption(c.control), c.english) << ControlName(c.control);
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=1\r\nTitle=大屏\r\nTitle_English=Big wall\r\n");

    pressLanguage();
    EXPECT_EQ(view.title, "大屏");
    EXPECT_EQ(view.Caption(C::language_select), "英文");
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=0\r\nTitle=大屏\r\nTitle_English=Big wall\r\n");
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(LanguageFormTest, CaptionsLeaveTheUntranslatedControlsAlone) {
    startForm();
    for (C control : {C::Label1, C::Label19, C::BitBtn1, C::BitBtn13, C::Button13, C::Button28,
                      C::Scaler_X_Pos, C::GroupBox1, C::GroupBox2}) {
        EXPECT_EQ(view.Caption(control), "") << ControlName(control);
    }
}

// Without a file the form starts in English, so the first press goes to Chinese and stores 0. The
// file gets no title keys; the window title comes from the built-in text.
TEST_F(LanguageFormTest, TheFirstPressCreatesTheFile) {
    startForm();
    EXPECT_EQ(view.Caption(C::language_select), "Chinese");
    pressLanguage();
    EXPECT_EQ(view.Caption(C::Button6), "切换");
    EXPECT_EQ(view.title, "矩阵控制软件");
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=0\r\n");
}

TEST_F(LanguageFormTest, AnEmptyChineseTitleLeavesTheEnglishOne) {
    writeSettings("[Normal]\nLanguage_Select=0\nTitle=\n");
    startForm();
    // A title key that is present but empty is taken as it stands, unlike a missing one, which
    // gives the built-in title. Title_English is missing here, so the press brings the built-in
    // English title. Bare \n line ends are read as well.
    EXPECT_EQ(view.title, "");
    pressLanguage();
    EXPECT_EQ(view.title, "LCD Wall Control");
}

// The index is kept as read, 5, while the captions treat it as English. A press turns 1 into 0 but
// 0 or 5 into 1, so from 5 the first press stays in English and only brings the stored index back
// into range.
TEST_F(LanguageFormTest, AnIndexOtherThanZeroOrOneShowsEnglishAndOnePressMakesItOne) {
    writeSettings("[Normal]\r\nLanguage_Select=5\r\n");
    startForm();
    EXPECT_EQ(form->Language(), 5);
    EXPECT_EQ(view.title, "LCD Wall Control");
    EXPECT_EQ(view.Caption(C::language_select), "Chinese");
    EXPECT_EQ(view.Caption(C::com_connect), "Open");
    EXPECT_EQ(view.Caption(C::Label15), "Height");
    pressLanguage();
    EXPECT_EQ(form->Language(), 1);
    EXPECT_EQ(settings(), "[Normal]\r\nLanguage_Select=1\r\n");
}

}  // namespace
