// The shared rules of reading words and lines (text/Words.h, text/Lines.h)
// that settings, files and protocols read their texts by.

#include "text/Lines.h"
#include "text/Words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Words, TrimmingTakesAsciiWhiteSpaceOrOnlyBlanksAndTabs) {
    struct Case {
        std::string text;
        std::string trimmed;          // TrimmedView
        std::string trimmedOfBlanks;  // TrimmedOfBlanksView
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"  key = value\t", "key = value", "key = value"},
        {"\r\n\v\fword\f\v\n\r", "word", "\r\n\v\fword\f\v\n\r"},
        {" \tname\r \t", "name", "name\r"},
        {"a b", "a b", "a b"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no-break spaces are no ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimmedView(c.text), c.trimmed);
        EXPECT_EQ(Trimmed(c.text), c.trimmed);
        EXPECT_EQ(TrimmedOfBlanksView(c.text), c.trimmedOfBlanks);
        EXPECT_EQ(TrimmedOfBlanks(c.text), c.trimmedOfBlanks);
    }
    // A view into the text, not a copy: the INI layer keeps byte positions.
    const std::string line = "  key  ";
    EXPECT_EQ(TrimmedOfBlanksView(line).data(), line.data() + 2);
}

TEST(Words, SameWordIgnoresOnlyTheCaseOfAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Network", "NETWORK", true},    {"com", "COM", true}, {"", "", true},    {"route", "ROUTEX", false},
        {"ROUTE", "ROUT", false},        {"a b", "A B", true}, {"[", "{", false}, {"@", "`", false},
        {"\xC3\xA4", "\xC3\x84", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameWord(c.a, c.b), c.same);
        EXPECT_EQ(SameWord(c.b, c.a), c.same);
    }
}

TEST(Words, DecimalNumbersKeepEachReadersLimits) {
    const auto Z = LeadingZeros::Refused;
    struct Case {
        const char* text;
        uint32_t max;
        size_t maxDigits;
        LeadingZeros zeros;
        std::optional<uint32_t> number;
    };
    const Case cases[] = {
        {"32", 32, 2, LeadingZeros::Taken, 32},
        {"33", 32, 2, LeadingZeros::Taken, std::nullopt},
        {"03", 32, 2, LeadingZeros::Taken, 3},
        {"03", 32, 2, Z, std::nullopt},
        {"0", 32, 2, Z, 0},
        {"00", 10, 2, Z, std::nullopt},
        {"10", 10, 2, Z, 10},
        {"004", 32, 2, LeadingZeros::Taken, std::nullopt},  // too many digits
        {"04001", 65535, 5, LeadingZeros::Taken, 4001},
        {"65536", 65535, 5, LeadingZeros::Taken, std::nullopt},
        {"", 9, 1, LeadingZeros::Taken, std::nullopt},
        {"+1", 9, 2, LeadingZeros::Taken, std::nullopt},
        {"-1", 9, 2, LeadingZeros::Taken, std::nullopt},
        {" 1", 9, 2, LeadingZeros::Taken, std::nullopt},
        {"1 ", 9, 2, LeadingZeros::Taken, std::nullopt},
        {"0x1", 9, 3, LeadingZeros::Taken, std::nullopt},
        {"00000000000000000000009", 9, kAnyDigitCount, LeadingZeros::Taken, 9},
        {"99999999999999999999999", 0xFFFFFFFFu, kAnyDigitCount, LeadingZeros::Taken, std::nullopt},
        {"4294967295", 0xFFFFFFFFu, kAnyDigitCount, LeadingZeros::Taken, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalNumber(c.text, c.max, c.maxDigits, c.zeros), c.number);
    }
    for (const char* digits : {"0", "007", "123456789012345678901234567890"})
        EXPECT_TRUE(IsDecimalDigits(digits));
    for (const char* other : {"", " 1", "1 ", "+1", "-1", "1e3", "\xD9\xA3"})
        EXPECT_FALSE(IsDecimalDigits(other));
}

TEST(Words, YesWordsTurnASettingOn) {
    for (const char* yes : {"yes", "YES", " True ", "on", "1", "\tOn\r\n"}) EXPECT_TRUE(YesWord(yes)) << yes;
    for (const char* no : {"", "no", "0", "off", "y", "yes please", "01"}) EXPECT_FALSE(YesWord(no)) << no;
}

TEST(Words, HostAndPortSplitAtThePortsColon) {
    using A = HostAndPort::After;
    struct Case {
        const char* text;
        bool split;
        const char* host;
        bool bracketed;
        A after;
        const char* port;
    };
    const Case cases[] = {
        {"192.168.1.5:4001", true, "192.168.1.5", false, A::Port, "4001"},
        {"host", true, "host", false, A::Nothing, ""},
        {"host:", true, "host", false, A::Port, ""},
        {":4001", true, "", false, A::Port, "4001"},
        {"", true, "", false, A::Nothing, ""},
        {"::1:4001", true, "::1", false, A::Port, "4001"},  // the last colon: a colon left in the host
        {"[::1]:4001", true, "::1", true, A::Port, "4001"},
        {"[fe80::1%eth0]:2217", true, "fe80::1%eth0", true, A::Port, "2217"},
        {"[::1]", true, "::1", true, A::Nothing, ""},
        {"[::1]:", true, "::1", true, A::Port, ""},
        {"[::1]:1:2", true, "::1", true, A::Port, "1:2"},
        {"[::1]x:4001", true, "::1", true, A::Other, ""},
        {"[a]b]:1", true, "a", true, A::Other, ""},
        {"[]:1", true, "", true, A::Port, "1"},
        {"[::1:4001", false, "", false, A::Nothing, ""},
        {"x[::1]:4001", true, "x[::1]", false, A::Port, "4001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<HostAndPort> split = SplitHostPort(c.text);
        ASSERT_EQ(split.has_value(), c.split);
        if (!split) continue;
        EXPECT_EQ(split->host, c.host);
        EXPECT_EQ(split->bracketed, c.bracketed);
        EXPECT_EQ(split->after, c.after);
        EXPECT_EQ(split->port, c.port);
    }
}

TEST(TextLines, EachReaderGetsItsLinesAndTheirNumbers) {
    using E = TextLines::Ends;
    struct Case {
        const char* name;
        std::string text;
        E ends;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "", E::Lf, {}},
        {"LF", "a\nb\n", E::Lf, {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", E::Lf, {"a", "b"}},
        {"no end on the last", "a\nb", E::Lf, {"a", "b"}},
        {"a CR at the very end", "a\r", E::Lf, {"a"}},
        {"only one CR a line", "a\r\r\nb", E::Lf, {"a\r", "b"}},
        {"a lone CR ends nothing", "a\rb\n", E::Lf, {"a\rb"}},
        {"empty lines count", "\n\r\nc\n\n", E::Lf, {"", "", "c", ""}},
        {"INI: a run is one end", "a\r\n\r\n\nb\r\rc", E::CrLfRuns, {"a", "b", "c"}},
        {"INI: a leading end", "\r\nk=v", E::CrLfRuns, {"", "k=v"}},
        {"INI: only ends", "\r\n\n", E::CrLfRuns, {""}},
        {"INI: empty", "", E::CrLfRuns, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLines lines(c.text, c.ends);
        std::vector<std::string> got;
        std::string_view line;
        while (lines.Next(line)) {
            got.emplace_back(line);
            EXPECT_EQ(lines.Number(), static_cast<int>(got.size()));
            // A view into the text, so that the INI layer can edit in place.
            EXPECT_TRUE(line.data() >= c.text.data() &&
                        line.data() + line.size() <= c.text.data() + c.text.size());
        }
        EXPECT_EQ(got, c.lines);
        EXPECT_FALSE(lines.Next(line));  // and stays at the end
    }
}

}  // namespace
