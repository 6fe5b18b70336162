// The Videohub router through the form: routing blocks go out as the
// buttons' routes, every change reaches every client whoever made it, names
// are kept in labels.ini and shown in the lists, and a NAKed block sends
// nothing.

#include "FormFixture.h"

#include "network/TcpListener.h"
#include "support/ControlClient.h"
#include "support/Pty.h"
#include "support/VideohubClient.h"

#include <fstream>

namespace {

using C = Control;
using Block = std::vector<std::string>;

// Binary mode keeps CR LF as it is on Windows too, which the byte for byte comparison of
// labels.ini needs. A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class VideohubFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        folder.symlink(pty.slavePath(), "ports/com1");
        port = FreeLoopbackPort();
        controlPort = FreeLoopbackPort();
        folder.writeFile("lcdwall.ini", "[Videohub]\r\nListen=127.0.0.1:" + std::to_string(port) +
                                            "\r\n[Control]\r\nListen=" + std::to_string(controlPort) +
                                            "\r\n");
    }
    void connectPort() {
        click(C::com_connect);
        ASSERT_TRUE(form->Core().Port().IsOpened());
    }
    std::unique_ptr<VideohubClient> client() {
        auto c = std::make_unique<VideohubClient>(port, [this] { view.RunPosted(); });
        EXPECT_TRUE(c->connected());
        EXPECT_TRUE(c->readDump());
        return c;
    }
    std::string sent(size_t count) {
        const std::vector<uint8_t> bytes = pty.read(count, 1000);
        return std::string(bytes.begin(), bytes.end());
    }

    Pty pty;
    uint16_t port = 0;
    uint16_t controlPort = 0;
};

TEST_F(VideohubFormTest, TheDumpSaysTheRecordAndTheNames) {
    folder.writeFile("labels.ini", "[Inputs]\r\n3=Camera 3\r\n[Outputs]\r\n12=大厅左\r\n");
    folder.writeFile("routing.txt",
                     "outputs=? ? ? ? ? ? ? ? ? ? ? 3 ? ? ? ? ? ? ? ? ? ? ? ? ? ? ? ? ? ? ? 32\n");
    startForm();
    ASSERT_NE(form->Core().ListenerOf("Videohub"), nullptr);
    EXPECT_EQ(view.LogText(1), "Videohub router listening on 127.0.0.1:" + std::to_string(port));
    auto c = client();
    EXPECT_EQ(c->version, "2.8");
    EXPECT_EQ(c->device["Device present"], "true");
    EXPECT_EQ(c->device["Video inputs"], "32");
    EXPECT_EQ(c->device["Video outputs"], "32");
    EXPECT_EQ(c->device["Video monitoring outputs"], "0");
    EXPECT_EQ(c->device["Serial ports"], "0");
    EXPECT_EQ(c->device["Unique ID"].size(), 12u);
    EXPECT_EQ(c->inputLabels.size(), 32u);
    EXPECT_EQ(c->inputLabels[2], "Camera 3");
    EXPECT_EQ(c->inputLabels[3], "Input 4");
    EXPECT_EQ(c->outputLabels[11], "大厅左");
    EXPECT_EQ(c->locks.size(), 32u);
    EXPECT_EQ(c->locks[0], 'U');
    EXPECT_EQ(c->routing.size(), 32u);
    EXPECT_EQ(c->routing[11], 2);
    EXPECT_EQ(c->routing[31], 31);
    EXPECT_EQ(c->routing[0], 0);  // never commanded
    EXPECT_EQ(c->headers.back(), "END PRELUDE:");
    // The same ID at the next start.
    const std::string id = c->device["Unique ID"];
    c.reset();
    form.reset();
    startForm();
    EXPECT_EQ(client()->device["Unique ID"], id);
}

TEST_F(VideohubFormTest, ARoutingBlockGoesOutAndEveryChangeReachesEveryClient) {
    startForm();
    connectPort();
    auto a = client();
    auto b = client();
    const size_t before = view.log.size();
    EXPECT_EQ(a->request({"VIDEO OUTPUT ROUTING:", "11 2", "0 4"}), "ACK");
    // Each line is output then input, from 0, while the command is input, V, output, from 1: "11
    // 2" becomes 3V12. and "0 4" becomes 5V1. in the order of the block. That is 9 bytes; the
    // tenth asked for would reveal anything sent beyond them.
    EXPECT_EQ(sent(10), "3V12.5V1.");
    EXPECT_EQ(a->next(), (Block{"VIDEO OUTPUT ROUTING:", "11 2", "0 4"}));
    EXPECT_EQ(b->next(), (Block{"VIDEO OUTPUT ROUTING:", "11 2", "0 4"}));
    // Two lines a route: the request with the client's address, then the bytes sent, in
    // hexadecimal. 33 56 31 32 2E is 3V12.
    ASSERT_EQ(view.log.size(), before + 4);
    EXPECT_EQ(view.LogText(before).rfind("Client 127.0.0.1:", 0), 0u);
    // The client's port changes from run to run, so only the start of the line and its last 12
    // characters are compared.
    EXPECT_EQ(view.LogText(before).substr(view.LogText(before).size() - 12), ": ROUTE 3 12");
    EXPECT_EQ(view.LogText(before + 1), "CMD: 33 56 31 32 2E ");
    EXPECT_EQ(view.LogText(before + 3), "CMD: 35 56 31 2E ");

    // The window's own route, and a control client's, reach both.
    choose(C::ComboBox2, 6);
    choose(C::ComboBox3, 2);
    click(C::Button6);
    // List entries count from 0 like the protocol, so entries 6 and 2 come out unchanged as input
    // 6 on output 2.
    EXPECT_EQ(a->next(), (Block{"VIDEO OUTPUT ROUTING:", "2 6"}));
    EXPECT_EQ(b->next(), (Block{"VIDEO OUTPUT ROUTING:", "2 6"}));
    ControlClient control(controlPort, [this] { view.RunPosted(); });
    control.send("ROUTE 9 ALL\n");
    EXPECT_EQ(control.line(), "OK ROUTE 9 ALL");
    const Block all = b->next();
    // The heading and one line for each of the 32 outputs. Input 9 of the control command is 8
    // here.
    EXPECT_EQ(all.size(), 33u);
    EXPECT_EQ(b->routing[31], 8);
    // A route to where it already is changes nothing: no block.
    EXPECT_EQ(a->next(), all);
    // Output 5 already shows input 8 after the route to every output; the request is still
    // acknowledged.
    EXPECT_EQ(a->request({"VIDEO OUTPUT ROUTING:", "5 8"}), "ACK");
    EXPECT_EQ(a->request({"PING:"}), "ACK");
    EXPECT_EQ(b->request({"PING:"}), "ACK");
    pty.drain();
}

TEST_F(VideohubFormTest, ANakedBlockSendsNothing) {
    startForm();
    auto c = client();
    // The port is closed: nothing goes out, NAK.
    EXPECT_EQ(c->request({"VIDEO OUTPUT ROUTING:", "11 2"}), "NAK");
    connectPort();
    const size_t before = view.log.size();
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"output 32", "VIDEO OUTPUT ROUTING:\n32 0\n\n"},
        {"input 32", "VIDEO OUTPUT ROUTING:\n0 32\n\n"},
        {"a bad number after a good line", "VIDEO OUTPUT ROUTING:\n1 1\n2 -1\n\n"},
        {"letters", "VIDEO OUTPUT ROUTING:\none two\n\n"},
        {"binary", std::string("VIDEO OUTPUT ROUTING:\n\x00\x05 \x06\n\n", 28)},
        {"an unknown block", "TAKE MODE:\n0 true\n\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        c->sendRaw(b.bytes);
        EXPECT_EQ(c->next(), (Block{"NAK"}));
    }
    EXPECT_EQ(sent(1), "");
    // Each refusal is a line naming the block and why, never its bytes.
    view.RunPosted();
    ASSERT_EQ(view.log.size(), before + std::size(bad));
    for (size_t n = before; n < view.log.size(); ++n) {
        const std::string line = view.LogText(n);
        SCOPED_TRACE(line);
        EXPECT_NE(line.find(" refused, "), std::string::npos);
        EXPECT_EQ(line.find_first_of(std::string("\x00\x05\x06", 3)), std::string::npos);
    }
    EXPECT_NE(
        view.LogText(before).find(": VIDEO OUTPUT ROUTING refused, a line is not understood or out of range"),
        std::string::npos);
    EXPECT_NE(view.LogText(view.log.size() - 1).find(": an unknown block refused, the panel has none"),
              std::string::npos);
    // Still served afterwards.
    EXPECT_EQ(c->request({"VIDEO OUTPUT ROUTING:", "0 0"}), "ACK");
    EXPECT_EQ(sent(4), "1V1.");
}

TEST_F(VideohubFormTest, NamesRoundTripInEveryScriptAndShowInTheLists) {
    startForm();
    auto a = client();
    auto b = client();
    EXPECT_EQ(a->request({"INPUT LABELS:", "2 Camera 3", "3 摄像机 4"}), "ACK");
    EXPECT_EQ(a->next(), (Block{"INPUT LABELS:", "2 Camera 3", "3 摄像机 4"}));
    EXPECT_EQ(b->next(), (Block{"INPUT LABELS:", "2 Camera 3", "3 摄像机 4"}));
    EXPECT_EQ(a->request({"OUTPUT LABELS:", "11 Wall left"}), "ACK");
    EXPECT_EQ(b->next(), (Block{"OUTPUT LABELS:", "11 Wall left"}));
    // Kept in labels.ini, shown in the lists, said by NAMES.
    EXPECT_EQ(ReadFile(folder.file("labels.ini")),
              "; LCD Wall Control: names of the inputs and outputs (1-32), UTF-8\r\n"
              "[Inputs]\r\n3=Camera 3\r\n4=摄像机 4\r\n[Outputs]\r\n12=Wall left\r\n");
    EXPECT_EQ(view.ListOf(C::ComboBox2).items[2], "3 Camera 3");
    EXPECT_EQ(view.ListOf(C::ComboBox2).items[3], "4 摄像机 4");
    // An entry without a name shows its number alone.
    EXPECT_EQ(view.ListOf(C::ComboBox2).items[4], "5");
    EXPECT_EQ(view.ListOf(C::ComboBox3).items[11], "12 Wall left");
    ControlClient control(controlPort, [this] { view.RunPosted(); });
    control.send("NAMES\n");
    EXPECT_EQ(control.line(), "NAME IN 3 Camera 3");
    EXPECT_EQ(control.line(), "NAME IN 4 摄像机 4");
    EXPECT_EQ(control.line(), "NAME OUT 12 Wall left");
    EXPECT_EQ(control.line(), "OK NAMES");
    // The commands stay byte for byte: the selected entry is still input 3.
    connectPort();
    choose(C::ComboBox2, 2);
    choose(C::ComboBox3, 11);
    click(C::Button6);
    // The names now stand in the list texts, yet the command comes from the positions: entry 2 and
    // entry 11 give 3V12.
    EXPECT_EQ(sent(5), "3V12.");
    // A name set back to the default is no name; a hostile one is refused.
    EXPECT_EQ(a->request({"INPUT LABELS:", "2 Input 3"}), "ACK");
    EXPECT_EQ(a->next(), (Block{"INPUT LABELS:", "2 Input 3"}));
    // Index 2 has the default name Input 3, so being given exactly that removes the name and the
    // list falls back to the number.
    EXPECT_EQ(view.ListOf(C::ComboBox2).items[2], "3");
    EXPECT_EQ(a->request({"INPUT LABELS:", std::string("5 \x1b[31mred")}), "NAK");
    // After a restart the names are back, in the lists too.
    a.reset();
    b.reset();
    form.reset();
    // The fake window outlives the form. Without this the old entries would still be there and
    // would hide a restart that does not fill the list.
    view.lists[ControlIndex(C::ComboBox2)].items.clear();
    startForm();
    EXPECT_EQ(view.ListOf(C::ComboBox2).items[3], "4 摄像机 4");
    EXPECT_EQ(client()->inputLabels[3], "摄像机 4");
}

TEST_F(VideohubFormTest, ABadNamesFileIsSaidAndWhatIsRightIsKept) {
    folder.writeFile("labels.ini", "[Inputs]\r\n1=Camera\r\n2=\x1b[2Jbad\r\n40=beyond\r\n");
    startForm();
    EXPECT_EQ(form->Core().Labels().inputs[0], "Camera");
    int said = 0;
    for (size_t k = 0; k < view.log.size(); ++k) {
        if (view.LogText(k).rfind("Names file ", 0) == 0) {
            ++said;
            EXPECT_EQ(view.LogText(k).find('\x1b'), std::string::npos);
        }
    }
    EXPECT_EQ(said, 2);
    EXPECT_EQ(view.ListOf(C::ComboBox2).items[0], "1 Camera");
}

}  // namespace
