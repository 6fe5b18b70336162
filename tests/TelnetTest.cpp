// Telnet as RFC 2217 uses it: the codec's byte cases, and the client's
// negotiation against the emulator's server and against servers that refuse.

#include "network/Rfc2217.h"
#include "network/Telnet.h"
#include "sim/Rfc2217Server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace telnet;
using B = TelnetBytes;
using Kind = TelnetEvent::Kind;

// Both ends of the frame are FF, so 8 bytes become 10, and a doubling missed at the first or the
// last byte shows.
TEST(Telnet, EscapingDoublesEveryFF) {
    const B frame = {0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF};
    EXPECT_EQ(TelnetEscape(frame.data(), frame.size()),
              (B{0xFF, 0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF, 0xFF}));
    // 0x2580 is 9600. No byte of it is FF, so the value goes out unchanged between the option, the
    // command and the closing IAC SE.
    EXPECT_EQ(TelnetSubnegotiation(kOptionComPort, kSetBaudRate, {0x00, 0x00, 0x25, 0x80}),
              (B{kIac, kSb, 44, 1, 0x00, 0x00, 0x25, 0x80, kIac, kSe}));
    // The value 255 ends in FF, right before the closing IAC. Left single, the two would read as
    // one escaped data byte and SE as payload, so the subnegotiation would never end.
    EXPECT_EQ(TelnetSubnegotiation(kOptionComPort, kSetBaudRate, {0x00, 0x00, 0x00, 0xFF}),
              (B{kIac, kSb, 44, 1, 0x00, 0x00, 0x00, 0xFF, 0xFF, kIac, kSe}));
}

TEST(Telnet, DecodingTakesCommandsOutOfTheData) {
    struct Case {
        const char* what;
        std::vector<B> chunks;  // as they arrive
        B data;
        std::vector<TelnetEvent> events;
    };
    const Case cases[] = {
        {"plain data", {{0x31, 0x56, 0x32, 0x2E}}, {0x31, 0x56, 0x32, 0x2E}, {}},
        {"a doubled FF is one data byte", {{0x01, kIac, kIac, 0x02}}, {0x01, 0xFF, 0x02}, {}},
        {"a doubled FF cut between reads", {{0x01, kIac}, {kIac, 0x02}}, {0x01, 0xFF, 0x02}, {}},
        {"negotiation", {{kIac, kWill, 1, 0x41}}, {0x41}, {{Kind::Negotiation, kWill, 1, {}}}},
        {"negotiation cut after its verb",
         {{0x41, kIac, kDo}, {0}},
         {0x41},
         {{Kind::Negotiation, kDo, 0, {}}}},
        {"NOP and Go Ahead carry no data",
         {{kIac, 241, 0x41, kIac, 249}},
         {0x41},
         {{Kind::Command, 241, 0, {}}, {Kind::Command, 249, 0, {}}}},
        {"a server reply with a doubled FF inside",
         {{kIac, kSb, 44, 101, 0, 0, 0xFF, 0xFF, kIac, kSe, 0x42}},
         {0x42},
         {{Kind::Subnegotiation, 0, 44, {101, 0, 0, 0xFF}}}},
        {"a subnegotiation cut everywhere",
         {{kIac}, {kSb}, {44}, {102, 8, kIac}, {kSe}},
         {},
         {{Kind::Subnegotiation, 0, 44, {102, 8}}}},
        {"a subnegotiation ended by another command",
         {{kIac, kSb, 44, 106, 0, kIac, kWill, 3}},
         {},
         {{Kind::Subnegotiation, 0, 44, {106, 0}}, {Kind::Negotiation, kWill, 3, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetDecoder decoder;
        B data;
        std::vector<TelnetEvent> events;
        for (const B& chunk : c.chunks) DecodeTelnet(decoder, chunk.data(), chunk.size(), data, events);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(events, c.events);
    }
}

TEST(Telnet, AnEndlessSubnegotiationIsCutNotKept) {
    TelnetDecoder decoder;
    B data;
    std::vector<TelnetEvent> events;
    B bytes = {kIac, kSb, 44};
    // None of these bytes is an IAC, so the subnegotiation stays open throughout. What exceeds the
    // limit must be dropped: it may neither grow the payload nor spill into the data.
    bytes.insert(bytes.end(), 100000, 0x20);
    DecodeTelnet(decoder, bytes.data(), bytes.size(), data, events);
    EXPECT_LE(decoder.pending.payload.size(), kMaxSubnegotiation);
    EXPECT_TRUE(data.empty());
}

// Runs the client against a server until neither has more to say.
Rfc2217Client::Outcome Converse(Rfc2217Client& client, Rfc2217Server& server) {
    B toServer = client.Start();
    // The limit of 10 rounds turns two sides that answer each other forever into a wrong outcome
    // instead of a test that hangs.
    for (int round = 0; round < 10 && !toServer.empty(); ++round) {
        B data, toClient;
        server.Receive(toServer.data(), toServer.size(), data, toClient);
        // Emptied before the client answers, so that the loop condition sees only what this round
        // adds.
        toServer.clear();
        client.Receive(toClient.data(), toClient.size(), data, toServer);
    }
    return client.outcome();
}

TEST(Rfc2217, TheClientSetsTheLineAndChecksEveryReply) {
    Rfc2217Client client(9600);
    Rfc2217Server server;
    EXPECT_EQ(Converse(client, server), Rfc2217Client::Outcome::Ready);
    EXPECT_EQ(LineSettingsText(server.settings()), "9600 baud, 8N1, flow control none");
    // Data then goes with its FF doubled and reaches the server whole.
    const B frame = {0xFF, 0x0B, 0x33, 0x03, 0xC0, 0x02, 0x1C, 0x03, 0xC0, 0x02, 0xFF};
    // The frame's 11 bytes hold two FF, so 13 go over the wire. The server must give back the 11
    // and answer nothing, since data is no negotiation.
    const B wire = Rfc2217Client::Data(frame.data(), frame.size());
    B data, reply;
    server.Receive(wire.data(), wire.size(), data, reply);
    EXPECT_EQ(data, frame);
    EXPECT_TRUE(reply.empty());
}

TEST(Rfc2217, ServersThatRefuseFailTheOpen) {
    struct Case {
        const char* what;
        B fromServer;
        Rfc2217Client::Outcome outcome;
        B answer;  // what the client says back, before any settings
    };
    const B agree = {kIac, kDo, 44, kIac, kDo, 0, kIac, kWill, 0};
    // The agreement, then `more`: one vector built from both ranges at once
    // (growing a copy of `agree` by insert trips GCC 12's -O3 bounds check).
    auto with = [&agree](const B& more) {
        B all(agree.size() + more.size());
        std::copy(agree.begin(), agree.end(), all.begin());
        std::copy(more.begin(), more.end(), all.begin() + static_cast<std::ptrdiff_t>(agree.size()));
        return all;
    };
    const Case cases[] = {
        {"no COM port option", {kIac, kDont, 44}, Rfc2217Client::Outcome::OptionRefused, {}},
        {"no binary from the server", {kIac, kWont, 0}, Rfc2217Client::Outcome::OptionRefused, {}},
        {"no binary for the client", {kIac, kDont, 0}, Rfc2217Client::Outcome::OptionRefused, {}},
        {"another speed",
         with({kIac, kSb, 44, 101, 0, 0, 0x4B, 0x00, kIac, kSe}),
         Rfc2217Client::Outcome::SettingRefused,
         {}},
        {"seven data bits",
         with({kIac, kSb, 44, 102, 7, kIac, kSe}),
         Rfc2217Client::Outcome::SettingRefused,
         {}},
        {"an offer of echo is refused once",
         {kIac, kWill, 1, kIac, kWill, 1, kIac, kDo, 3},
         Rfc2217Client::Outcome::Negotiating,
         {kIac, kDont, 1, kIac, kWont, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rfc2217Client client(9600);
        client.Start();
        B data, reply;
        client.Receive(c.fromServer.data(), c.fromServer.size(), data, reply);
        EXPECT_EQ(client.outcome(), c.outcome);
        if (c.outcome == Rfc2217Client::Outcome::Negotiating) {
            EXPECT_EQ(reply, c.answer);
        }
    }
}

}  // namespace
