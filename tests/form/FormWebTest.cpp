// The web page through the form: the window serves it as the gateway does,
// a page's route goes out on the window's port as its buttons' routes do,
// and the window's own Switch reaches a live page.

#include "FormFixture.h"

#include "support/ControlClient.h"
#include "support/Pty.h"
#include "support/WebClient.h"

#include <nlohmann/json.hpp>

namespace {

using C = Control;

class WebFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
        port = FreeLoopbackPort();
        folder.writeFile("lcdwall.ini", "[Web]\r\nListen=127.0.0.1:" + std::to_string(port) + "\r\n");
    }

    Pty pty;
    uint16_t port = 0;
};

TEST_F(WebFormTest, APagesRouteGoesOutOnTheWindowsPortAndTheWindowsSwitchReachesThePage) {
    startForm();
    ASSERT_NE(form->Core().ListenerOf("Web"), nullptr);
    click(C::com_connect);
    ASSERT_TRUE(form->Core().Port().IsOpened());
    WebClient page(port, [this] { view.RunPosted(); });
    WebEvents events(port, "http://" + page.host());
    ASSERT_TRUE(events.ok());
    const nlohmann::json first = nlohmann::json::parse(events.next(), nullptr, false);
    EXPECT_EQ(first["state"]["line"]["open"], true);

    const WebReply routed = page.change("POST", "/api/v1/route", R"({"input":3,"output":12})");
    EXPECT_EQ(routed.status, 200) << routed.body;
    const std::vector<uint8_t> bytes = pty.read(5, 1000);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "3V12.");

    // The window's Switch: the lists' seventh input to their third output.
    choose(C::ComboBox2, 6);
    choose(C::ComboBox3, 2);
    click(C::Button6);
    bool shown = false;
    for (int k = 0; k < 10 && !shown; ++k) {
        view.RunPosted();
        const nlohmann::json message = nlohmann::json::parse(events.next(), nullptr, false);
        if (message.is_discarded()) continue;
        shown = message.value("/state/outputs/2/input"_json_pointer, nlohmann::json()) == 7;
    }
    EXPECT_TRUE(shown);
}

}  // namespace
