#include "LogView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The gap between the frame and the text, as in Qt's text fields.
constexpr int kMargin = 4;
// Lines per entry of the row index.
constexpr size_t kBlockLines = 256;
// A line of this many rows or more keeps its count in m_manyRows.
constexpr uint8_t kManyRows = 255;

bool IsPrintableAscii(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e) return false;
    }
    return true;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// UTF-16 code units up to a byte offset of valid UTF-8.
int Utf16Index(std::string_view text, size_t byte) {
    int units = 0;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if ((u & 0xc0) == 0x80) continue;
        units += u >= 0xf0 ? 2 : 1;
    }
    return units;
}

// The byte offset of a UTF-16 index in valid UTF-8 (an index inside a
// surrogate pair goes to the character's start).
size_t ByteIndex(std::string_view text, int utf16) {
    int units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto u = static_cast<unsigned char>(text[i]);
        const int width = u >= 0xf0 ? 2 : 1;
        if (units + width > utf16) break;
        units += width;
        ++i;
        while (i < text.size() && IsContinuationByte(text[i])) ++i;
    }
    return i;
}

QTextOption WrapOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    m_starts.push_back(0);  // an empty field holds one empty line, as a text field does
    m_rows.push_back(1);
    m_blockFirstRow.push_back(0);
    m_totalRows = 1;
    measureFont();
    m_measuredWidth = wrapWidth();
}

LogView::~LogView() = default;

// ---- Storage ---------------------------------------------------------------

std::string_view LogView::lineBytes(size_t line) const {
    const size_t start = m_starts[line];
    const size_t end = line + 1 < m_starts.size() ? m_starts[line + 1] : m_text.size();
    return std::string_view(m_text).substr(start, end - start);
}

QString LogView::lineString(size_t line) const {
    const std::string_view bytes = lineBytes(line);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void LogView::appendLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    appendLine(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void LogView::appendLine(std::string_view utf8) {
    if (const void* brk = std::memchr(utf8.data(), '\n', utf8.size())) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(brk) - utf8.data());
        appendLine(utf8.substr(0, at));
        appendLine(utf8.substr(at + 1));
        return;
    }
    if (!utf8.empty() && utf8.back() == '\r') utf8.remove_suffix(1);

    // Text that is not plain ASCII goes through QString once, so that what
    // is kept is valid UTF-8 (a stray byte becomes U+FFFD).
    std::string normalised;
    if (!IsPrintableAscii(utf8)) {
        normalised = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdString();
        utf8 = normalised;
    }

    if (m_starts.size() == 1 && m_text.empty()) {
        // The first line goes into the empty field's own line.
        m_text.assign(utf8);
        setRows(0, countRows(utf8));
        rebuildBlocks(0);
    } else {
        const size_t line = m_starts.size();
        m_starts.push_back(m_text.size());
        m_text.append(utf8);
        const uint32_t rows = countRows(utf8);
        m_rows.push_back(0);
        setRows(line, rows);
        if (line % kBlockLines == 0) m_blockFirstRow.push_back(m_totalRows);
        m_totalRows += rows;
    }
    m_scrollToEnd = true;
    scheduleSync();
}

// Replaces the text between two places with `text` (which may hold line
// breaks) and puts the caret after it. O(length of the log) for the moves
// of the text and the line tables behind the place.
void LogView::replaceRange(Pos from, Pos to, const QString& text) {
    QString normalisedText = text;
    normalisedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalisedText.replace(QChar('\r'), QChar('\n'));
    normalisedText.replace(QChar::ParagraphSeparator, QChar('\n'));
    normalisedText.replace(QChar::LineSeparator, QChar('\n'));
    const std::string inserted = normalisedText.toStdString();

    const std::string_view first = lineBytes(from.line);
    const std::string_view last = lineBytes(to.line);
    std::vector<std::string> lines(1, std::string(first.substr(0, from.byte)));
    for (const char c : inserted) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    const Pos caret{from.line + lines.size() - 1, lines.back().size()};
    lines.back().append(last.substr(to.byte));

    // The text: the old lines from.line..to.line give way to the new ones.
    const size_t byteStart = m_starts[from.line];
    const size_t byteEnd = to.line + 1 < m_starts.size() ? m_starts[to.line + 1] : m_text.size();
    std::string joined;
    std::vector<uint64_t> starts;
    for (const std::string& line : lines) {
        starts.push_back(byteStart + joined.size());
        joined += line;
    }
    m_text.replace(byteStart, byteEnd - byteStart, joined);
    const int64_t shift = static_cast<int64_t>(joined.size()) - static_cast<int64_t>(byteEnd - byteStart);

    const size_t oldCount = to.line - from.line + 1;
    const size_t newCount = lines.size();
    m_starts.erase(m_starts.begin() + static_cast<ptrdiff_t>(from.line),
                   m_starts.begin() + static_cast<ptrdiff_t>(to.line + 1));
    m_starts.insert(m_starts.begin() + static_cast<ptrdiff_t>(from.line), starts.begin(), starts.end());
    for (size_t i = from.line + newCount; i < m_starts.size(); ++i) {
        m_starts[i] = static_cast<uint64_t>(static_cast<int64_t>(m_starts[i]) + shift);
    }

    // The rows: the lines past the edit keep theirs, under new numbers.
    if (!m_manyRows.empty()) {
        std::unordered_map<size_t, uint32_t> moved;
        for (const auto& [line, rows] : m_manyRows) {
            if (line < from.line) moved.emplace(line, rows);
            if (line > to.line) moved.emplace(line - oldCount + newCount, rows);
        }
        m_manyRows.swap(moved);
    }
    m_rows.erase(m_rows.begin() + static_cast<ptrdiff_t>(from.line),
                 m_rows.begin() + static_cast<ptrdiff_t>(to.line + 1));
    m_rows.insert(m_rows.begin() + static_cast<ptrdiff_t>(from.line), newCount, uint8_t{1});
    for (size_t i = 0; i < newCount; ++i) setRows(from.line + i, countRows(lineBytes(from.line + i)));
    rebuildBlocks(from.line);

    m_caret = m_anchor = caret;
    m_wantedX = -1;
    syncScrollBar();
    ensureCaretVisible();
    restartBlink();
}

// ---- Wrapping and the row index -------------------------------------------

void LogView::measureFont() {
    const QFontMetricsF metrics(font());
    for (int c = 0x20; c < 0x7f; ++c) m_asciiAdvance[c] = metrics.horizontalAdvance(QChar(c));
    m_rowHeight = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    m_ascent = static_cast<int>(std::ceil(metrics.ascent()));
}

qreal LogView::wrapWidth() const {
    // One pixel more kept free for the caret at a row's end.
    return std::max<qreal>(1, viewport()->width() - 2 * kMargin - 1);
}

// Row starts (offsets) of a line of printable ASCII: a row ends before the
// word that would cross the width, spaces hang past it, and a word wider
// than the width is cut where it reaches it.
void LogView::asciiBreaks(std::string_view text, std::vector<int>* starts) const {
    starts->assign(1, 0);
    const qreal width = m_measuredWidth;
    qreal x = 0;      // the row's width so far
    qreal wordX = 0;  // the width of the word being read
    int rowStart = 0;
    int wordStart = 0;  // where a row may start: after spaces
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        const qreal w = m_asciiAdvance[c];
        if (c == ' ') {
            x += w;
            wordX = 0;
            wordStart = i + 1;
            continue;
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
            starts->push_back(rowStart);
            if (x + w > width && i > rowStart) {  // the word alone is wider than a row
                rowStart = i;
                x = 0;
                wordX = 0;
                starts->push_back(rowStart);
            }
            wordStart = rowStart;
        }
        x += w;
        wordX += w;
    }
}

uint32_t LogView::countRows(std::string_view text) const {
    if (IsPrintableAscii(text)) {
        // Most lines fit a row: no table of breaks needed for those.
        qreal x = 0;
        for (const char c : text) x += m_asciiAdvance[static_cast<unsigned char>(c)];
        if (x <= m_measuredWidth) return 1;
        thread_local std::vector<int> starts;
        asciiBreaks(text, &starts);
        return static_cast<uint32_t>(starts.size());
    }
    QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), font());
    layout.setTextOption(WrapOption());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_measuredWidth);
    }
    layout.endLayout();
    return static_cast<uint32_t>(std::max(1, layout.lineCount()));
}

void LogView::setRows(size_t line, uint32_t rows) {
    if (rows >= kManyRows) {
        m_rows[line] = kManyRows;
        m_manyRows[line] = rows;
    } else {
        m_rows[line] = static_cast<uint8_t>(rows);
        if (!m_manyRows.empty()) m_manyRows.erase(line);
    }
}

uint32_t LogView::rowsOf(size_t line) const {
    const uint8_t rows = m_rows[line];
    return rows == kManyRows ? m_manyRows.at(line) : rows;
}

void LogView::rebuildBlocks(size_t fromLine) {
    const size_t blocks = (m_starts.size() + kBlockLines - 1) / kBlockLines;
    size_t block = std::min(fromLine / kBlockLines, m_blockFirstRow.size());
    m_blockFirstRow.resize(blocks);
    uint64_t rows = block == 0 ? 0 : m_blockFirstRow[block - 1];
    if (block > 0) {
        for (size_t line = (block - 1) * kBlockLines; line < block * kBlockLines; ++line) rows += rowsOf(line);
    }
    for (; block < blocks; ++block) {
        m_blockFirstRow[block] = rows;
        const size_t end = std::min(m_starts.size(), (block + 1) * kBlockLines);
        for (size_t line = block * kBlockLines; line < end; ++line) rows += rowsOf(line);
    }
    m_totalRows = rows;
}

void LogView::relayoutAll() {
    const qreal width = wrapWidth();
    if (width == m_measuredWidth) return;
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const size_t topLine = rowAt(static_cast<size_t>(bar->value())).line;
    m_measuredWidth = width;
    for (size_t line = 0; line < m_starts.size(); ++line) setRows(line, countRows(lineBytes(line)));
    rebuildBlocks(0);
    syncScrollBar();
    bar->setValue(atEnd ? bar->maximum() : static_cast<int>(std::min<size_t>(firstRowOf(topLine), INT_MAX)));
    viewport()->update();
}

size_t LogView::firstRowOf(size_t line) const {
    const size_t block = line / kBlockLines;
    uint64_t row = m_blockFirstRow[block];
    for (size_t l = block * kBlockLines; l < line; ++l) row += rowsOf(l);
    return row;
}

LogView::Row LogView::rowAt(size_t row) const {
    if (m_totalRows == 0) return {};
    row = std::min(row, m_totalRows - 1);
    const auto after = std::upper_bound(m_blockFirstRow.begin(), m_blockFirstRow.end(), static_cast<uint64_t>(row));
    const size_t block = static_cast<size_t>(after - m_blockFirstRow.begin()) - 1;
    uint64_t first = m_blockFirstRow[block];
    size_t line = block * kBlockLines;
    while (line + 1 < m_starts.size() && first + rowsOf(line) <= row) {
        first += rowsOf(line);
        ++line;
    }
    return {line, static_cast<size_t>(row - first)};
}

// Lays a line out in the rows its row count was made of: ASCII lines at the
// breaks asciiBreaks finds, other lines as QTextLayout wraps them.
void LogView::layoutLine(size_t line, QTextLayout& layout) const {
    const std::string_view bytes = lineBytes(line);
    const bool ascii = IsPrintableAscii(bytes);
    layout.setText(ascii ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                         : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    layout.setFont(font());
    layout.setTextOption(WrapOption());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    int row = 0;
    if (ascii) {
        std::vector<int> starts;
        asciiBreaks(bytes, &starts);
        starts.push_back(static_cast<int>(bytes.size()));
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            QTextLine textLine = layout.createLine();
            if (!textLine.isValid()) break;
            textLine.setNumColumns(starts[i + 1] - starts[i]);
            textLine.setPosition(QPointF(0, row++ * m_rowHeight));
        }
    } else {
        for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
            textLine.setLineWidth(m_measuredWidth);
            textLine.setPosition(QPointF(0, row++ * m_rowHeight));
        }
    }
    layout.endLayout();
}

// ---- Scrolling and repainting ---------------------------------------------

int LogView::visibleRows() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / m_rowHeight);
}

int LogView::topRow() const {
    return verticalScrollBar()->value();
}

void LogView::scheduleSync() {
    if (m_syncPending) return;
    m_syncPending = true;
    QMetaObject::invokeMethod(this, &LogView::syncScrollBar, Qt::QueuedConnection);
}

// Brings the scroll bar to the row count (and to the end after appends) and
// asks for one repaint.
void LogView::syncScrollBar() {
    m_syncPending = false;
    QScrollBar* bar = verticalScrollBar();
    const int page = visibleRows();
    const size_t maxTop = m_totalRows > static_cast<size_t>(page) ? m_totalRows - static_cast<size_t>(page) : 0;
    bar->setRange(0, static_cast<int>(std::min<size_t>(maxTop, INT_MAX)));
    bar->setPageStep(page);
    if (m_scrollToEnd) {
        m_scrollToEnd = false;
        bar->setValue(bar->maximum());
    }
    viewport()->update();
}

void LogView::ensureCaretVisible() {
    QTextLayout layout;
    layoutLine(m_caret.line, layout);
    const int index = Utf16Index(lineBytes(m_caret.line), m_caret.byte);
    const size_t row = firstRowOf(m_caret.line) + static_cast<size_t>(std::max(0, layout.lineForTextPosition(index).lineNumber()));
    QScrollBar* bar = verticalScrollBar();
    const size_t top = static_cast<size_t>(bar->value());
    const size_t page = static_cast<size_t>(visibleRows());
    if (row < top) {
        bar->setValue(static_cast<int>(row));
    } else if (row >= top + page) {
        bar->setValue(static_cast<int>(row - page + 1));
    }
    viewport()->update();
}

void LogView::scrollContentsBy(int, int) {
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QBrush highlight = palette().brush(QPalette::Highlight);
    QTextCharFormat selectedFormat;
    selectedFormat.setBackground(highlight);
    selectedFormat.setForeground(palette().brush(QPalette::HighlightedText));

    const Pos selFrom = std::min(m_anchor, m_caret);
    const Pos selTo = std::max(m_anchor, m_caret);
    const bool selecting = hasSelection();
    const bool caretShown = m_caretOn && hasFocus();

    const Row first = rowAt(static_cast<size_t>(topRow()));
    int y = kMargin - static_cast<int>(first.sub) * m_rowHeight;
    const int height = viewport()->height();
    for (size_t line = first.line; line < m_starts.size() && y < height; ++line) {
        QTextLayout layout;
        layoutLine(line, layout);
        const QPointF origin(kMargin, y);
        QVector<QTextLayout::FormatRange> selections;
        if (selecting && selFrom.line <= line && line <= selTo.line) {
            const std::string_view bytes = lineBytes(line);
            const int start = line == selFrom.line ? Utf16Index(bytes, selFrom.byte) : 0;
            const int end = line == selTo.line ? Utf16Index(bytes, selTo.byte) : static_cast<int>(layout.text().size());
            if (end > start) selections.push_back({start, end - start, selectedFormat});
            if (line < selTo.line && layout.lineCount() > 0) {
                // The line break is selected too: a space's width of highlight.
                const QTextLine lastRow = layout.lineAt(layout.lineCount() - 1);
                painter.fillRect(QRectF(origin.x() + lastRow.naturalTextWidth(), origin.y() + lastRow.y(),
                                        m_asciiAdvance[' '], m_rowHeight),
                                 highlight);
            }
        }
        layout.draw(&painter, origin, selections);
        if (caretShown && line == m_caret.line) {
            layout.drawCursor(&painter, origin, Utf16Index(lineBytes(line), m_caret.byte), 1);
        }
        y += static_cast<int>(rowsOf(line)) * m_rowHeight;
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayoutAll();
    syncScrollBar();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        m_measuredWidth = -1;
        relayoutAll();
    }
}

// ---- Caret and selection --------------------------------------------------

size_t LogView::lineAt(const QPoint& viewportPoint) const {
    return hitTest(viewportPoint).line;
}

int LogView::caretColumn() const {
    return Utf16Index(lineBytes(m_caret.line), m_caret.byte);
}

LogView::Pos LogView::hitTest(const QPoint& point) const {
    const long long rowOnScreen = static_cast<long long>(std::floor(qreal(point.y() - kMargin) / m_rowHeight));
    const long long row = std::clamp<long long>(topRow() + rowOnScreen, 0,
                                                static_cast<long long>(m_totalRows) - 1);
    const Row at = rowAt(static_cast<size_t>(row));
    QTextLayout layout;
    layoutLine(at.line, layout);
    const QTextLine textLine = layout.lineAt(static_cast<int>(at.sub));
    const int index = textLine.isValid() ? textLine.xToCursor(point.x() - kMargin) : 0;
    return {at.line, ByteIndex(lineBytes(at.line), index)};
}

void LogView::moveCaret(Pos to, bool keepAnchor) {
    m_caret = clampPos(to);
    if (!keepAnchor) m_anchor = m_caret;
    ensureCaretVisible();
    restartBlink();
}

LogView::Pos LogView::clampPos(Pos p) const {
    p.line = std::min(p.line, m_starts.size() - 1);
    p.byte = std::min(p.byte, lineBytes(p.line).size());
    return p;
}

LogView::Pos LogView::previousChar(Pos p) const {
    if (p.byte == 0) return p.line == 0 ? p : Pos{p.line - 1, lineBytes(p.line - 1).size()};
    const std::string_view bytes = lineBytes(p.line);
    do {
        --p.byte;
    } while (p.byte > 0 && IsContinuationByte(bytes[p.byte]));
    return p;
}

LogView::Pos LogView::nextChar(Pos p) const {
    const std::string_view bytes = lineBytes(p.line);
    if (p.byte >= bytes.size()) return p.line + 1 < m_starts.size() ? Pos{p.line + 1, 0} : p;
    do {
        ++p.byte;
    } while (p.byte < bytes.size() && IsContinuationByte(bytes[p.byte]));
    return p;
}

// The place `rows` rows above (negative) or below the caret's row, nearest
// to x (the caret's own x when *x is negative; then *x is set to it).
LogView::Pos LogView::verticalMove(Pos p, int rows, qreal* x) const {
    QTextLayout layout;
    layoutLine(p.line, layout);
    const int index = Utf16Index(lineBytes(p.line), p.byte);
    const QTextLine here = layout.lineForTextPosition(index);
    if (*x < 0) *x = here.isValid() ? here.cursorToX(index) : 0;
    const long long row = static_cast<long long>(firstRowOf(p.line)) + std::max(0, here.lineNumber());
    const long long target = std::clamp<long long>(row + rows, 0, static_cast<long long>(m_totalRows) - 1);
    if (target == row) return p;
    const Row at = rowAt(static_cast<size_t>(target));
    QTextLayout targetLayout;
    layoutLine(at.line, targetLayout);
    const QTextLine textLine = targetLayout.lineAt(static_cast<int>(at.sub));
    return {at.line, ByteIndex(lineBytes(at.line), textLine.isValid() ? textLine.xToCursor(*x) : 0)};
}

// The start or the end of the caret's row; the end of a row that a line
// wraps after stops before the space it broke at.
LogView::Pos LogView::rowEdge(Pos p, bool end) const {
    QTextLayout layout;
    layoutLine(p.line, layout);
    const int index = Utf16Index(lineBytes(p.line), p.byte);
    const QTextLine row = layout.lineForTextPosition(index);
    if (!row.isValid()) return p;
    int target = row.textStart();
    if (end) {
        target = row.textStart() + row.textLength();
        if (row.lineNumber() < layout.lineCount() - 1 && row.textLength() > 0 &&
            layout.text().at(target - 1).isSpace()) {
            --target;
        }
    }
    return {p.line, ByteIndex(lineBytes(p.line), target)};
}

QString LogView::textBetween(Pos from, Pos to) const {
    if (to < from) std::swap(from, to);
    std::string text;
    for (size_t line = from.line; line <= to.line; ++line) {
        const std::string_view bytes = lineBytes(line);
        const size_t start = line == from.line ? from.byte : 0;
        const size_t end = line == to.line ? to.byte : bytes.size();
        text.append(bytes.substr(start, end - start));
        if (line < to.line) text.push_back('\n');
    }
    return QString::fromStdString(text);
}

QString LogView::plainText() const {
    return textBetween({0, 0}, {m_starts.size() - 1, lineBytes(m_starts.size() - 1).size()});
}

QString LogView::selectedText() const {
    return textBetween(m_anchor, m_caret);
}

void LogView::selectAll() {
    m_anchor = {0, 0};
    m_caret = {m_starts.size() - 1, lineBytes(m_starts.size() - 1).size()};
    m_wantedX = -1;
    viewport()->update();
}

void LogView::copy() const {
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void LogView::insertText(const QString& text) {
    replaceRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), text);
}

void LogView::deleteSelection() {
    if (hasSelection()) insertText(QString());
}

void LogView::restartBlink() {
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        m_blinkTimer.start(flash / 2, this);
    } else {
        m_blinkTimer.stop();
    }
    viewport()->update();
}

QMenu* LogView::createContextMenu(QWidget* parent) {
    // The words of Qt's own text fields, so that Qt's translations apply.
    const auto accel = [](QKeySequence::StandardKey key) {
        return QGuiApplication::styleHints()->showShortcutsInContextMenus()
                   ? QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText)
                   : QString();
    };
    auto* menu = new QMenu(parent);
    QAction* copyAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy") +
                                          accel(QKeySequence::Copy));
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All") +
                                               accel(QKeySequence::SelectAll));
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setEnabled(m_text.size() > 0);
    connect(selectAllAction, &QAction::triggered, this, [this] { selectAll(); });
    return menu;
}

// ---- Events -----------------------------------------------------------------

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the field acts on are its own, not the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        const bool plainText = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                               !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plainText || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool LogView::handleNavigation(QKeyEvent* event) {
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    enum What { Previous, Next, Up, Down, RowStart, RowEnd, DocStart, DocEnd, PageUp, PageDown, WordBack, WordOn };
    static const Move kMoves[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
    };
    int what = -1;
    bool select = false;
    for (int i = 0; i < static_cast<int>(std::size(kMoves)); ++i) {
        if (event->matches(kMoves[i].move)) {
            what = i;
        } else if (event->matches(kMoves[i].select)) {
            what = i;
            select = true;
        }
        if (what >= 0) break;
    }
    if (what < 0) return false;

    Pos to = m_caret;
    bool keepX = false;
    switch (what) {
    case Previous:
        // Without Shift an arrow first collapses a selection to its edge.
        to = !select && hasSelection() ? std::min(m_anchor, m_caret) : previousChar(m_caret);
        break;
    case Next:
        to = !select && hasSelection() ? std::max(m_anchor, m_caret) : nextChar(m_caret);
        break;
    case Up:
    case Down:
        to = verticalMove(m_caret, what == Up ? -1 : 1, &m_wantedX);
        keepX = true;
        break;
    case RowStart:
    case RowEnd:
        to = rowEdge(m_caret, what == RowEnd);
        break;
    case DocStart:
        to = {0, 0};
        break;
    case DocEnd:
        to = {m_starts.size() - 1, lineBytes(m_starts.size() - 1).size()};
        break;
    case PageUp:
    case PageDown: {
        const int page = visibleRows();
        to = verticalMove(m_caret, what == PageUp ? -page : page, &m_wantedX);
        keepX = true;
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (what == PageUp ? -page : page));
        break;
    }
    case WordBack: {
        if (m_caret.byte == 0) {
            to = previousChar(m_caret);
            break;
        }
        const std::string_view bytes = lineBytes(m_caret.line);
        size_t i = m_caret.byte;
        while (i > 0 && bytes[i - 1] == ' ') --i;
        while (i > 0 && bytes[i - 1] != ' ') --i;
        to = {m_caret.line, i};
        break;
    }
    case WordOn: {
        const std::string_view bytes = lineBytes(m_caret.line);
        if (m_caret.byte >= bytes.size()) {
            to = nextChar(m_caret);
            break;
        }
        size_t i = m_caret.byte;
        while (i < bytes.size() && bytes[i] != ' ') ++i;
        while (i < bytes.size() && bytes[i] == ' ') ++i;
        to = {m_caret.line, i};
        break;
    }
    default:
        break;
    }
    if (!keepX) m_wantedX = -1;
    moveCaret(to, select);
    return true;
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (handleNavigation(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        copy();
        deleteSelection();
    } else if (event->matches(QKeySequence::Paste)) {
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.isEmpty()) insertText(text);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        insertText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (hasSelection()) {
            deleteSelection();
        } else if (m_caret != Pos{}) {
            replaceRange(previousChar(m_caret), m_caret, QString());
        }
    } else if (event->matches(QKeySequence::Delete)) {
        if (hasSelection()) {
            deleteSelection();
        } else {
            replaceRange(m_caret, nextChar(m_caret), QString());
        }
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Printable text only: Tab, Escape and control characters are not
        // typed into the log (Tab moves the focus before it gets here).
        insertText(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void LogView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) insertText(event->commitString());
    event->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return caretColumn();
    case Qt::ImSurroundingText:
        return lineString(m_caret.line);
    case Qt::ImCursorRectangle: {
        const int line = static_cast<int>(firstRowOf(m_caret.line)) - topRow();
        return QRect(kMargin, kMargin + line * m_rowHeight, 1, m_rowHeight).translated(viewport()->pos());
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_wantedX = -1;
    m_dragging = true;
    moveCaret(hitTest(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
    m_dragPoint = event->position().toPoint();
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    if (outside && !m_dragScrollTimer.isActive()) m_dragScrollTimer.start(50, this);
    if (!outside) m_dragScrollTimer.stop();
    m_caret = hitTest(m_dragPoint);
    ensureCaretVisible();
    restartBlink();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_dragScrollTimer.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The word under the pointer: a run of characters other than spaces.
    const Pos at = hitTest(event->position().toPoint());
    const std::string_view bytes = lineBytes(at.line);
    size_t start = at.byte;
    size_t end = at.byte;
    while (start > 0 && bytes[start - 1] != ' ') --start;
    while (end < bytes.size() && bytes[end] != ' ') ++end;
    m_anchor = {at.line, start};
    m_caret = {at.line, end};
    m_dragging = false;
    ensureCaretVisible();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    m_caretOn = false;
    viewport()->update();
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretOn = !m_caretOn;
        viewport()->update();
    } else if (event->timerId() == m_dragScrollTimer.timerId()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (m_dragPoint.y() < 0 ? -1 : 1));
        m_caret = hitTest(m_dragPoint);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
