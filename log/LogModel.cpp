#include "LogModel.h"

#include "text/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Lines per entry of the row index.
constexpr size_t kBlockLines = 256;
// A line of this many rows or more keeps its count in m_manyRows.
constexpr uint8_t kManyRows = 255;
// The text is kept in chunks of this size (a longer line gets one of its own).
constexpr size_t kChunkBytes = size_t{1} << 20;
// Lines dropped by the bound leave the tables in batches of at least this
// many (a multiple of kBlockLines), so that a drop costs O(1) amortised.
constexpr size_t kCompactLines = 16384;

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The character at byte i of valid UTF-8, and its length.
char32_t Decode(std::string_view text, size_t i, size_t* length) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        *length = 1;
        return c;
    }
    const size_t extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
    char32_t code = c & (0x3f >> extra);
    size_t k = 1;
    for (; k <= extra && i + k < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    *length = k;
    return code;
}

// Characters a row may break before and after, as between the characters
// of Chinese text: the CJK blocks and the full-width forms.
bool IsWide(char32_t c) {
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3fffd);
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The text as valid UTF-8: a byte that starts no character, or a
// surrogate, becomes U+FFFD.
std::string ValidUtf8(std::string_view text) {
    const std::string bytes(text);
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 0;
        const uint32_t code = NextUtf8Code(bytes, i, length);
        if (length == 0 || (code >= 0xd800 && code <= 0xdfff)) {
            AppendUtf8(out, 0xfffd);
            i += length == 0 ? 1 : length;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

double DefaultAdvance(char32_t c) {
    return IsWide(c) ? 2 : 1;
}

}  // namespace

LogModel::LogModel(size_t maxLines) : m_maxLines(std::max<size_t>(1, maxLines)) {
    SetMeasure(nullptr);
    // An empty log holds one empty line, as a text field does; the first
    // line appended fills it.
    m_chunks.emplace_back();
    m_chunks.back().text.reserve(kChunkBytes);
    m_loc.push_back(0);
    m_len.push_back(0);
    m_rows.push_back(1);
    m_chunks.back().lines = 1;
    m_blockFirstRow.push_back(0);
    m_endRow = 1;
}

// ---- Storage ---------------------------------------------------------------

std::string_view LogModel::Bytes(size_t line) const {
    const uint64_t loc = m_loc[line];
    const Chunk& chunk = m_chunks[static_cast<size_t>((loc >> 32) - m_chunkBase)];
    return std::string_view(chunk.text).substr(static_cast<size_t>(loc & 0xffffffffu), m_len[line]);
}

// Puts the line's text at the end of the newest chunk (a new one when it
// does not fit) and points line `at` to it.
void LogModel::Store(size_t at, std::string_view utf8) {
    utf8 = utf8.substr(0, std::min<size_t>(utf8.size(), UINT32_MAX));
    if (m_chunks.empty() ||
        (!m_chunks.back().text.empty() && m_chunks.back().text.size() + utf8.size() > kChunkBytes)) {
        m_chunks.emplace_back();
        m_chunks.back().text.reserve(std::max(kChunkBytes, utf8.size()));
    }
    Chunk& chunk = m_chunks.back();
    m_loc[at] = ((m_chunkBase + m_chunks.size() - 1) << 32) | chunk.text.size();
    m_len[at] = static_cast<uint32_t>(utf8.size());
    chunk.text.append(utf8);
    ++chunk.lines;
}

// The line's text is no longer needed: a chunk that no line needs goes
// (the oldest first; the newest stays to be filled).
void LogModel::Release(size_t line) {
    --m_chunks[static_cast<size_t>((m_loc[line] >> 32) - m_chunkBase)].lines;
    while (m_chunks.size() > 1 && m_chunks.front().lines == 0) {
        m_chunks.pop_front();
        ++m_chunkBase;
    }
}

void LogModel::AppendLine(std::string_view utf8) {
    for (;;) {
        const void* brk = std::memchr(utf8.data(), '\n', utf8.size());
        if (!brk) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(brk) - utf8.data());
        AddLine(utf8.substr(0, at));
        utf8.remove_prefix(at + 1);
    }
    AddLine(utf8);
    KeepBound();
    FollowEnd();
}

void LogModel::AddLine(std::string_view utf8) {
    if (!utf8.empty() && utf8.back() == '\r') utf8.remove_suffix(1);
    std::string valid;
    if (!IsAscii(utf8)) {
        valid = ValidUtf8(utf8);
        utf8 = valid;
    }
    if (LineCount() == 1 && m_len[m_first] == 0) {
        // The first line goes into the empty log's own line.
        Release(m_first);
        Store(m_first, utf8);
        SetRows(m_first, CountRows(utf8));
        RebuildBlocks(m_first);
        return;
    }
    const size_t line = m_loc.size();
    m_loc.push_back(0);
    m_len.push_back(0);
    m_rows.push_back(0);
    Store(line, utf8);
    const uint32_t rows = CountRows(utf8);
    SetRows(line, rows);
    if (line % kBlockLines == 0) m_blockFirstRow.push_back(m_endRow);
    m_endRow += rows;
}

// The oldest lines go while there are more than the bound.
void LogModel::KeepBound() {
    if (LineCount() <= m_maxLines) return;
    while (LineCount() > m_maxLines) {
        m_firstRow += RowsOf(m_first);
        Release(m_first);
        ++m_first;
    }
    const Pos first{m_first, 0};
    if (m_caret < first) m_caret = first;
    if (m_anchor < first) m_anchor = first;
    m_top = std::max(m_top, m_firstRow);
    ScrollBy(0);  // the view within the rows that are left
    if (m_first >= kCompactLines) Compact();
}

// Takes the dropped lines out of the tables, whole blocks of them, so that
// the blocks' rows stay as they are.
void LogModel::Compact() {
    const size_t k = m_first - m_first % kBlockLines;
    const auto cut = static_cast<ptrdiff_t>(k);
    m_loc.erase(m_loc.begin(), m_loc.begin() + cut);
    m_len.erase(m_len.begin(), m_len.begin() + cut);
    m_rows.erase(m_rows.begin(), m_rows.begin() + cut);
    m_blockFirstRow.erase(m_blockFirstRow.begin(),
                          m_blockFirstRow.begin() + static_cast<ptrdiff_t>(k / kBlockLines));
    if (!m_manyRows.empty()) {
        std::unordered_map<size_t, uint32_t> moved;
        for (const auto& [line, rows] : m_manyRows) {
            if (line >= k) moved.emplace(line - k, rows);
        }
        m_manyRows.swap(moved);
    }
    m_first -= k;
    m_caret.line -= k;
    m_anchor.line -= k;
}

// Replaces the text between two places with `utf8` (valid UTF-8, lines
// broken by "\n") and puts the caret after it.
void LogModel::ReplaceRange(Pos from, Pos to, std::string_view utf8) {
    std::vector<std::string> lines(1, std::string(Bytes(from.line).substr(0, from.byte)));
    for (const char c : utf8) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    const Pos caret{from.line + lines.size() - 1, lines.back().size()};
    lines.back().append(Bytes(to.line).substr(to.byte));

    const size_t oldCount = to.line - from.line + 1;
    const size_t newCount = lines.size();
    for (size_t line = from.line; line <= to.line; ++line) Release(line);
    const auto at = static_cast<ptrdiff_t>(from.line);
    const auto past = static_cast<ptrdiff_t>(to.line + 1);
    m_loc.erase(m_loc.begin() + at, m_loc.begin() + past);
    m_len.erase(m_len.begin() + at, m_len.begin() + past);
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + past);
    m_loc.insert(m_loc.begin() + at, newCount, 0);
    m_len.insert(m_len.begin() + at, newCount, 0);
    m_rows.insert(m_rows.begin() + at, newCount, uint8_t{1});
    // The lines past the edit keep their rows, under new numbers.
    if (!m_manyRows.empty()) {
        std::unordered_map<size_t, uint32_t> moved;
        for (const auto& [line, rows] : m_manyRows) {
            if (line < from.line) moved.emplace(line, rows);
            if (line > to.line) moved.emplace(line - oldCount + newCount, rows);
        }
        m_manyRows.swap(moved);
    }
    for (size_t i = 0; i < newCount; ++i) {
        Store(from.line + i, lines[i]);
        SetRows(from.line + i, CountRows(lines[i]));
    }
    RebuildBlocks(from.line);
    ScrollBy(0);  // fewer rows: the view within them

    m_caret = m_anchor = caret;
    KeepBound();
    m_wantedX = -1;
    EnsureCaretVisible();
}

std::string LogModel::TextBetween(Pos from, Pos to) const {
    if (to < from) std::swap(from, to);
    std::string text;
    for (size_t line = from.line; line <= to.line; ++line) {
        const std::string_view bytes = Bytes(line);
        const size_t start = line == from.line ? from.byte : 0;
        const size_t end = line == to.line ? to.byte : bytes.size();
        text.append(bytes.substr(start, end - start));
        if (line < to.line) text.push_back('\n');
    }
    return text;
}

std::string LogModel::Text() const {
    const size_t last = m_loc.size() - 1;
    return TextBetween({m_first, 0}, {last, m_len[last]});
}

size_t LogModel::MemoryBytes() const {
    size_t bytes = m_loc.capacity() * sizeof(uint64_t) + m_len.capacity() * sizeof(uint32_t) +
                   m_rows.capacity() + m_blockFirstRow.capacity() * sizeof(uint64_t) + m_manyRows.size() * 32;
    for (const Chunk& chunk : m_chunks) bytes += chunk.text.capacity() + sizeof(Chunk);
    return bytes;
}

// ---- Wrapping and the row index -------------------------------------------

void LogModel::SetMeasure(Measure measure) {
    m_measure = measure ? std::move(measure) : Measure(DefaultAdvance);
    for (char32_t c = 0; c < 128; ++c) m_ascii[c] = m_measure(c);
    m_advances.clear();
    Relayout();
}

void LogModel::SetWidth(double width) {
    width = std::max(1.0, width);
    if (width == m_width) return;
    m_width = width;
    Relayout();
}

void LogModel::SetVisibleRows(size_t rows) {
    m_visibleRows = std::max<size_t>(1, rows);
    ScrollBy(0);
}

double LogModel::Advance(char32_t c) const {
    if (c < 128) return m_ascii[c];
    const auto known = m_advances.find(c);
    if (known != m_advances.end()) return known->second;
    return m_advances.emplace(c, m_measure(c)).first->second;
}

// Where each row of a line starts: a row ends before the word that would
// cross the width, spaces hang past it, a CJK character is a word of its
// own, and a word wider than the width is cut where it reaches it.
void LogModel::Breaks(std::string_view text, std::vector<uint32_t>* starts) const {
    starts->assign(1, 0);
    const double width = m_width;
    double x = 0;      // the row's width so far
    double wordX = 0;  // the width of the word being read
    size_t rowStart = 0;
    size_t wordStart = 0;  // where a row may start
    for (size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t c = Decode(text, i, &length);
        const double w = Advance(c);
        if (c == ' ') {
            x += w;
            wordX = 0;
            wordStart = i + length;
            continue;
        }
        const bool wide = IsWide(c);
        if (wide) {
            wordStart = i;
            wordX = 0;
        }
        if (x + w > width && i > rowStart) {
            if (wordStart > rowStart) {
                rowStart = wordStart;  // the word moves down whole
                x = wordX;
            } else {
                rowStart = i;
                x = 0;
                wordX = 0;
            }
            starts->push_back(static_cast<uint32_t>(rowStart));
            if (x + w > width && i > rowStart) {  // the word alone is wider than a row
                rowStart = i;
                x = 0;
                wordX = 0;
                starts->push_back(static_cast<uint32_t>(rowStart));
            }
            wordStart = rowStart;
        }
        x += w;
        wordX += w;
        if (wide) {
            wordStart = i + length;
            wordX = 0;
        }
    }
}

uint32_t LogModel::CountRows(std::string_view text) const {
    // Most lines fit a row: no table of breaks needed for those.
    double x = 0;
    for (size_t i = 0, length = 0; i < text.size() && x <= m_width; i += length) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            length = 1;
            x += m_ascii[c];
        } else {
            x += Advance(Decode(text, i, &length));
        }
    }
    if (x <= m_width) return 1;
    thread_local std::vector<uint32_t> starts;
    Breaks(text, &starts);
    return static_cast<uint32_t>(starts.size());
}

std::vector<uint32_t> LogModel::RowStarts(size_t line) const {
    std::vector<uint32_t> starts;
    const size_t inner = m_first + std::min(line, LineCount() - 1);
    if (RowsOf(inner) == 1) {
        starts.push_back(0);
    } else {
        Breaks(Bytes(inner), &starts);
    }
    return starts;
}

void LogModel::SetRows(size_t line, uint32_t rows) {
    if (rows >= kManyRows) {
        m_rows[line] = kManyRows;
        m_manyRows[line] = rows;
    } else {
        m_rows[line] = static_cast<uint8_t>(rows);
        if (!m_manyRows.empty()) m_manyRows.erase(line);
    }
}

uint32_t LogModel::RowsOf(size_t line) const {
    const uint8_t rows = m_rows[line];
    return rows == kManyRows ? m_manyRows.at(line) : rows;
}

void LogModel::RebuildBlocks(size_t fromLine) {
    const size_t blocks = (m_loc.size() + kBlockLines - 1) / kBlockLines;
    const uint64_t base = m_blockFirstRow.empty() ? 0 : m_blockFirstRow[0];
    size_t block = std::min(fromLine / kBlockLines, m_blockFirstRow.size());
    m_blockFirstRow.resize(blocks);
    uint64_t rows = base;
    if (block > 0) {
        rows = m_blockFirstRow[block - 1];
        for (size_t line = (block - 1) * kBlockLines; line < block * kBlockLines; ++line)
            rows += RowsOf(line);
    }
    for (; block < blocks; ++block) {
        m_blockFirstRow[block] = rows;
        const size_t end = std::min(m_loc.size(), (block + 1) * kBlockLines);
        for (size_t line = block * kBlockLines; line < end; ++line) rows += RowsOf(line);
    }
    m_endRow = rows;
}

// Every line's rows counted anew (a new width or font); the view keeps its
// top line, or the end when it showed the end.
void LogModel::Relayout() {
    if (m_loc.empty()) return;
    const bool atEnd = TopRow() >= MaxTopRow();
    const size_t topLine = RowAtAbs(m_top).line;
    for (size_t line = m_first; line < m_loc.size(); ++line) SetRows(line, CountRows(Bytes(line)));
    RebuildBlocks(0);
    m_firstRow = FirstRowAbs(m_first);
    m_top = atEnd ? m_firstRow + MaxTopRow() : FirstRowAbs(topLine);
    ScrollBy(0);
}

uint64_t LogModel::FirstRowAbs(size_t line) const {
    const size_t block = line / kBlockLines;
    uint64_t row = m_blockFirstRow[block];
    for (size_t l = block * kBlockLines; l < line; ++l) row += RowsOf(l);
    return row;
}

size_t LogModel::FirstRowOf(size_t line) const {
    return static_cast<size_t>(FirstRowAbs(m_first + std::min(line, LineCount() - 1)) - m_firstRow);
}

LogModel::Row LogModel::RowAtAbs(uint64_t row) const {
    row = std::clamp(row, m_firstRow, m_endRow - 1);
    const auto after = std::upper_bound(m_blockFirstRow.begin(), m_blockFirstRow.end(), row);
    const size_t block = static_cast<size_t>(after - m_blockFirstRow.begin()) - 1;
    uint64_t first = m_blockFirstRow[block];
    size_t line = block * kBlockLines;
    while (line + 1 < m_loc.size() && first + RowsOf(line) <= row) {
        first += RowsOf(line);
        ++line;
    }
    line = std::max(line, m_first);  // rows before it were dropped with their lines
    Row at{line, static_cast<size_t>(row - first), 0, m_len[line]};
    if (RowsOf(line) > 1) {
        std::vector<uint32_t> starts;
        Breaks(Bytes(line), &starts);
        at.sub = std::min(at.sub, starts.size() - 1);
        at.begin = starts[at.sub];
        if (at.sub + 1 < starts.size()) at.end = starts[at.sub + 1];
    }
    return at;
}

LogModel::Row LogModel::RowAt(size_t row) const {
    Row at = RowAtAbs(m_firstRow + row);
    at.line -= m_first;
    return at;
}

size_t LogModel::SubOf(Pos inner, const std::vector<uint32_t>& starts) const {
    const auto after = std::upper_bound(starts.begin(), starts.end(), static_cast<uint32_t>(inner.byte));
    return static_cast<size_t>(after - starts.begin()) - 1;
}

size_t LogModel::RowOf(Pos p) const {
    const Pos inner = Inner(p);
    return FirstRowOf(p.line) + SubOf(inner, RowStarts(inner.line - m_first));
}

double LogModel::WidthOf(std::string_view utf8) const {
    double x = 0;
    for (size_t i = 0, length = 0; i < utf8.size(); i += length) x += Advance(Decode(utf8, i, &length));
    return x;
}

double LogModel::XOf(Pos p) const {
    const Pos inner = Inner(p);
    const std::vector<uint32_t> starts = RowStarts(inner.line - m_first);
    const size_t begin = starts[SubOf(inner, starts)];
    return WidthOf(Bytes(inner.line).substr(begin, inner.byte - begin));
}

LogModel::Pos LogModel::PosAt(size_t row, double x) const {
    const Row at = RowAt(row);
    const size_t line = m_first + at.line;
    const std::string_view text = Bytes(line);
    size_t end = at.end;
    if (end < text.size() && end > at.begin) {
        // A row that wraps after a space ends before it, as its End key
        // does; one cut inside a word, before its last character (its end
        // is the next row's start).
        --end;
        while (end > at.begin && text[end] != ' ' && IsContinuation(text[end])) --end;
    }
    double left = 0;
    for (size_t i = at.begin, length = 0; i < end; i += length) {
        const double w = Advance(Decode(text, i, &length));
        if (x < left + w / 2) return {at.line, i};
        left += w;
    }
    return {at.line, end};
}

// ---- The view -----------------------------------------------------------------

size_t LogModel::MaxTopRow() const {
    const size_t rows = RowCount();
    return rows > m_visibleRows ? rows - m_visibleRows : 0;
}

void LogModel::ScrollTo(long long row) {
    m_top = m_firstRow +
            static_cast<uint64_t>(std::clamp<long long>(row, 0, static_cast<long long>(MaxTopRow())));
}

void LogModel::FollowEnd() {
    m_top = m_firstRow + MaxTopRow();
}

void LogModel::EnsureCaretVisible() {
    const size_t row = RowOf(Caret());
    const size_t top = TopRow();
    if (row < top) {
        ScrollTo(static_cast<long long>(row));
    } else if (row >= top + m_visibleRows) {
        ScrollTo(static_cast<long long>(row - m_visibleRows + 1));
    }
}

// ---- Caret and selection ----------------------------------------------------

LogModel::Pos LogModel::Inner(Pos p) const {
    p.line = m_first + std::min(p.line, LineCount() - 1);
    const std::string_view text = Bytes(p.line);
    p.byte = std::min(p.byte, text.size());
    while (p.byte > 0 && p.byte < text.size() && IsContinuation(text[p.byte])) --p.byte;
    return p;
}

std::pair<LogModel::Pos, LogModel::Pos> LogModel::Selection() const {
    return {Public(std::min(m_anchor, m_caret)), Public(std::max(m_anchor, m_caret))};
}

std::string LogModel::SelectedText() const {
    return TextBetween(m_anchor, m_caret);
}

void LogModel::SelectAll() {
    m_anchor = {m_first, 0};
    m_caret = {m_loc.size() - 1, m_len.back()};
    m_wantedX = -1;
}

void LogModel::SetCaret(Pos p, bool keepAnchor) {
    m_caret = Inner(p);
    if (!keepAnchor) m_anchor = m_caret;
    m_wantedX = -1;
    EnsureCaretVisible();
}

void LogModel::SelectWordAt(Pos p) {
    const Pos at = Inner(p);
    const std::string_view bytes = Bytes(at.line);
    size_t start = at.byte;
    size_t end = at.byte;
    while (start > 0 && bytes[start - 1] != ' ') --start;
    while (end < bytes.size() && bytes[end] != ' ') ++end;
    m_anchor = {at.line, start};
    m_caret = {at.line, end};
    m_wantedX = -1;
    EnsureCaretVisible();
}

LogModel::Pos LogModel::PreviousChar(Pos p) const {
    if (p.byte == 0) return p.line == m_first ? p : Pos{p.line - 1, m_len[p.line - 1]};
    const std::string_view bytes = Bytes(p.line);
    do {
        --p.byte;
    } while (p.byte > 0 && IsContinuation(bytes[p.byte]));
    return p;
}

LogModel::Pos LogModel::NextChar(Pos p) const {
    const std::string_view bytes = Bytes(p.line);
    if (p.byte >= bytes.size()) return p.line + 1 < m_loc.size() ? Pos{p.line + 1, 0} : p;
    do {
        ++p.byte;
    } while (p.byte < bytes.size() && IsContinuation(bytes[p.byte]));
    return p;
}

// The start or the end of the row the place is on; the end of a row that a
// line wraps after stops before the space it broke at.
LogModel::Pos LogModel::RowEdge(Pos inner, bool end) const {
    const std::vector<uint32_t> starts = RowStarts(inner.line - m_first);
    const size_t sub = SubOf(inner, starts);
    if (!end) return {inner.line, starts[sub]};
    if (sub + 1 == starts.size()) return {inner.line, m_len[inner.line]};
    size_t byte = starts[sub + 1];
    if (byte > starts[sub] && Bytes(inner.line)[byte - 1] == ' ') --byte;
    return {inner.line, byte};
}

// The place `rows` rows above (negative) or below, nearest to the x kept
// across vertical moves (the place's own x at the first of them).
LogModel::Pos LogModel::VerticalMove(Pos inner, long long rows) {
    const Pos p = Public(inner);
    if (m_wantedX < 0) m_wantedX = XOf(p);
    const auto row = static_cast<long long>(RowOf(p));
    const long long target = std::clamp<long long>(row + rows, 0, static_cast<long long>(RowCount()) - 1);
    if (target == row) return inner;
    return Inner(PosAt(static_cast<size_t>(target), m_wantedX));
}

void LogModel::MoveCaret(Move move, bool select) {
    Pos to = m_caret;
    bool keepX = false;
    const auto page = static_cast<long long>(m_visibleRows);
    switch (move) {
        case Move::PreviousChar:
            // Without Shift an arrow first collapses a selection to its edge.
            to = !select && HasSelection() ? std::min(m_anchor, m_caret) : PreviousChar(m_caret);
            break;
        case Move::NextChar:
            to = !select && HasSelection() ? std::max(m_anchor, m_caret) : NextChar(m_caret);
            break;
        case Move::PreviousRow:
        case Move::NextRow:
            to = VerticalMove(m_caret, move == Move::PreviousRow ? -1 : 1);
            keepX = true;
            break;
        case Move::RowStart:
        case Move::RowEnd:
            to = RowEdge(m_caret, move == Move::RowEnd);
            break;
        case Move::TextStart:
            to = {m_first, 0};
            break;
        case Move::TextEnd:
            to = {m_loc.size() - 1, m_len.back()};
            break;
        case Move::PageUp:
        case Move::PageDown:
            to = VerticalMove(m_caret, move == Move::PageUp ? -page : page);
            keepX = true;
            ScrollBy(move == Move::PageUp ? -page : page);
            break;
        case Move::PreviousWord: {
            if (m_caret.byte == 0) {
                to = PreviousChar(m_caret);
                break;
            }
            const std::string_view bytes = Bytes(m_caret.line);
            size_t i = m_caret.byte;
            while (i > 0 && bytes[i - 1] == ' ') --i;
            while (i > 0 && bytes[i - 1] != ' ') --i;
            to = {m_caret.line, i};
            break;
        }
        case Move::NextWord: {
            const std::string_view bytes = Bytes(m_caret.line);
            if (m_caret.byte >= bytes.size()) {
                to = NextChar(m_caret);
                break;
            }
            size_t i = m_caret.byte;
            while (i < bytes.size() && bytes[i] != ' ') ++i;
            while (i < bytes.size() && bytes[i] == ' ') ++i;
            to = {m_caret.line, i};
            break;
        }
    }
    const double wantedX = m_wantedX;
    m_caret = to;
    if (!select) m_anchor = m_caret;
    m_wantedX = keepX ? wantedX : -1;
    EnsureCaretVisible();
}

// ---- Typing -------------------------------------------------------------------

void LogModel::InsertText(std::string_view utf8) {
    // Line breaks of any kind become "\n": CR LF, CR, and the Unicode line
    // and paragraph separators.
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            text.push_back('\n');
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else if (c == '\xe2' && i + 2 < utf8.size() && utf8[i + 1] == '\x80' &&
                   (utf8[i + 2] == '\xa8' || utf8[i + 2] == '\xa9')) {
            text.push_back('\n');
            i += 2;
        } else {
            text.push_back(c);
        }
    }
    if (!IsAscii(text)) text = ValidUtf8(text);
    ReplaceRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), text);
}

void LogModel::Backspace() {
    if (HasSelection()) {
        InsertText({});
    } else if (m_caret != Pos{m_first, 0}) {
        ReplaceRange(PreviousChar(m_caret), m_caret, {});
    }
}

void LogModel::Delete() {
    if (HasSelection()) {
        InsertText({});
    } else {
        ReplaceRange(m_caret, NextChar(m_caret), {});
    }
}
