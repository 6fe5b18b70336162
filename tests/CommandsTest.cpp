#include "gateway/CommandEcho.h"
#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"
#include "protocol/TextUpload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Commands, RouteAndSceneBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    };
    // Route numbers go out in decimal without padding, while the to-all form pads to two digits,
    // so input 5 becomes 30 35. Scene arguments count from 0 and are sent as the index plus 0x31:
    // 2 gives '3', 9 gives 0x3A (':', not "10"), and -1 gives '0'.
    const Case cases[] = {
        {"route 1 to 1", RouteCommand(1, 1), {0x31, 0x56, 0x31, 0x2E}},
        {"route 3 to 12", RouteCommand(3, 12), {0x33, 0x56, 0x31, 0x32, 0x2E}},
        {"route 12 to 3", RouteCommand(12, 3), {0x31, 0x32, 0x56, 0x33, 0x2E}},
        {"route 10 to 10", RouteCommand(10, 10), {0x31, 0x30, 0x56, 0x31, 0x30, 0x2E}},
        {"route 32 to 32", RouteCommand(32, 32), {0x33, 0x32, 0x56, 0x33, 0x32, 0x2E}},
        {"route from no input", RouteCommand(0, 2), {0x30, 0x56, 0x32, 0x2E}},
        {"5 to all", RouteToAllCommand(5), {0x30, 0x35, 0x54, 0x4F, 0x41, 0x4C, 0x4C}},
        {"17 to all", RouteToAllCommand(17), {0x31, 0x37, 0x54, 0x4F, 0x41, 0x4C, 0x4C}},
        {"no input to all", RouteToAllCommand(0), {0x30, 0x30, 0x54, 0x4F, 0x41, 0x4C, 0x4C}},
        {"recall scene 3", SceneRecallCommand(2), {0x43, 0x41, 0x4C, 0x4C, 0x33}},
        {"save scene 9", SceneSaveCommand(8), {0x53, 0x41, 0x56, 0x45, 0x39}},
        {"recall the tenth entry", SceneRecallCommand(9), {0x43, 0x41, 0x4C, 0x4C, 0x3A}},
        {"save with no scene selected", SceneSaveCommand(-1), {0x53, 0x41, 0x56, 0x45, 0x30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bytes, c.expected);
    }
}

TEST(Commands, EchoIsUppercaseHexWithATrailingBlank) {
    const Bytes all = RouteToAllCommand(5);
    EXPECT_EQ(CommandEcho(all.data(), 7), "CMD: 30 35 54 4F 41 4C 4C ");
    const uint8_t low[] = {0x00, 0x0F, 0xFF};
    EXPECT_EQ(CommandEcho(low, 3), "CMD: 00 0F FF ");
    EXPECT_EQ(CommandEcho(low, 0), "CMD: ");
    // Of the 20 bytes just 15 are echoed: 5 characters for "CMD: " and 3 for each byte shown, 50
    // in all.
    const std::vector<uint8_t> long_(20, 0xAB);
    EXPECT_EQ(CommandEcho(long_.data(), 20).size(), 5u + 15 * 3);
}

TEST(Commands, ControlFrames) {
    EXPECT_EQ(ControlFrame(kOpTextOpen, 1),
              (ControlFrameBytes{0xFF, 0x08, 0x3B, 0x01, 0x00, 0x78, 0x79, 0xFF}));
    EXPECT_EQ(ControlFrame(kOpColourSetB, 6),
              (ControlFrameBytes{0xFF, 0x08, 0x30, 0x06, 0x00, 0x78, 0x79, 0xFF}));
}

TEST(TextUpload, HexUnitsPutTheLowByteFirst) {
    // Each code unit becomes four lowercase hex digits, low byte first: 'W' is U+0057 and gives
    // "5700".
    EXPECT_EQ(TextToHexUnits(u"Welcome....."), "570065006c0063006f006d0065002e002e002e002e002e00");
    EXPECT_EQ(TextToHexUnits(u"欢迎"), "226bce8f");
    EXPECT_EQ(TextToHexUnits(u""), "");
}

TEST(TextUpload, AtMost99UnitsAndNeverHalfAPair) {
    // The limit counts UTF-16 code units, so 150 letters are cut to 99 units, or 396 hex digits.
    EXPECT_EQ(TextToHexUnits(std::u16string(150, u'a')).size(), 99u * 4);
    // 98 letters and then a character outside the BMP (two code units): its
    // second half would be unit 100, so the whole pair stays out.
    const std::u16string text = std::u16string(98, u'a') + u"\U0001F600";
    EXPECT_EQ(TextToHexUnits(text).size(), 98u * 4);
    // 97 letters and a pair make exactly 99 units, so the pair stays. U+1F600 is D83D DE00 in
    // UTF-16, and with the low bytes first that reads 3dd8 00de.
    const std::u16string fits = std::u16string(97, u'a') + u"\U0001F600";
    EXPECT_EQ(TextToHexUnits(fits).substr(97 * 4), "3dd800de");
}

TEST(TextUpload, HexToBytesAndDigitValues) {
    uint8_t buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(HexToBytes("1f 2E", buffer), 2);
    EXPECT_EQ(buffer[0], 0x1F);
    EXPECT_EQ(buffer[1], 0x2E);
    // The result counts whole bytes, so the odd third digit is dropped. The buffer is shared with
    // the call above on purpose: 0x2E in its second place shows that nothing was written beyond
    // the one complete pair.
    EXPECT_EQ(HexToBytes("abc", buffer), 1);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[1], 0x2E);
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('A'), 10);
    EXPECT_EQ(HexDigitValue('f'), 15);
    // 16 is the answer for a character that is no hex digit. '\xC3' is negative where char is
    // signed, so the lookup has to cope with values below zero.
    EXPECT_EQ(HexDigitValue('g'), 16);
    EXPECT_EQ(HexDigitValue(' '), 16);
    EXPECT_EQ(HexDigitValue('\xC3'), 16);
}

TEST(TextUpload, FramesNumberedFromOneAndFilledWithFF) {
    using F = TextFrameBytes;
    EXPECT_EQ(TextFrames(u"Welcome....."),
              (std::vector<F>{
                  {0xFF, 0x0E, 0x2A, 0x01, 0x57, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x63, 0x00, 0x6F, 0x00},
                  {0xFF, 0x0E, 0x2A, 0x02, 0x6D, 0x00, 0x65, 0x00, 0x2E, 0x00, 0x2E, 0x00, 0x2E, 0x00},
                  {0xFF, 0x0E, 0x2A, 0x03, 0x2E, 0x00, 0x2E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(TextFrames(u"Hello"), (std::vector<F>{{0xFF, 0x0E, 0x2A, 0x01, 0x48, 0x00, 0x65, 0x00, 0x6C,
                                                     0x00, 0x6C, 0x00, 0x6F, 0x00}}));
    EXPECT_EQ(TextFrames(u"A"), (std::vector<F>{{0xFF, 0x0E, 0x2A, 0x01, 0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(TextFrames(u"欢迎"), (std::vector<F>{{0xFF, 0x0E, 0x2A, 0x01, 0x22, 0x6B, 0xCE, 0x8F, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_TRUE(TextFrames(u"").empty());

    const std::vector<F> longest = TextFrames(std::u16string(99, u'x'));
    ASSERT_EQ(longest.size(), 20u);
    EXPECT_EQ(longest[19][3], 20);
    EXPECT_EQ(longest[19],
              (F{0xFF, 0x0E, 0x2A, 0x14, 0x78, 0x00, 0x78, 0x00, 0x78, 0x00, 0x78, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(TextFrames(std::u16string(500, u'x')), longest);
}

TEST(GeometryFrame, ValuesBecomeTwoBytesHighFirst) {
    struct Case {
        int32_t value;
        uint8_t high, low;
    };
    const Case cases[] = {
        {0, 0x00, 0x00},     {960, 0x03, 0xC0},   {540, 0x02, 0x1C},   {2016, 0x07, 0xE0},
        {65535, 0xFF, 0xFF}, {65536, 0x00, 0x00}, {70000, 0x11, 0x70}, {-1, 0x00, 0xFF},
        {-96, 0x00, 0xA0},   {-256, 0xFF, 0x00},  {-300, 0xFF, 0xD4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GeometryValueBytes(c.value), (std::array<uint8_t, 2>{c.high, c.low}));
    }
    EXPECT_EQ(GeometryFrame(kOpScaler, 960, 540, 960, 540),
              (GeometryFrameBytes{0xFF, 0x0B, 0x33, 0x03, 0xC0, 0x02, 0x1C, 0x03, 0xC0, 0x02, 0x1C}));
    EXPECT_EQ(GeometryFrame(kOpCut, -1, 2016, 0, 600),
              (GeometryFrameBytes{0xFF, 0x0B, 0x34, 0x00, 0xFF, 0x07, 0xE0, 0x00, 0x00, 0x02, 0x58}));
}

}  // namespace
