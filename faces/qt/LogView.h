#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include "log/LogModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QMenu;

// The panel's activity log: a multi-line plain text field that a session of
// months fills with command echoes. The text, its rows, the caret and the
// selection are the LogModel's (which keeps the newest 1,000,000 lines);
// this view paints the rows in view and turns Qt's events into the model's
// moves and edits.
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
    bool hasSelection() const { return m_model.HasSelection(); }
    size_t lineCount() const { return m_model.LineCount(); }
    // Rows after wrapping, over all lines.
    size_t rowCount() const { return m_model.RowCount(); }
    // The line shown at a point of the viewport (the nearest line for a
    // point above or below the text).
    size_t lineAt(const QPoint& viewportPoint) const;
    // The caret: its line and its offset in that line in UTF-16 code units.
    size_t caretLine() const { return m_model.Caret().line; }
    int caretColumn() const;
    const LogModel& model() const { return m_model; }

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
    void measureFont();
    qreal wrapWidth() const;
    int visibleRows() const;
    void scheduleSync();
    // Brings the scroll bar to the model's rows and top, and repaints.
    void syncScrollBar();
    // After a move or an edit: the view where the model put it.
    void changed();
    LogModel::Pos hitTest(const QPoint& viewportPoint) const;
    bool handleNavigation(QKeyEvent* event);
    void insertText(const QString& text);
    void restartBlink();

    LogModel m_model;
    int m_rowHeight = 1;
    int m_ascent = 0;
    bool m_caretOn = false;
    bool m_syncPending = false;
    bool m_syncing = false;  // the scroll bar follows the model: no move back
    bool m_dragging = false;
    QPoint m_dragPoint;
    QBasicTimer m_blinkTimer;
    QBasicTimer m_dragScrollTimer;
};
