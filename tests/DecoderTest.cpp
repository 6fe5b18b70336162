#include "protocol/Decoder.h"
#include "sim/DeviceState.h"
#include "sim/Report.h"
#include "text/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace {

using B = std::vector<uint8_t>;

B Ascii(const char* text) {
    return B(text, text + std::strlen(text));
}

B Join(std::initializer_list<B> parts) {
    B all;
    for (const B& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A command in a few words, for comparing lists.
std::string Summary(const DecodedCommand& c) {
    switch (c.kind) {
        case CommandKind::Route:
            return "route " + std::to_string(c.input) + " " + std::to_string(c.output);
        case CommandKind::RouteToAll:
            return "all " + std::to_string(c.input);
        case CommandKind::SceneRecall:
            return std::string("recall ") + static_cast<char>(c.scene);
        case CommandKind::SceneSave:
            return std::string("save ") + static_cast<char>(c.scene);
        case CommandKind::Control:
            return "control " + HexBytes(&c.op, 1) + " " + HexBytes(&c.p1, 1);
        case CommandKind::Geometry:
            return "geometry " + HexBytes(&c.op, 1) + " " + std::to_string(c.geometry[0]) + " " +
                   std::to_string(c.geometry[1]) + " " + std::to_string(c.geometry[2]) + " " +
                   std::to_string(c.geometry[3]);
        case CommandKind::TextFrame:
            return "text " + std::to_string(c.sequence) + " " + HexBytes(c.payload.data(), c.payload.size());
        case CommandKind::Unknown:
            return "unknown " + HexBytes(c.bytes.data(), c.bytes.size());
    }
    return {};
}

// A chunk of 0 means the whole stream in one feed; another value splits it into pieces of that
// size, the last of which may be shorter.
std::vector<std::string> Decode(const B& stream, size_t chunk = 0) {
    Decoder decoder;
    std::vector<std::string> out;
    auto take = [&out](const std::vector<DecodedCommand>& commands) {
        for (const auto& c : commands) out.push_back(Summary(c));
    };
    // The step must not stay 0, or the loop below would not move forward.
    if (chunk == 0) chunk = stream.size() ? stream.size() : 1;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        take(decoder.Feed(stream.data() + at, std::min(chunk, stream.size() - at)));
    }
    // Bytes still held after the last feed come out here as unknown; without this, "05TOAL" would
    // give an empty list.
    take(decoder.Flush());
    return out;
}

// Every command the panel sends, from its worked examples.
const B kRoute312 = Ascii("3V12.");
// The second byte, 0x0E, is the frame length of 14. The six FF at the end of the third frame are
// payload, so the decoder must go by the length and not take them for frame starts.
const B kWelcome = {0xFF, 0x0E, 0x2A, 0x01, 0x57, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x63, 0x00, 0x6F, 0x00,
                    0xFF, 0x0E, 0x2A, 0x02, 0x6D, 0x00, 0x65, 0x00, 0x2E, 0x00, 0x2E, 0x00, 0x2E, 0x00,
                    0xFF, 0x0E, 0x2A, 0x03, 0x2E, 0x00, 0x2E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const B kLedOn = {0xFF, 0x08, 0x46, 0x00, 0x00, 0x78, 0x79, 0xFF};
// Four values of two bytes, high byte first: 03 C0 is 960 and 02 1C is 540.
const B kScaler = {0xFF, 0x0B, 0x33, 0x03, 0xC0, 0x02, 0x1C, 0x03, 0xC0, 0x02, 0x1C};

TEST(Decoder, DecodesEveryCommandThePanelSends) {
    struct Case {
        const char* what;
        B stream;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"route 1 to 1", Ascii("1V1."), {"route 1 1"}},
        {"route 3 to 12", kRoute312, {"route 3 12"}},
        {"route 12 to 3", Ascii("12V3."), {"route 12 3"}},
        {"route 32 to 32", Ascii("32V32."), {"route 32 32"}},
        {"route from channel 0", Ascii("0V2."), {"route 0 2"}},
        {"5 to all", Ascii("05TOALL"), {"all 5"}},
        {"17 to all", Ascii("17TOALL"), {"all 17"}},
        {"recall scene 3", Ascii("CALL3"), {"recall 3"}},
        {"save scene 9", Ascii("SAVE9"), {"save 9"}},
        {"recall the tenth entry", Ascii("CALL:"), {"recall :"}},
        {"save with no scene", Ascii("SAVE0"), {"save 0"}},
        {"text open", {0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF}, {"control 3B 01"}},
        {"text close", {0xFF, 0x08, 0x2B, 0x00, 0x00, 0x78, 0x79, 0xFF}, {"control 2B 00"}},
        {"size middle", {0xFF, 0x08, 0x2F, 0x01, 0x00, 0x78, 0x79, 0xFF}, {"control 2F 01"}},
        {"speed still", {0xFF, 0x08, 0x2E, 0x00, 0x00, 0x78, 0x79, 0xFF}, {"control 2E 00"}},
        {"white", {0xFF, 0x08, 0x2D, 0x05, 0x00, 0x78, 0x79, 0xFF}, {"control 2D 05"}},
        {"silver", {0xFF, 0x08, 0x30, 0x06, 0x00, 0x78, 0x79, 0xFF}, {"control 30 06"}},
        {"LED on", kLedOn, {"control 46 00"}},
        {"LED off", {0xFF, 0x08, 0x35, 0x00, 0x00, 0x78, 0x79, 0xFF}, {"control 35 00"}},
        {"scaler", kScaler, {"geometry 33 960 540 960 540"}},
        {"cut",
         {0xFF, 0x0B, 0x34, 0x03, 0xC0, 0x02, 0x58, 0x03, 0xC0, 0x02, 0x58},
         {"geometry 34 960 600 960 600"}},
        {"Welcome..... in three frames",
         kWelcome,
         {"text 1 57 00 65 00 6C 00 63 00 6F 00", "text 2 6D 00 65 00 2E 00 2E 00 2E 00",
          "text 3 2E 00 2E 00 FF FF FF FF FF FF"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.stream), c.commands);
    }
}

TEST(Decoder, AStreamDecodesTheSameHoweverItIsSplit) {
    const B stream =
        Join({kRoute312, kWelcome, Ascii("05TOALL"), kLedOn, Ascii("CALL3"), kScaler, Ascii("1V1.")});
    const std::vector<std::string> whole = Decode(stream);
    ASSERT_EQ(whole.size(), 9u);
    EXPECT_EQ(Decode(stream, 1), whole);
    EXPECT_EQ(Decode(stream, 7), whole);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        Decoder decoder;
        std::vector<std::string> got;
        for (const auto& c : decoder.Feed(stream.data(), cut)) got.push_back(Summary(c));
        for (const auto& c : decoder.Feed(stream.data() + cut, stream.size() - cut))
            got.push_back(Summary(c));
        ASSERT_EQ(got, whole) << "cut at " << cut;
        EXPECT_EQ(decoder.Held(), 0u);
    }
}

TEST(Decoder, ReportsBytesThatFormNoCommandAndPicksUpAgain) {
    struct Case {
        const char* what;
        B stream;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"noise before a command", Join({Ascii("xy"), kRoute312}), {"unknown 78 79", "route 3 12"}},
        {"three digits", Ascii("123V4."), {"unknown 31", "route 23 4"}},
        {"a scene that is no scene", Ascii("CALLX1V1."), {"unknown 43 41 4C 4C 58", "route 1 1"}},
        {"a cut-off command, then another",
         Join({Ascii("3V"), Ascii("CALL1")}),
         {"unknown 33 56", "recall 1"}},
        {"an unknown operation",
         Join({{0xFF, 0x08, 0x99, 0x00}, kLedOn}),
         {"unknown FF 08 99 00", "control 46 00"}},
        {"an unknown length", Join({{0xFF, 0x09}, kLedOn}), {"unknown FF 09", "control 46 00"}},
        {"a control frame with a wrong tail",
         Join({{0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x00, 0xFF}, kLedOn}),
         {"unknown FF 08 3B 01 00 78 00 FF", "control 46 00"}},
        {"a control frame cut short, then a whole one",
         Join({{0xFF, 0x08, 0x3B}, kLedOn}),
         {"unknown FF 08 3B", "control 46 00"}},
        {"a lone frame start at the end", Join({kRoute312, {0xFF}}), {"route 3 12", "unknown FF"}},
        {"a command cut short at the end", Ascii("05TOAL"), {"unknown 30 35 54 4F 41 4C"}},
        {"line ends are no commands", Ascii("1V1.\r\n"), {"route 1 1", "unknown 0D 0A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.stream), c.commands);
    }
}

TEST(Decoder, HoldsABeginningUntilItsRestArrives) {
    Decoder decoder;
    const B first = Ascii("zz3V");
    const auto commands = decoder.Feed(first.data(), first.size());
    // "zz" can begin no command and is reported at once. "3V" may still become a route, so its two
    // bytes are held back instead of being called unknown.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(Summary(commands[0]), "unknown 7A 7A");
    EXPECT_EQ(decoder.Held(), 2u);
    const B rest = Ascii("12.");
    const auto more = decoder.Feed(rest.data(), rest.size());
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(Summary(more[0]), "route 3 12");
    // The bytes of the command include the two held from the first feed, not just those of the
    // second.
    EXPECT_EQ(more[0].bytes, kRoute312);
}

// The decoder is new on each call while the state is the caller's, so a stream must hold whole
// commands but effects add up across calls. One note is returned per command, in order.
std::vector<std::string> Apply(DeviceState& state, const B& stream) {
    Decoder decoder;
    std::vector<std::string> notes;
    auto commands = decoder.Feed(stream.data(), stream.size());
    // The flushed remainder goes behind the fed commands, which keeps the order of the stream.
    for (const auto& c : decoder.Flush()) commands.push_back(c);
    for (const auto& c : commands) notes.push_back(state.Apply(c));
    return notes;
}

TEST(DeviceState, KeepsRoutingAndScenes) {
    DeviceState state;
    // Scene 1 is saved with input 5 everywhere except output 12, which has 3. Then output 1 moves
    // to input 7, and that routing becomes scene 2.
    Apply(state, Join({Ascii("05TOALL"), kRoute312, Ascii("SAVE1"), Ascii("7V1."), Ascii("SAVE2")}));
    EXPECT_EQ(state.routing.outputs[0], 7);
    EXPECT_EQ(state.routing.outputs[11], 3);
    EXPECT_EQ(state.routing.outputs[31], 5);
    Apply(state, Ascii("CALL1"));
    // Scene 1 was saved before "7V1.", so output 1 returns to 5; the later save into scene 2 did
    // not alter it.
    EXPECT_EQ(state.routing.outputs[0], 5);
    EXPECT_EQ(state.routing.outputs[11], 3);
    EXPECT_EQ(Apply(state, Ascii("CALL9")), std::vector<std::string>{"scene is empty: routing unchanged"});
    EXPECT_EQ(state.routing.outputs[0], 5);
    EXPECT_EQ(Apply(state, Ascii("0V2.")), std::vector<std::string>{"ignored: no such channel"});
    // Inputs end at 32, so 33 is refused in the same way as 0.
    EXPECT_EQ(Apply(state, Ascii("33V2.")), std::vector<std::string>{"ignored: no such channel"});
    EXPECT_EQ(Apply(state, Ascii("00TOALL")), std::vector<std::string>{"ignored: no such input"});
    // Output 2 was the target of both refused routes and still has the 5 that scene 1 gave it.
    EXPECT_EQ(state.routing.outputs[1], 5);
}

TEST(DeviceState, KeepsTextSettingsLedAndGeometry) {
    DeviceState state;
    Apply(state, Join({{0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF},
                       {0xFF, 0x08, 0x2F, 0x01, 0x00, 0x78, 0x79, 0xFF},
                       {0xFF, 0x08, 0x30, 0x06, 0x00, 0x78, 0x79, 0xFF},
                       kLedOn,
                       kScaler,
                       {0xFF, 0x0B, 0x34, 0x00, 0xFF, 0x07, 0xE0, 0x00, 0x00, 0x02, 0x58}}));
    EXPECT_TRUE(state.textOn);
    EXPECT_EQ(state.textSize, 1);
    EXPECT_EQ(state.colourSetB, 6);
    // The two colour sets are kept apart. Just operation 0x30 was sent, so set A has no value at
    // all, rather than a colour numbered 0.
    EXPECT_FALSE(state.colourSetA.has_value());
    EXPECT_TRUE(state.ledOn);
    EXPECT_EQ(state.scaler.values, (std::array<uint16_t, 4>{960, 540, 960, 540}));
    // -1 went out as 00 FF: the bytes cannot tell it from 255, so they are kept.
    EXPECT_EQ(state.cut.values, (std::array<uint16_t, 4>{255, 2016, 0, 600}));
    // The raw bytes are kept beside the values, in the order sent: 07 E0 is 2016 and 02 58 is 600.
    EXPECT_EQ(state.cut.raw, (std::array<uint8_t, 8>{0x00, 0xFF, 0x07, 0xE0, 0x00, 0x00, 0x02, 0x58}));
    const std::string table = StateTable(state);
    EXPECT_NE(table.find("LED function: on"), std::string::npos);
    // The table gives colour 6 of set B by name, where the state holds the number.
    EXPECT_NE(table.find("colour set B silver"), std::string::npos);
}

TEST(DeviceState, ReassemblesTheMessageBySequenceNumber) {
    DeviceState state;
    Apply(state, kWelcome);
    // Three frames give back 12 units: the FF fill of the last frame is not part of the message.
    EXPECT_EQ(state.Message(), u"Welcome.....");
    // A frame numbered 1 replaces the old message instead of adding to it. Its payload 22 6B CE 8F
    // is read low byte first, as U+6B22 and U+8FCE.
    Apply(state, {0xFF, 0x0E, 0x2A, 0x01, 0x22, 0x6B, 0xCE, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Utf16ToUtf8(state.Message()), "欢迎");
    // Frame 1 starts over; a frame that does not follow is noted.
    const B frame3 = {0xFF, 0x0E, 0x2A, 0x03, 0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // After frame 1 the state expects number 2, so number 3 is noted and its 'A' is left out of
    // the message.
    EXPECT_EQ(Apply(state, frame3), std::vector<std::string>{"frame out of order"});
    EXPECT_EQ(Utf16ToUtf8(state.Message()), "欢迎");
}

TEST(Report, LinesAndJsonSayWhatHappened) {
    DeviceState state;
    Decoder decoder;
    const auto commands = decoder.Feed(kRoute312.data(), kRoute312.size());
    ASSERT_EQ(commands.size(), 1u);
    const std::string note = state.Apply(commands[0]);
    EXPECT_EQ(DescribeCommand(commands[0], state, note), "route input 3 to output 12");
    EXPECT_EQ(CommandJson(commands[0], state, note, "2026-01-02 03:04:05"),
              "{\"time\":\"2026-01-02 03:04:05\",\"command\":\"route\",\"input\":3,\"output\":12,"
              "\"bytes\":\"33 56 31 32 2E\"}");
    const auto text = decoder.Feed(kWelcome.data(), 14);
    EXPECT_EQ(DescribeCommand(text[0], state, state.Apply(text[0])),
              "text frame 1 \"Welco\", message \"Welco\"");
    EXPECT_NE(StateJson(state).find("\"outputs\":[0,0,0,0,0,0,0,0,0,0,0,3,"), std::string::npos);
}

}  // namespace
