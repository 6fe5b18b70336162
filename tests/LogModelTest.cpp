// The activity log's model: the lines, the bound, the wrapping at widths,
// the caret, the selection and typing, as both faces drive them. The
// measure is the model's own unless a case says otherwise: one pixel a
// character, two for a CJK character.

#include "log/LogModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Move = LogModel::Move;
using Pos = LogModel::Pos;

std::string Numbered(size_t i) {
    return "line " + std::to_string(i);
}

// Every row of the model from RowAt, as text, with the line it belongs to.
std::vector<std::pair<size_t, std::string>> Rows(const LogModel& log) {
    std::vector<std::pair<size_t, std::string>> rows;
    for (size_t r = 0; r < log.RowCount(); ++r) {
        const LogModel::Row row = log.RowAt(r);
        rows.emplace_back(row.line, std::string(log.Line(row.line).substr(row.begin, row.end - row.begin)));
    }
    return rows;
}

TEST(LogModelTest, LinesAreKeptAsAppendedAndTheFirstFillsTheEmptyLog) {
    LogModel log;
    EXPECT_EQ(log.LineCount(), 1u);  // an empty log holds one empty line
    EXPECT_EQ(log.Text(), "");
    struct Case {
        const char* what;
        std::string appended;
        std::vector<std::string> lines;  // what it adds
    };
    const Case cases[] = {
        {"plain", "2026-12-17 10:00:00 CMD: 33 56 31 32 2E ", {"2026-12-17 10:00:00 CMD: 33 56 31 32 2E "}},
        {"a break inside starts further lines", "one\ntwo\n", {"one", "two", ""}},
        {"CR before LF dropped", "dos\r\nline\r", {"dos", "line"}},
        {"Chinese", "端口没连上！", {"端口没连上！"}},
        {"four-byte characters", "\xf0\x9f\x98\x80 ok", {"\xf0\x9f\x98\x80 ok"}},
        {"bytes that are not UTF-8",
         "a\xff"
         "b\xe7\xab"
         "c\xed\xa0\x80",
         {"a\xef\xbf\xbd"
          "b\xef\xbf\xbd\xef\xbf\xbd"
          "c\xef\xbf\xbd"}},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.AppendLine(c.appended);
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        ASSERT_EQ(log.LineCount(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log.Line(i), expected[i]);
    }
    std::string all;
    for (const std::string& line : expected)
        all += (all.empty() && &line == &expected.front() ? "" : "\n") + line;
    EXPECT_EQ(log.Text(), all);
}

TEST(LogModelTest, TheNewestLinesAreKeptUpToTheBoundWholeLinesGoingFirst) {
    // Past the bound many times over, so that the dropped lines also leave
    // the tables (in batches) while the view, rows and selection hold.
    for (const size_t bound : {size_t{1}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE(bound);
        LogModel log(bound);
        log.SetWidth(12);
        log.SetVisibleRows(5);
        const size_t total = 40000;
        for (size_t i = 0; i < total; ++i) {
            // Every seventh line wraps to several rows.
            log.AppendLine(i % 7 == 0 ? Numbered(i) + " and some more words" : Numbered(i));
            if (i == total / 2) log.SetWidth(13);  // a new width on the way: all rows counted anew
        }
        ASSERT_EQ(log.LineCount(), bound);
        EXPECT_EQ(log.Line(0).substr(0, Numbered(total - bound).size()), Numbered(total - bound));
        EXPECT_EQ(log.Line(bound - 1), Numbered(total - 1));
        // The rows are the kept lines' rows, in order, and the view shows the end.
        const auto rows = Rows(log);
        ASSERT_EQ(rows.size(), log.RowCount());
        size_t line = 0;
        std::string joined;
        for (const auto& [l, text] : rows) {
            ASSERT_TRUE(l == line || l == line + 1);
            if (l != line) joined += "\n";
            line = l;
            joined += text;
        }
        EXPECT_EQ(line, bound - 1);
        EXPECT_EQ(log.FirstRowOf(bound - 1) + 1, log.RowCount());
        EXPECT_EQ(log.TopRow(), log.MaxTopRow());
        // Select All copies exactly the kept lines.
        log.SelectAll();
        EXPECT_EQ(log.SelectedText(), log.Text());
        EXPECT_EQ(log.SelectedText().substr(0, Numbered(total - bound).size()), Numbered(total - bound));
    }
}

TEST(LogModelTest, ASelectionLosesItsDroppedLinesAndTheCaretStaysOnAKeptLine) {
    LogModel log(3);
    for (const char* line : {"a1", "b2", "c3"}) log.AppendLine(line);
    log.SetCaret({1, 1}, false);
    log.SetCaret({2, 1}, true);  // "2\nc" selected
    log.AppendLine("d4");        // "a1" goes
    EXPECT_EQ(log.SelectedText(), "2\nc");
    log.AppendLine("e5");  // "b2" goes: the selection starts at the oldest line kept
    EXPECT_EQ(log.SelectedText(), "c");
    EXPECT_EQ(log.Anchor(), (Pos{0, 0}));
    log.AppendLine("f6");
    EXPECT_EQ(log.Caret(), (Pos{0, 0}));
    EXPECT_FALSE(log.HasSelection());
}

TEST(LogModelTest, RowsWrapAtSpacesAtCjkCharactersOrInsideAWordWiderThanTheRow) {
    struct Case {
        const char* what;
        double width;
        std::string line;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"fits", 10, "0123456789", {"0123456789"}},
        {"one more character wraps the word", 10, "abc 0123456789x", {"abc ", "0123456789", "x"}},
        {"at spaces, which hang past the edge", 10, "aaaa bbbb cccc", {"aaaa bbbb ", "cccc"}},
        {"many spaces hang", 5, "ab      cd", {"ab      ", "cd"}},
        {"a word wider than the row is cut", 4, "abcdefghij", {"abcd", "efgh", "ij"}},
        {"a long word after a short one", 4, "a bcdefgh", {"a ", "bcde", "fgh"}},
        {"CJK characters break anywhere", 6, "端口没连上！", {"端口没", "连上！"}},
        {"ASCII before CJK breaks before it", 5, "COM3端口", {"COM3", "端口"}},
        {"a CJK character wider than the row", 1, "端口", {"端", "口"}},
        {"four-byte characters stay whole",
         2,
         "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
         {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}},
        {"an empty line is a row", 3, "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogModel log;
        log.SetWidth(c.width);
        log.AppendLine(c.line);
        std::vector<std::string> rows;
        for (const auto& row : Rows(log)) rows.push_back(row.second);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(log.RowStarts(0).size(), c.rows.size());
    }
    // The face's measure: advances of its font, fractions included.
    LogModel log;
    log.SetMeasure([](char32_t c) { return c == 'W' ? 2.5 : 1.25; });
    log.SetWidth(10);
    log.AppendLine("WWWW abc");  // 10 + 1.25 + ...: the word goes down
    EXPECT_EQ(log.RowCount(), 2u);
    log.SetMeasure([](char32_t) { return 1.0; });
    EXPECT_EQ(log.RowCount(), 1u);
}

TEST(LogModelTest, PlacesMapToRowsAndXAndBack) {
    LogModel log;
    log.SetWidth(10);
    log.AppendLine("first");
    log.AppendLine("aaaa bbbb cccc");  // rows "aaaa bbbb " and "cccc"
    log.AppendLine("端口");
    struct Case {
        Pos pos;
        size_t row;
        double x;
    };
    const Case cases[] = {
        {{0, 0}, 0, 0},  {{0, 5}, 0, 5},  {{1, 4}, 1, 4}, {{1, 10}, 2, 0},
        {{1, 12}, 2, 2}, {{1, 14}, 2, 4}, {{2, 3}, 3, 2}, {{2, 6}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.line << ":" << c.pos.byte);
        EXPECT_EQ(log.RowOf(c.pos), c.row);
        EXPECT_EQ(log.XOf(c.pos), c.x);
        EXPECT_EQ(log.PosAt(c.row, c.x), c.pos);
    }
    // A point goes to the nearer edge of the character it is on; past a
    // wrapped row's end, before the space it broke at.
    EXPECT_EQ(log.PosAt(0, 2.4), (Pos{0, 2}));
    EXPECT_EQ(log.PosAt(0, 2.6), (Pos{0, 3}));
    EXPECT_EQ(log.PosAt(1, 50), (Pos{1, 9}));
    EXPECT_EQ(log.PosAt(3, 2.9), (Pos{2, 3}));  // inside 口: before it
    EXPECT_EQ(log.PosAt(99, 0), (Pos{2, 0}));   // below the text: its last row
    // Past the end of a row cut inside a word: before its last character,
    // so that the place stays on that row (its end is the next row's start).
    LogModel cut;
    cut.SetWidth(4);
    cut.AppendLine("abcdefgh");
    EXPECT_EQ(cut.PosAt(0, 50), (Pos{0, 3}));
    EXPECT_EQ(cut.RowOf(cut.PosAt(0, 50)), 0u);
    // A place inside a character goes to its start.
    log.SetCaret({2, 4}, false);
    EXPECT_EQ(log.Caret(), (Pos{2, 3}));
}

TEST(LogModelTest, ADragSelectsAcrossWrappedRowsAndCopiesExactlyThat) {
    LogModel log;
    log.SetWidth(10);
    log.AppendLine("alpha one");
    log.AppendLine("aaaa bbbb cccc");
    log.AppendLine("gamma three");
    // From inside the first line to the second row of the wrapped line.
    log.SetCaret(log.PosAt(0, 6), false);
    log.SetCaret(log.PosAt(2, 2), true);
    EXPECT_EQ(log.SelectedText(), "one\naaaa bbbb cc");
    // Backwards, from the last line up into the wrapped line's first row.
    log.SetCaret(log.PosAt(3, 5), false);
    log.SetCaret(log.PosAt(1, 5), true);
    EXPECT_EQ(log.SelectedText(), "bbbb cccc\ngamma");
    EXPECT_EQ(log.Selection().first, (Pos{1, 5}));
    // A double click selects the word.
    log.SelectWordAt({1, 11});
    EXPECT_EQ(log.SelectedText(), "cccc");
}

TEST(LogModelTest, KeyMovesSelectAsInAPlainTextEditor) {
    struct Case {
        const char* what;
        std::vector<std::pair<Move, bool>> moves;  // a move, with Shift
        std::string selected;
    };
    const Case cases[] = {
        {"Shift+Right over a line end",
         {{Move::TextStart, false}, {Move::RowEnd, true}, {Move::NextChar, true}, {Move::NextChar, true}},
         "alpha one\nb"},
        {"Shift+Left from the end over Chinese",
         {{Move::TextEnd, false}, {Move::PreviousChar, true}, {Move::PreviousChar, true}},
         "上！"},
        {"Shift+Down", {{Move::TextStart, false}, {Move::NextRow, true}}, "alpha one\n"},
        {"Shift+Up",
         {{Move::TextEnd, false}, {Move::RowStart, false}, {Move::PreviousRow, true}},
         "beta two\n"},
        {"Shift+Ctrl+End",
         {{Move::TextStart, false}, {Move::NextRow, false}, {Move::TextEnd, true}},
         "beta two\n端口没连上！"},
        {"an arrow ends a selection",
         {{Move::TextStart, false},
          {Move::TextEnd, true},
          {Move::PreviousChar, false},
          {Move::NextChar, true}},
         "a"},
        {"words", {{Move::TextStart, false}, {Move::NextWord, false}, {Move::NextWord, true}}, "one"},
        {"a word back over a line start",
         {{Move::TextStart, false}, {Move::NextRow, false}, {Move::PreviousWord, true}},
         "\n"},
        // From x 9 at the end of "alpha one", down past the shorter "beta
        // two" to the Chinese line at x 10 (nearest to 9), and up again.
        {"Down keeps the x across a shorter line",
         {{Move::TextStart, false},
          {Move::RowEnd, false},
          {Move::NextRow, false},
          {Move::NextRow, false},
          {Move::PreviousRow, true}},
         "\n端口没连上"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogModel log;
        log.SetWidth(1000);
        for (const char* line : {"alpha one", "beta two", "端口没连上！"}) log.AppendLine(line);
        for (const auto& [move, shift] : c.moves) log.MoveCaret(move, shift);
        EXPECT_EQ(log.SelectedText(), c.selected);
    }
}

TEST(LogModelTest, RowMovesFollowWrappedRowsAndPagesScrollTheView) {
    LogModel log;
    log.SetWidth(10);
    log.SetVisibleRows(4);
    for (size_t i = 0; i < 20; ++i) log.AppendLine("aaaa bbbb cccc");  // two rows each
    EXPECT_EQ(log.RowCount(), 40u);
    EXPECT_EQ(log.TopRow(), 36u);  // the end is in view
    log.MoveCaret(Move::TextStart, false);
    EXPECT_EQ(log.TopRow(), 0u);
    log.MoveCaret(Move::RowEnd, false);
    EXPECT_EQ(log.Caret(), (Pos{0, 9}));  // End stops before the space it broke at
    log.MoveCaret(Move::NextRow, false);
    EXPECT_EQ(log.Caret(), (Pos{0, 14}));
    log.MoveCaret(Move::RowStart, false);
    EXPECT_EQ(log.Caret(), (Pos{0, 10}));
    log.MoveCaret(Move::PageDown, false);
    EXPECT_EQ(log.RowOf(log.Caret()), 5u);
    EXPECT_EQ(log.TopRow(), 4u);
    log.ScrollTo(-3);
    EXPECT_EQ(log.TopRow(), 0u);
    log.ScrollTo(1000);
    EXPECT_EQ(log.TopRow(), log.MaxTopRow());
    log.ScrollTo(0);
    log.AppendLine("newest");  // an appended line brings the view to the end
    EXPECT_EQ(log.TopRow(), log.MaxTopRow());
    EXPECT_EQ(log.RowAt(log.TopRow() + 3).line, 20u);
}

TEST(LogModelTest, TypingEditsTheLines) {
    struct Case {
        const char* what;
        std::vector<Move> moves;
        std::string typed;
        enum { None, Backspace, Delete } key;
        std::string text;
    };
    const Case cases[] = {
        {"text at the end", {Move::TextEnd}, "XY", Case::None, "abc\ndef\n端口XY"},
        {"Enter at the start", {Move::TextStart}, "\r", Case::None, "\nabc\ndef\n端口"},
        {"Enter inside a line", {Move::TextStart, Move::NextChar}, "\n", Case::None, "a\nbc\ndef\n端口"},
        {"pasted lines",
         {Move::TextStart},
         "1\r\n2\xe2\x80\xa9"
         "3",
         Case::None,
         "1\n2\n3abc\ndef\n端口"},
        {"Delete at a line end joins", {Move::TextStart, Move::RowEnd}, "", Case::Delete, "abcdef\n端口"},
        {"Backspace at a line start joins",
         {Move::TextStart, Move::NextRow},
         "",
         Case::Backspace,
         "abcdef\n端口"},
        {"Backspace after a Chinese character", {Move::TextEnd}, "", Case::Backspace, "abc\ndef\n端"},
        {"Delete before a Chinese character",
         {Move::TextEnd, Move::RowStart},
         "",
         Case::Delete,
         "abc\ndef\n口"},
        {"Backspace at the very start does nothing",
         {Move::TextStart},
         "",
         Case::Backspace,
         "abc\ndef\n端口"},
        {"Delete at the very end does nothing", {Move::TextEnd}, "", Case::Delete, "abc\ndef\n端口"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogModel log;
        log.SetWidth(1000);
        for (const char* line : {"abc", "def", "端口"}) log.AppendLine(line);
        for (const Move move : c.moves) log.MoveCaret(move, false);
        if (!c.typed.empty()) log.InsertText(c.typed);
        if (c.key == Case::Backspace) log.Backspace();
        if (c.key == Case::Delete) log.Delete();
        EXPECT_EQ(log.Text(), c.text);
        log.AppendLine("next");  // lines still come in at the end
        EXPECT_EQ(log.Text(), c.text + "\nnext");
    }
    // Typing replaces a selection over lines; Delete removes all of it.
    LogModel log;
    for (const char* line : {"abc", "def", "端口"}) log.AppendLine(line);
    log.SetCaret({0, 1}, false);
    log.SetCaret({1, 1}, true);
    log.InsertText("Z");
    EXPECT_EQ(log.Text(), "aZef\n端口");
    EXPECT_EQ(log.Caret(), (Pos{0, 2}));
    log.SelectAll();
    log.Delete();
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(log.LineCount(), 1u);
    EXPECT_EQ(log.TopRow(), 0u);
    log.AppendLine("again");
    EXPECT_EQ(log.Text(), "again");
}

TEST(LogModelTest, AnEditThatRemovesRowsKeepsTheViewWithinThoseLeft) {
    LogModel log;
    log.SetWidth(1000);
    log.SetVisibleRows(3);
    for (const char* line : {"a", "b", "c", "d", "e"}) log.AppendLine(line);
    ASSERT_EQ(log.TopRow(), 2u);
    // The last two lines' text goes; the caret's row stays in view.
    log.SetCaret({3, 0}, false);
    log.SetCaret({4, 1}, true);
    log.Delete();
    EXPECT_EQ(log.RowCount(), 4u);
    EXPECT_EQ(log.TopRow(), log.MaxTopRow());
    EXPECT_EQ(log.TopRow(), 1u);
}

TEST(LogModelTest, TypedLinesCountTowardsTheBound) {
    LogModel log(3);
    for (const char* line : {"a", "b", "c"}) log.AppendLine(line);
    log.MoveCaret(Move::TextEnd, false);
    log.InsertText("\n\nd");
    EXPECT_EQ(log.Text(), "c\n\nd");
    EXPECT_EQ(log.Caret(), (Pos{2, 1}));
}

}  // namespace
