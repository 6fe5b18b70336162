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

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The gap between the frame and the text, as in Qt's text fields.
constexpr int kMargin = 4;

// UTF-16 code units up to a byte offset of valid UTF-8.
int Utf16Index(std::string_view text, size_t byte) {
    int units = 0;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        // Continuation bytes add nothing, and a lead byte from 0xf0 up begins a four-byte
        // sequence, which takes a surrogate pair. "a", "é" and an emoji are 1 + 2 + 4 = 7 bytes
        // and count 1 + 1 + 2 = 4 units.
        if ((u & 0xc0) == 0x80) continue;
        units += u >= 0xf0 ? 2 : 1;
    }
    return units;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The bar counts rows, not pixels, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    // Comes before the width, so that the model has the font's advances when it is told where to
    // wrap.
    measureFont();
    m_model.SetWidth(wrapWidth());
}

LogView::~LogView() = default;

void LogView::appendLine(const QString& line) {
    // The array must stay alive through the call: the string_view only points into it.
    const QByteArray utf8 = line.toUtf8();
    appendLine(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void LogView::appendLine(std::string_view utf8) {
    m_model.AppendLine(utf8);
    scheduleSync();
}

// ---- Measuring and scrolling ------------------------------------------------

void LogView::measureFont() {
    const QFontMetricsF metrics(font());
    // The metrics are captured by value, as the model keeps calling this after measureFont() has
    // returned. They stay those of the old font until measureFont() runs again.
    m_model.SetMeasure([metrics](char32_t c) { return metrics.horizontalAdvance(QString::fromUcs4(&c, 1)); });
    // Rounded up so that rows do not overlap, and at least 1 because visibleRows() and hitTest()
    // divide by it.
    m_rowHeight = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    m_ascent = static_cast<int>(std::ceil(metrics.ascent()));
    m_model.SetVisibleRows(static_cast<size_t>(visibleRows()));
}

// A viewport 200 pixels wide gives 200 - 8 - 1 = 191. One narrower than its margins still gives 1,
// never zero or less.
qreal LogView::wrapWidth() const {
    // One pixel more kept free for the caret at a row's end.
    return std::max<qreal>(1, viewport()->width() - 2 * kMargin - 1);
}

// Counts whole rows only: a height of 100 with rows of 15 gives 92 / 15 = 6, though paintEvent()
// also draws the seventh row, cut off by the edge.
int LogView::visibleRows() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / m_rowHeight);
}

void LogView::scheduleSync() {
    if (m_syncPending) return;
    // The first append of a burst posts the call, and the later ones return above until
    // syncScrollBar() clears the flag.
    m_syncPending = true;
    QMetaObject::invokeMethod(this, &LogView::syncScrollBar, Qt::QueuedConnection);
}

void LogView::syncScrollBar() {
    m_syncPending = false;
    QScrollBar* bar = verticalScrollBar();
    // setRange() and setValue() can both call scrollContentsBy() at once. Without the flag, a
    // value the bar has merely clamped to its new range would be written back as the model's top
    // row.
    m_syncing = true;
    // The range goes before the value, which the bar would otherwise clamp to the old range. Both
    // are capped because the bar takes an int while the model counts in size_t.
    bar->setRange(0, static_cast<int>(std::min<size_t>(m_model.MaxTopRow(), INT_MAX)));
    bar->setPageStep(visibleRows());
    bar->setValue(static_cast<int>(std::min<size_t>(m_model.TopRow(), INT_MAX)));
    m_syncing = false;
    viewport()->update();
}

void LogView::changed() {
    syncScrollBar();
    restartBlink();
}

// The distances are ignored: the whole viewport is repainted from the model's top row, so no
// pixels are shifted.
void LogView::scrollContentsBy(int, int) {
    if (!m_syncing) m_model.ScrollTo(verticalScrollBar()->value());
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QColor text = palette().color(QPalette::Text);
    const QColor selectedText = palette().color(QPalette::HighlightedText);
    const QBrush highlight = palette().brush(QPalette::Highlight);
    const auto [selFrom, selTo] = m_model.Selection();
    const bool selecting = m_model.HasSelection();
    const LogModel::Pos caret = m_model.Caret();
    const bool caretShown = m_caretOn && hasFocus();
    // The row is looked up only when the caret is to be drawn; the 0 is never used, since the
    // drawing below tests caretShown first.
    const size_t caretRow = caretShown ? m_model.RowOf(caret) : 0;
    const qreal space = m_model.WidthOf(" ");

    const size_t top = m_model.TopRow();
    const int height = viewport()->height();
    int y = kMargin;
    for (size_t r = top; r < m_model.RowCount() && y < height; ++r, y += m_rowHeight) {
        const LogModel::Row row = m_model.RowAt(r);
        const std::string_view line = m_model.Line(row.line);
        const std::string_view bytes = line.substr(row.begin, row.end - row.begin);
        const qreal baseline = y + m_ascent;
        // Both at the row's end means that nothing is selected in this row.
        size_t from = row.end;
        size_t to = row.end;
        if (selecting && selFrom.line <= row.line && row.line <= selTo.line) {
            // A wrapped line spans several rows, so the selection's ends may lie outside this one.
            // For a row of bytes 10 to 20, a selection of bytes 5 to 14 clamps to 10 and 14, while
            // one of 25 to 30 clamps to 20 and 20, which is empty and drawn as plain text.
            from = row.line == selFrom.line ? std::clamp(selFrom.byte, row.begin, row.end) : row.begin;
            to = row.line == selTo.line ? std::clamp(selTo.byte, row.begin, row.end) : row.end;
        }
        if (from >= to) {
            painter.setPen(text);
            painter.drawText(QPointF(kMargin, baseline), FromUtf8(bytes));
        } else {
            // Before, in and after the selection, each where the model
            // measures it.
            const qreal x1 = kMargin + m_model.WidthOf(line.substr(row.begin, from - row.begin));
            const qreal x2 = x1 + m_model.WidthOf(line.substr(from, to - from));
            // The highlight is painted first, as it would otherwise cover the text.
            painter.fillRect(QRectF(x1, y, x2 - x1, m_rowHeight), highlight);
            painter.setPen(text);
            painter.drawText(QPointF(kMargin, baseline), FromUtf8(line.substr(row.begin, from - row.begin)));
            painter.drawText(QPointF(x2, baseline), FromUtf8(line.substr(to, row.end - to)));
            painter.setPen(selectedText);
            painter.drawText(QPointF(x1, baseline), FromUtf8(line.substr(from, to - from)));
        }
        // On a wrapped line only the row that reaches the line's end gets this, and the
        // selection's last line is left out because its break lies beyond the selection.
        if (selecting && row.end == line.size() && selFrom.line <= row.line && row.line < selTo.line) {
            // The line break is selected too: a space's width of highlight.
            painter.fillRect(QRectF(kMargin + m_model.WidthOf(bytes), y, space, m_rowHeight), highlight);
        }
        if (caretShown && r == caretRow) {
            const qreal x = kMargin + m_model.XOf(caret);
            painter.fillRect(QRectF(x, y, 1, m_rowHeight), text);
        }
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Both the row count and the wrap width depend on the viewport's size, so the model gets them
    // before the scroll bar is set from it.
    m_model.SetVisibleRows(static_cast<size_t>(visibleRows()));
    m_model.SetWidth(wrapWidth());
    syncScrollBar();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        syncScrollBar();
    }
}

// ---- Caret and selection --------------------------------------------------

size_t LogView::lineAt(const QPoint& viewportPoint) const {
    return hitTest(viewportPoint).line;
}

int LogView::caretColumn() const {
    const LogModel::Pos caret = m_model.Caret();
    return Utf16Index(m_model.Line(caret.line), caret.byte);
}

LogModel::Pos LogView::hitTest(const QPoint& point) const {
    const long long rowOnScreen =
        static_cast<long long>(std::floor(qreal(point.y() - kMargin) / m_rowHeight));
    const long long row = std::max<long long>(0, static_cast<long long>(m_model.TopRow()) + rowOnScreen);
    return m_model.PosAt(static_cast<size_t>(row), point.x() - kMargin);
}

QString LogView::plainText() const {
    return QString::fromStdString(m_model.Text());
}

QString LogView::selectedText() const {
    return QString::fromStdString(m_model.SelectedText());
}

void LogView::selectAll() {
    m_model.SelectAll();
    viewport()->update();
}

void LogView::copy() const {
    // With nothing selected, the clipboard keeps what it has.
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

// Typed characters, line breaks, pasted text and input method commits all come through here, and
// so does Cut, with an empty text.
void LogView::insertText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    m_model.InsertText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    changed();
}

void LogView::restartBlink() {
    // Starts with the caret on, so that it stays visible while the operator types or moves it.
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        // The flash time covers a full on and off cycle, so 1000 ms toggles the caret every 500
        // ms. At zero or below the timer stops and the caret stays on.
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
    QAction* selectAllAction = menu->addAction(
        QCoreApplication::translate("QWidgetTextControl", "Select All") + accel(QKeySequence::SelectAll));
    selectAllAction->setObjectName(QStringLiteral("select-all"));
    selectAllAction->setEnabled(m_model.LineCount() > 1 || !m_model.Line(0).empty());
    connect(selectAllAction, &QAction::triggered, this, [this] { selectAll(); });
    return menu;
}

// ---- Events -----------------------------------------------------------------

bool LogView::event(QEvent* event) {
    // Qt asks this before it tries shortcuts; accepting makes the key arrive as an ordinary key
    // press.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the field acts on are its own, not the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        // Text typed with Ctrl, Alt or Meta is not claimed here, so menu and button shortcuts of
        // the window still work while the log has the focus.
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
    using Move = LogModel::Move;
    struct Key {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Move to;
    };
    // Matching by standard key follows the platform's own bindings. Each entry pairs the sequence
    // that moves the caret with the one that selects on the way.
    static const Key kKeys[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::PreviousChar},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::NextChar},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::PreviousRow},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::NextRow},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::RowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::RowEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::TextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::TextEnd},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PageUp},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::PageDown},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::PreviousWord},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::NextWord},
    };
    for (const Key& key : kKeys) {
        const bool move = event->matches(key.move);
        if (move || event->matches(key.select)) {
            // The second argument is true when the selecting sequence matched: the selection is
            // then extended to the new place instead of dropped.
            m_model.MoveCaret(key.to, !move);
            changed();
            return true;
        }
    }
    return false;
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
        // Inserting an empty text over the selection removes it, after copy() has saved it.
        if (hasSelection()) insertText(QString());
    } else if (event->matches(QKeySequence::Paste)) {
        const QString text = QGuiApplication::clipboard()->text();
        // A clipboard without text, such as one holding an image, leaves the selection in place.
        if (!text.isEmpty()) insertText(text);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        insertText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        // Shift makes no difference to Backspace; with another modifier the key does not come
        // here.
        m_model.Backspace();
        changed();
    } else if (event->matches(QKeySequence::Delete)) {
        m_model.Delete();
        changed();
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Printable text only: Tab, Escape and control characters are not
        // typed into the log (Tab moves the focus before it gets here).
        insertText(event->text());
    } else {
        // Left to the parent widget, which may have a use for the key.
        event->ignore();
        return;
    }
    event->accept();
}

void LogView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text enters the log; text still being composed is not inserted.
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
            return FromUtf8(m_model.Line(m_model.Caret().line));
        case Qt::ImCursorRectangle: {
            const LogModel::Pos caret = m_model.Caret();
            const long long row =
                static_cast<long long>(m_model.RowOf(caret)) - static_cast<long long>(m_model.TopRow());
            const int x = kMargin + static_cast<int>(m_model.XOf(caret));
            return QRect(x, kMargin + static_cast<int>(row) * m_rowHeight, 1, m_rowHeight)
                .translated(viewport()->pos());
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
    m_dragging = true;
    // With Shift held, the click extends the selection as a drag does.
    m_model.SetCaret(hitTest(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    changed();
    event->accept();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
    m_dragPoint = event->position().toPoint();
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    // Not restarted while it runs, or steady mouse movement outside the view would keep putting
    // off the next tick.
    if (outside && !m_dragScrollTimer.isActive()) m_dragScrollTimer.start(50, this);
    if (!outside) m_dragScrollTimer.stop();
    m_model.SetCaret(hitTest(m_dragPoint), true);
    changed();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_dragScrollTimer.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_model.SelectWordAt(hitTest(event->position().toPoint()));
    // Moving the mouse with the button still down then leaves the selected word as it is.
    m_dragging = false;
    changed();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself when
    // closed.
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
    // The caret goes off with the timer; restartBlink() brings both back when the focus returns.
    m_caretOn = false;
    viewport()->update();
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretOn = !m_caretOn;
        viewport()->update();
    } else if (event->timerId() == m_dragScrollTimer.timerId()) {
        // Each tick scrolls one row and then tests the last drag point against the new top row, so
        // the selection keeps growing while the mouse is held still outside the view.
        m_model.ScrollBy(m_dragPoint.y() < 0 ? -1 : 1);
        m_model.SetCaret(hitTest(m_dragPoint), true);
        changed();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
