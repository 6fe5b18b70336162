// The log file of lcdwall.ini's [Log] through the form: it holds the
// window's log line for line, stamps included (the window's own commands
// and a control client's); a folder that cannot be written is one line in
// the caption language, and commands go out as ever.

#include "FormFixture.h"

#include "platform/Platform.h"
#include "support/ControlClient.h"
#include "support/Pty.h"

#include <algorithm>
#include <set>

namespace {

using C = Control;

// COM1 is a pseudo-terminal.
class LogFileFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
    }
    // Routes input 3 to output 12 with the window's button; its bytes.
    std::string route() {
        click(C::com_connect);
        EXPECT_TRUE(form->Core().Port().IsOpened());
        choose(C::ComboBox2, 2);
        choose(C::ComboBox3, 11);
        click(C::Button6);
        const std::vector<uint8_t> bytes = pty.read(5);
        return std::string(bytes.begin(), bytes.end());
    }
    size_t linesHolding(const std::string& text) const {
        return static_cast<size_t>(
            std::count_if(view.log.begin(), view.log.end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    Pty pty;
};

TEST_F(LogFileFormTest, TheFileHoldsTheWindowsLinesWithTheirStamps) {
    const uint16_t port = FreeLoopbackPort();
    folder.writeFile("lcdwall.ini", "[Control]\r\nListen=127.0.0.1:" + std::to_string(port) +
                                        "\r\n[Log]\r\nFolder=logs\r\n");
    startForm();
    EXPECT_EQ(route(), "3V12.");
    {
        ControlClient client(port, [this] { view.RunPosted(); });
        client.send("ROUTE 5 ALL\n");
        EXPECT_EQ(client.line(), "OK ROUTE 5 ALL");
    }
    EXPECT_EQ(linesHolding("CMD: 33 56 31 32 2E "), 1u);
    EXPECT_EQ(linesHolding(": ROUTE 5 ALL"), 1u);
    form.reset();  // the writer writes what waits

    // A file a day: the test may run across midnight.
    std::set<std::string> days;
    std::string window;
    for (const std::string& line : view.log) {
        days.insert(line.substr(0, 10));
        window += line + "\n";
    }
    std::string files;
    for (const std::string& day : days) {
        files += ReadSmallFile(folder.file("logs/lcdwall-" + day + ".log"), 1 << 20).value_or("<no file>");
    }
    EXPECT_EQ(files, window);
}

TEST_F(LogFileFormTest, AFolderThatCannotBeWrittenIsOneLineAndTheRouteStillGoesOut) {
    const struct {
        const char* language;
        const char* before;
        const char* after;
    } cases[] = {
        {"0", "日志文件 ", " 无法写入，日志暂时只显示在窗口中"},
        {"1", "The log file ", " cannot be written; the log is kept in the window only until it can"},
    };
    folder.writeFile("file", "a regular file");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        folder.writeFile("ZKP_Cfg.ini", std::string("[Normal]\r\nLanguage_Select=") + c.language + "\r\n");
        folder.writeFile("lcdwall.ini", "[Log]\r\nFolder=" + folder.file("file/logs") + "\r\n");
        startForm();
        ASSERT_TRUE(view.RunPostedUntil([&] { return linesHolding(c.after) > 0; }));
        const std::string& line = view.log.back();
        EXPECT_EQ(view.LogText(view.log.size() - 1).rfind(c.before + folder.file("file/logs/lcdwall-"), 0),
                  0u)
            << line;
        EXPECT_EQ(line.substr(line.size() - std::string(c.after).size() - 4, 4), ".log") << line;
        EXPECT_EQ(route(), "3V12.");
        view.RunPosted();
        EXPECT_EQ(linesHolding(c.after), 1u);
        EXPECT_EQ(view.log.back().substr(20), "CMD: 33 56 31 32 2E ");
        EXPECT_FALSE(PathExists(folder.file("file/logs")));
        form.reset();
        view.log.clear();
    }
}

}  // namespace
