#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The activity log's text and view, without any window toolkit: both faces
// draw it and feed it their events.
//
// A session of weeks fills the log with command echoes, so a line costs
// little more than its characters: the text is kept as UTF-8 in large
// chunks, and per line only where it is and how many rows it wraps to. The
// newest lines are kept up to a bound (1,000,000 lines); beyond it the
// oldest go, whole lines, each as a new one comes.
//
// Lines wrap at the view's width, measured by the face's font (an advance
// per character): at spaces, which hang past the edge; before and after a
// CJK character; and anywhere in a word wider than a row. The operator's
// caret and selection live here too, with the moves of a plain text
// editor, and typed text edits the lines (nothing typed is kept beyond the
// session).
class LogModel {
public:
    static constexpr size_t kDefaultMaxLines = 1000000;

    // A place in the text: a line (0 is the oldest kept) and a byte offset
    // in its UTF-8 text that starts a character (or is its end).
    struct Pos {
        size_t line = 0;
        size_t byte = 0;
        bool operator==(const Pos& o) const { return line == o.line && byte == o.byte; }
        bool operator!=(const Pos& o) const { return !(*this == o); }
        bool operator<(const Pos& o) const { return line < o.line || (line == o.line && byte < o.byte); }
    };
    // A row of the view: a line's n-th wrapped row and its bytes [begin, end).
    struct Row {
        size_t line = 0;
        size_t sub = 0;
        size_t begin = 0;
        size_t end = 0;
    };
    // The caret's moves, with Shift they extend the selection.
    enum class Move {
        PreviousChar,
        NextChar,
        PreviousRow,
        NextRow,
        RowStart,
        RowEnd,
        TextStart,
        TextEnd,
        PageUp,
        PageDown,
        PreviousWord,
        NextWord,
    };
    // The advance of one character in the face's font, in pixels.
    using Measure = std::function<double(char32_t)>;

    explicit LogModel(size_t maxLines = kDefaultMaxLines);

    // The font's advances; every line's rows are counted anew.
    void SetMeasure(Measure measure);
    // The width rows wrap at, in pixels; the rows are counted anew when it
    // changes, and the view keeps its top line (or the end it followed).
    void SetWidth(double width);
    double Width() const { return m_width; }
    // How many rows the view shows: the page of PageUp and PageDown.
    void SetVisibleRows(size_t rows);
    size_t VisibleRows() const { return m_visibleRows; }

    // Adds a line at the end and scrolls the view to it; a line break
    // inside starts further lines, a "\r" before one is dropped. Bytes that
    // are not UTF-8 become U+FFFD. O(1) amortised, the bound included.
    void AppendLine(std::string_view utf8);

    size_t LineCount() const { return m_loc.size() - m_first; }
    size_t RowCount() const { return static_cast<size_t>(m_endRow - m_firstRow); }
    std::string_view Line(size_t line) const { return Bytes(m_first + line); }
    // The whole text, lines joined by "\n".
    std::string Text() const;
    // Bytes held for the text and its tables (for the benchmarks).
    size_t MemoryBytes() const;

    // Rows: the first row of a line, the row at an index (clamped), the
    // byte where each of a line's rows starts.
    size_t FirstRowOf(size_t line) const;
    Row RowAt(size_t row) const;
    std::vector<uint32_t> RowStarts(size_t line) const;
    // The width of a piece of text by the measure (of a row's start to a
    // place in it, for one).
    double WidthOf(std::string_view utf8) const;
    // The row a place shows on, and its x in that row.
    size_t RowOf(Pos p) const;
    double XOf(Pos p) const;
    // The place nearest to x in a row (a row of the view, clamped).
    Pos PosAt(size_t row, double x) const;

    // The view: the row at its top, kept between 0 and the last page.
    size_t TopRow() const { return static_cast<size_t>(m_top - m_firstRow); }
    size_t MaxTopRow() const;
    void ScrollTo(long long row);
    void ScrollBy(long long rows) { ScrollTo(static_cast<long long>(TopRow()) + rows); }
    // Scrolls the least that shows the caret's row.
    void EnsureCaretVisible();

    // The caret and the selection (from the anchor to the caret).
    Pos Caret() const { return Public(m_caret); }
    Pos Anchor() const { return Public(m_anchor); }
    bool HasSelection() const { return m_anchor != m_caret; }
    // The selection's ends, in order.
    std::pair<Pos, Pos> Selection() const;
    std::string SelectedText() const;
    void SelectAll();
    // Puts the caret at p; without keepAnchor the selection ends there.
    void SetCaret(Pos p, bool keepAnchor);
    // Selects the word at p: the run of characters other than spaces.
    void SelectWordAt(Pos p);
    void MoveCaret(Move move, bool select);

    // Typing: replaces the selection with the text (a line break in it
    // starts a new line), deletes the character before or after the caret
    // (or the selection).
    void InsertText(std::string_view utf8);
    void Backspace();
    void Delete();

private:
    // Everything inside counts lines from the start of m_loc, which may
    // still hold lines dropped by the bound (before m_first) until they are
    // compacted away.
    std::string_view Bytes(size_t line) const;
    Pos Public(Pos p) const { return {p.line - m_first, p.byte}; }
    Pos Inner(Pos p) const;
    void Store(size_t at, std::string_view utf8);
    void Release(size_t line);
    void AddLine(std::string_view utf8);
    void KeepBound();
    void Compact();
    void ReplaceRange(Pos from, Pos to, std::string_view utf8);

    double Advance(char32_t c) const;
    void Breaks(std::string_view text, std::vector<uint32_t>* starts) const;
    uint32_t CountRows(std::string_view text) const;
    void SetRows(size_t line, uint32_t rows);
    uint32_t RowsOf(size_t line) const;
    void RebuildBlocks(size_t fromLine);
    void Relayout();
    uint64_t FirstRowAbs(size_t line) const;
    Row RowAtAbs(uint64_t row) const;
    size_t SubOf(Pos inner, const std::vector<uint32_t>& starts) const;
    Pos RowEdge(Pos inner, bool end) const;
    Pos VerticalMove(Pos inner, long long rows);
    Pos PreviousChar(Pos inner) const;
    Pos NextChar(Pos inner) const;
    std::string TextBetween(Pos from, Pos to) const;
    void FollowEnd();

    struct Chunk {
        std::string text;
        size_t lines = 0;  // lines whose text is here
    };

    size_t m_maxLines;
    std::deque<Chunk> m_chunks;
    uint64_t m_chunkBase = 0;     // the number of the chunk at m_chunks' front
    std::vector<uint64_t> m_loc;  // each line's chunk (high 32 bits) and offset
    std::vector<uint32_t> m_len;  // each line's length in bytes
    std::vector<uint8_t> m_rows;  // rows of each line; kManyRows: see m_manyRows
    std::unordered_map<size_t, uint32_t> m_manyRows;
    // Rows before each block of lines, counted from the first line ever
    // held, so that dropping old lines leaves them as they are.
    std::vector<uint64_t> m_blockFirstRow;
    size_t m_first = 0;       // the oldest line kept
    uint64_t m_firstRow = 0;  // its first row
    uint64_t m_endRow = 0;    // the row after the last

    Measure m_measure;
    double m_ascii[128] = {};
    mutable std::unordered_map<char32_t, double> m_advances;
    double m_width = 1;
    size_t m_visibleRows = 1;
    uint64_t m_top = 0;  // the row at the view's top

    Pos m_anchor;
    Pos m_caret;
    double m_wantedX = -1;  // the caret's x kept across Up and Down
};
