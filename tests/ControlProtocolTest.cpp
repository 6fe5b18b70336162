// The control protocol's words, lcdwall.ini's [Control] settings and the
// routing record with its file: plain functions, no socket.

#include "control/ControlProtocol.h"
#include "listeners/ListenSettings.h"
#include "network/TcpListener.h"
#include "routing/RoutingRecord.h"

#include <gtest/gtest.h>

namespace {

// What a line comes to: the reply the server gives for it without the
// device (an error), or the command as understood.
std::string Outcome(const std::string& line) {
    // A line that is not blank must carry either a request or an error, since the error is
    // dereferenced whenever there is no request.
    const ControlLine parsed = ParseControlLine(line);
    if (parsed.blank) return "(blank)";
    const std::string body = parsed.request ? RequestText(*parsed.request) : ErrorReply(*parsed.error);
    // The tag is put before errors as well, so a client can match a refusal to its command. Where
    // the tag itself is malformed, as in "# PING", it is empty and the error stands alone.
    return parsed.tag.empty() ? body : parsed.tag + " " + body;
}

TEST(ControlLine, EachLineComesToItsCommandOrItsError) {
    // Command words match in either letter case, and blanks or tabs may separate them; the outcome
    // shows the one normal spelling. Digits alone that exceed the range give error 13, while a
    // sign, an exponent or a hex prefix makes the word no number and gives 11. 4294967297 is 2^32
    // + 1 and would pass as input 1 if it were cut to 32 bits. The long tag has 33 characters
    // after its '#', which is too many.
    const struct {
        const char* line;
        const char* outcome;
    } cases[] = {
        {"ROUTE 3 12", "ROUTE 3 12"},
        {"route 3 12", "ROUTE 3 12"},
        {"Route\t03  12 ", "ROUTE 3 12"},
        {"ROUTE 7 all", "ROUTE 7 ALL"},
        {"ROUTE 32 32", "ROUTE 32 32"},
        {"RECALL 1", "RECALL 1"},
        {"save 9", "SAVE 9"},
        {"STATUS", "STATUS"},
        {"ping", "PING"},
        {"WATCH on", "WATCH ON"},
        {"watch OFF", "WATCH OFF"},
        {"HELP", "HELP"},
        {"#7 ROUTE 3 12", "#7 ROUTE 3 12"},
        {"#abc-1 PING", "#abc-1 PING"},
        {"", "(blank)"},
        {"   \t ", "(blank)"},
        // Numbers out of range, never wrapped.
        {"ROUTE 0 5", "ERR 13 number out of range"},
        {"ROUTE 33 1", "ERR 13 number out of range"},
        {"ROUTE 1 33", "ERR 13 number out of range"},
        {"ROUTE 4294967297 1", "ERR 13 number out of range"},
        {"ROUTE 99999999999999999999999 1", "ERR 13 number out of range"},
        {"RECALL 0", "ERR 13 number out of range"},
        {"SAVE 10", "ERR 13 number out of range"},
        // No number at all.
        {"ROUTE -1 1", "ERR 11 wrong words"},
        {"ROUTE +1 1", "ERR 11 wrong words"},
        {"ROUTE 1e3 1", "ERR 11 wrong words"},
        {"ROUTE 0x10 1", "ERR 11 wrong words"},
        {"ROUTE 3 12 extra", "ERR 11 wrong words"},
        {"ROUTE 3", "ERR 11 wrong words"},
        {"RECALL", "ERR 11 wrong words"},
        {"WATCH maybe", "ERR 11 wrong words"},
        {"PING now", "ERR 11 wrong words"},
        {"#7", "#7 ERR 11 wrong words"},
        {"# PING", "ERR 11 wrong words"},
        {"#123456789012345678901234567890123 PING", "ERR 11 wrong words"},
        {"#7 FLY", "#7 ERR 10 unknown command"},
        {"SELECT * FROM outputs", "ERR 10 unknown command"},
        // Bytes that are no ASCII text.
        {"ROUTE 3 12\x01", "ERR 14 not ASCII text"},
        {"ROUTE \xC3\xA9 1", "ERR 14 not ASCII text"},
        {"ROUTE 3 12\x7F", "ERR 14 not ASCII text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Outcome(c.line), c.outcome);
    }
    // A NUL inside the line (which a C string above cannot carry).
    EXPECT_EQ(Outcome(std::string("ROUTE 3\0 12", 11)), "ERR 14 not ASCII text");
}

TEST(ControlLine, CommandsThatReachTheDeviceSendWhatTheButtonsSend) {
    auto bytes = [](const char* line) {
        const std::optional<MatrixCommand> command = MatrixCommandOf(*ParseControlLine(line).request);
        const Bytes b = command ? CommandBytes(*command) : Bytes();
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(bytes("ROUTE 3 12"), "3V12.");
    EXPECT_EQ(bytes("ROUTE 5 ALL"), "05TOALL");
    EXPECT_EQ(bytes("RECALL 3"), "CALL3");
    EXPECT_EQ(bytes("SAVE 9"), "SAVE9");
    EXPECT_EQ(bytes("PING"), "");
    EXPECT_EQ(PauseAfter(*MatrixCommandOf(*ParseControlLine("ROUTE 3 12").request)), 0);
    EXPECT_EQ(PauseAfter(*MatrixCommandOf(*ParseControlLine("SAVE 1").request)), 100);
    // A reply says what became of the command.
    const ControlRequest route = *ParseControlLine("route 3 12").request;
    EXPECT_EQ(OutcomeReply(route, CommandOutcome::Sent), "OK ROUTE 3 12");
    EXPECT_EQ(OutcomeReply(route, CommandOutcome::NotConnected), "ERR 20 not connected");
    EXPECT_EQ(OutcomeReply(route, CommandOutcome::NotSent), "ERR 21 not sent");
}

TEST(ControlLine, RepliesEventsAndStatusInTheProtocolsWords) {
    EXPECT_EQ(ReplyLine("#7", "OK ROUTE 3 12"), "#7 OK ROUTE 3 12\r\n");
    EXPECT_EQ(ReplyLine("", "PONG"), "PONG\r\n");
    Decoder decoder;
    const std::string sent = "3V12.05TOALLCALL2SAVE:";
    std::vector<std::string> events;
    for (const DecodedCommand& c : decoder.Feed(reinterpret_cast<const uint8_t*>(sent.data()), sent.size())) {
        events.push_back(EventText(*MatrixCommandOf(c)));
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{"EVT ROUTE 3 12", "EVT ROUTE 5 ALL", "EVT RECALL 2", "EVT SAVE 10"}));
    RoutingRecord::Routing outputs{};
    outputs[0] = 3;
    outputs[31] = 7;
    const std::string status = StatusText(outputs);
    EXPECT_EQ(status.substr(0, 20), "ROUTES 1=3 2=? 3=? 4");
    EXPECT_EQ(status.substr(status.size() - 9), "31=? 32=7");
}

TEST(ControlLineSplitter, LinesEndAtLfCrOrCrLfAndALongOneIsSkippedToItsEnd) {
    ControlLineSplitter splitter;
    auto feed = [&splitter](const std::string& bytes) {
        std::vector<std::string> out;
        for (const auto& piece :
             splitter.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
            out.push_back(piece.tooLong ? "<too long>" : piece.line);
        }
        return out;
    };
    EXPECT_EQ(feed("PING\nPI"), (std::vector<std::string>{"PING"}));
    EXPECT_TRUE(splitter.Holding());
    EXPECT_EQ(feed("NG\r\nHELP\r"), (std::vector<std::string>{"PING", "", "HELP"}));
    // 256 bytes are a line; the 257th makes it too long, said at once, and
    // the rest of it, however long, is skipped.
    EXPECT_EQ(feed(std::string(256, 'A') + "\n"), (std::vector<std::string>{std::string(256, 'A')}));
    EXPECT_EQ(feed(std::string(257, 'A')), (std::vector<std::string>{"<too long>"}));
    EXPECT_EQ(feed(std::string(100000, 'B')), std::vector<std::string>{});
    EXPECT_EQ(feed("xx\nPING\n"), (std::vector<std::string>{"PING"}));
    EXPECT_FALSE(splitter.Holding());
}

TEST(ControlSettings, ListenAndAllowAreTakenOrRefusedWithTheReason) {
    using P = ListenSettings::Problem;
    const struct {
        const char* listen;
        const char* allow;
        bool enabled;
        P problem;
        const char* where;  // as listened on
    } cases[] = {
        {"", "", false, P::None, ""},
        {"4001", "", true, P::None, "127.0.0.1:4001"},
        {" 127.0.0.1:4001 ", "", true, P::None, "127.0.0.1:4001"},
        {"127.0.0.5:4001", "", true, P::None, "127.0.0.5:4001"},
        {"[::1]:4001", "", true, P::None, "[::1]:4001"},
        {"localhost:4001", "", true, P::None, "127.0.0.1:4001"},
        {"0.0.0.0:4001", "", false, P::NeedsAllow, ""},
        {"192.168.1.5:4001", "", false, P::NeedsAllow, ""},
        {"[::]:4001", "", false, P::NeedsAllow, ""},
        {"0.0.0.0:4001", "192.168.1.0/24, 10.0.0.7", true, P::None, "0.0.0.0:4001"},
        {"[::]:4001", "fd00::/8", true, P::None, "[::]:4001"},
        {"0.0.0.0:4001", "192.168.1.0/33", false, P::BadAllow, ""},
        {"0.0.0.0:4001", "lan", false, P::BadAllow, ""},
        {"0.0.0.0:4001", "192.168.1.0/", false, P::BadAllow, ""},
        {"4001x", "", false, P::BadListen, ""},
        {"0", "", false, P::BadListen, ""},
        {"65536", "", false, P::BadListen, ""},
        {"host.example:4001", "", false, P::BadListen, ""},
        {"127.1:4001", "", false, P::BadListen, ""},
        {"::1:4001", "", false, P::BadListen, ""},
        {"[fe80::1%eth0]:4001", "", false, P::BadListen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listen) + " / " + c.allow);
        const ListenSettings s = ParseListenSettings(c.listen, c.allow, "");
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.problem, c.problem);
        if (c.enabled) {
            EXPECT_EQ(EndpointText(s.where), c.where);
        }
    }
    // What a log line shows of a hostile setting: printable and short.
    const ListenSettings hostile =
        ParseListenSettings(std::string("\x1b[31m") + std::string(200, 'x'), "", "");
    EXPECT_EQ(hostile.problem, P::BadListen);
    EXPECT_EQ(hostile.detail.find('\x1b'), std::string::npos);
    EXPECT_LE(hostile.detail.size(), 70u);
    EXPECT_TRUE(ParseListenSettings("4001", "", "Yes").reconnect);
    EXPECT_FALSE(ParseListenSettings("4001", "", "no").reconnect);
}

TEST(ControlSettings, OnlyTheClientsThatAllowNamesMayConnect) {
    // Entries may be separated by blanks alone, as here, or by a comma and a blank, as in the
    // table of the test above.
    const ListenSettings s = ParseListenSettings("0.0.0.0:4001", "192.168.1.0/24 10.0.0.7 fd00::/8", "");
    ASSERT_TRUE(s.enabled);
    const struct {
        std::vector<uint8_t> ip;
        bool allowed;
    } cases[] = {
        {{192, 168, 1, 200}, true},
        {{192, 168, 2, 1}, false},
        {{10, 0, 0, 7}, true},
        {{10, 0, 0, 8}, false},
        {{127, 0, 0, 1}, false},  // not named: loopback too must be listed
        {{0xfd, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IpText(c.ip));
        EXPECT_EQ(ClientAllowed(s.allow, c.ip), c.allowed);
    }
    // Without Allow the server is on loopback, and every client there may.
    EXPECT_TRUE(ClientAllowed({}, {127, 0, 0, 1}));
}

DecodedCommand Decoded(const std::string& bytes) {
    Decoder decoder;
    std::vector<DecodedCommand> c =
        decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return c.at(0);
}

TEST(RoutingRecord, RoutesAndScenesMoveTheRecordAsCommanded) {
    // The steps below build on one another: each expects the routing and the scenes left by those
    // before it.
    RoutingRecord record;
    const auto forget = RoutingRecord::UnknownScene::ForgetRouting;
    EXPECT_EQ(record.Apply(Decoded("3V12."), forget), RoutingRecord::Change::Applied);
    EXPECT_EQ(record.outputs[11], 3);
    // Input 0 is refused here although the decoder accepts its form; the range check belongs to
    // the record.
    EXPECT_EQ(record.Apply(Decoded("0V5."), forget), RoutingRecord::Change::NoSuchChannel);
    // Scene 2 now holds input 3 at output 12 and 0, unknown, elsewhere. The 05TOALL that follows
    // changes the live routing but not this copy.
    EXPECT_EQ(record.Apply(Decoded("SAVE2"), forget), RoutingRecord::Change::Applied);
    record.Apply(Decoded("05TOALL"), forget);
    EXPECT_EQ(record.outputs[0], 5);
    EXPECT_EQ(record.outputs[11], 5);
    // A scene saved through the panel comes back as it was saved.
    record.Apply(Decoded("CALL2"), forget);
    EXPECT_EQ(record.outputs[11], 3);
    // The unknown outputs come back as unknown too; the 5 from 05TOALL does not survive the
    // recall.
    EXPECT_EQ(record.outputs[0], 0);
    // A scene the panel never saw: nobody knows what the wall shows now.
    record.Apply(Decoded("05TOALL"), forget);
    EXPECT_EQ(record.Apply(Decoded("CALL7"), forget), RoutingRecord::Change::UnknownScene);
    // Forgetting clears all 32 outputs to 0, not just those a scene might have changed.
    EXPECT_EQ(record.outputs, RoutingRecord::Routing{});
    // The emulator, being the device, keeps its routing for an empty scene.
    record.Apply(Decoded("05TOALL"), forget);
    record.Apply(Decoded("CALL7"), RoutingRecord::UnknownScene::KeepRouting);
    EXPECT_EQ(record.outputs[0], 5);
    // The length 8 is explicit because the frame has a zero byte at index 4. Without it the string
    // would hold four bytes, and Decoded would find no command.
    EXPECT_EQ(record.Apply(Decoded(std::string("\xFF\x08\x3B\x01\x00\x78\x79\xFF", 8)), forget),
              RoutingRecord::Change::NotRouting);
}

TEST(RoutingRecord, ItsFileGivesBackWhatWasWritten) {
    RoutingRecord record;
    record.outputs[0] = 3;
    record.outputs[31] = 32;
    // Scenes are keyed by the character the device is sent, '1' for the first and ':' for the
    // tenth; in the file the latter is named scene10.
    record.scenes['1'] = record.outputs;
    // Indexing creates the scene with all outputs unknown, then sets output 5, so its line starts
    // with four question marks before the 9.
    record.scenes[':'][4] = 9;
    const std::string file = FormatRoutingFile(record);
    // The line feed in the search text makes sure the name stands at the start of a line and not
    // within another word.
    EXPECT_NE(file.find("\noutputs=3 ? ? "), std::string::npos);
    EXPECT_NE(file.find("\nscene10=? ? ? ? 9 "), std::string::npos);
    std::string problem;
    const std::optional<RoutingRecord> read = ParseRoutingFile(file, &problem);
    ASSERT_TRUE(read) << problem;
    // Equality covers the unknown outputs as well: written as '?', they must be read back as 0.
    EXPECT_EQ(*read, record);
    // CRLF line ends (the file edited on Windows) read the same.
    std::string crlf;
    for (const char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ParseRoutingFile(crlf), record);
    // Empty content is a valid record with nothing known, not an error.
    EXPECT_EQ(ParseRoutingFile(""), RoutingRecord{});
}

TEST(RoutingRecord, AFileThatIsNoRecordIsRefusedWhole) {
    // The cases are cut from this one valid list of 32 inputs: substr(2) drops the first input
    // with its blank and leaves 31, while substr(1) drops just the first digit, so that another
    // value can be put in its place.
    const std::string all3 = "3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3";
    // Each case has one fault, and that is enough to refuse the whole file. The repeated lines are
    // valid by themselves, yet the second is neither ignored nor allowed to replace the first.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"31 inputs", "outputs=" + all3.substr(2) + "\n"},
        {"33 inputs", "outputs=" + all3 + " 3\n"},
        {"input 33", "outputs=33" + all3.substr(1) + "\n"},
        {"input 0", "outputs=0" + all3.substr(1) + "\n"},
        {"leading zero", "outputs=03" + all3.substr(1) + "\n"},
        {"sign", "outputs=-3" + all3.substr(1) + "\n"},
        {"two blanks", "outputs=3  " + all3.substr(2) + "\n"},
        {"outputs twice", "outputs=" + all3 + "\noutputs=" + all3 + "\n"},
        {"scene 11", "scene11=" + all3 + "\n"},
        {"scene twice", "scene1=" + all3 + "\nscene1=" + all3 + "\n"},
        {"unknown name", "inputs=" + all3 + "\n"},
        {"no equals sign", "outputs\n"},
        {"binary", std::string("\x00\x01\x02", 3)},
        {"too long", std::string(kRoutingFileLimit + 1, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The string is new for each case, so a message from an earlier one cannot satisfy the
        // check that a reason was given.
        std::string problem;
        EXPECT_FALSE(ParseRoutingFile(c.bytes, &problem));
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
