#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QMenu;
class QTextLayout;

// The panel's activity log: a multi-line plain text field that a session of
// months fills with command echoes and never trims. QPlainTextEdit keeps a
// text block with its layout for every line (about 1 KiB a line); this view
// keeps the text as one UTF-8 string with the start of each line, and per
// line only the number of rows it wraps to, so that a line costs little more
// than its characters. Only the rows in view are laid out and painted.
//
// It behaves as the window's plain text field: each appended line is
// scrolled into view; the text wraps at the width (at spaces, or anywhere in
// a word wider than the field); the operator selects with the mouse or the
// keyboard, copies (Ctrl+C, context menu), and types into it as into a
// plain text editor (nothing typed is kept beyond the session). Tab moves
// the focus on, as in every other control of the window.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Adds a line at the end and scrolls to it. A line break inside starts
    // further lines. O(1) amortised: the scroll bar and the repaint follow
    // once the event loop runs, so a burst of appends costs one repaint.
    void appendLine(std::string_view utf8);
    void appendLine(const QString& line);

    // The whole text, lines joined by "\n".
    QString plainText() const;
    QString selectedText() const;
    bool hasSelection() const { return m_anchor != m_caret; }
    size_t lineCount() const { return m_starts.size(); }
    // Rows after wrapping, over all lines.
    size_t rowCount() const { return m_totalRows; }
    // The line shown at a point of the viewport (the nearest line for a
    // point above or below the text).
    size_t lineAt(const QPoint& viewportPoint) const;
    // The caret: its line and its offset in that line in UTF-16 code units.
    size_t caretLine() const { return m_caret.line; }
    int caretColumn() const;

    void selectAll();
    void copy() const;
    // The context menu: Copy and Select All, in the words (and so the
    // translations) of Qt's own text fields. The caller owns it.
    QMenu* createContextMenu(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A place in the text: a line, and a byte offset in its UTF-8 text that
    // starts a character.
    struct Pos {
        size_t line = 0;
        size_t byte = 0;
        bool operator==(const Pos& o) const { return line == o.line && byte == o.byte; }
        bool operator!=(const Pos& o) const { return !(*this == o); }
        bool operator<(const Pos& o) const { return line < o.line || (line == o.line && byte < o.byte); }
    };
    // A row on screen: a line and its n-th wrapped row.
    struct Row {
        size_t line = 0;
        size_t sub = 0;
    };

    // Storage.
    std::string_view lineBytes(size_t line) const;
    QString lineString(size_t line) const;
    void replaceRange(Pos from, Pos to, const QString& text);

    // Wrapping and the row index.
    void measureFont();
    qreal wrapWidth() const;
    uint32_t countRows(std::string_view text) const;
    void asciiBreaks(std::string_view text, std::vector<int>* starts) const;
    void setRows(size_t line, uint32_t rows);
    uint32_t rowsOf(size_t line) const;
    void rebuildBlocks(size_t fromLine);
    void relayoutAll();
    size_t firstRowOf(size_t line) const;
    Row rowAt(size_t row) const;
    void layoutLine(size_t line, QTextLayout& layout) const;

    // Scrolling and repainting.
    int visibleRows() const;
    void scheduleSync();
    void syncScrollBar();
    void ensureCaretVisible();
    int topRow() const;

    // Caret and selection.
    Pos hitTest(const QPoint& viewportPoint) const;
    void moveCaret(Pos to, bool keepAnchor);
    Pos previousChar(Pos p) const;
    Pos nextChar(Pos p) const;
    Pos verticalMove(Pos p, int rows, qreal* x) const;
    Pos rowEdge(Pos p, bool end) const;
    QString textBetween(Pos from, Pos to) const;
    void insertText(const QString& text);
    void deleteSelection();
    Pos clampPos(Pos p) const;
    bool handleNavigation(QKeyEvent* event);
    void restartBlink();

    std::string m_text;             // every line's UTF-8 text, back to back
    std::vector<uint64_t> m_starts; // where each line starts in m_text
    std::vector<uint8_t> m_rows;    // rows of each line; kManyRows: see m_manyRows
    std::unordered_map<size_t, uint32_t> m_manyRows;
    // Rows before each block of kBlockLines lines, for finding a row's
    // line and a line's row without summing every line.
    std::vector<uint64_t> m_blockFirstRow;
    size_t m_totalRows = 0;

    qreal m_asciiAdvance[128] = {};
    qreal m_measuredWidth = -1;  // the wrap width m_rows were counted at
    int m_rowHeight = 1;
    int m_ascent = 0;

    Pos m_anchor;
    Pos m_caret;
    qreal m_wantedX = -1;  // the caret's x kept across Up and Down
    bool m_caretOn = false;
    bool m_syncPending = false;
    bool m_scrollToEnd = false;  // an append asks for the last row at the next sync
    bool m_dragging = false;
    QPoint m_dragPoint;
    QBasicTimer m_blinkTimer;
    QBasicTimer m_dragScrollTimer;
};
