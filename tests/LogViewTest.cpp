// The activity log widget, LogView, driven as the operator drives it: real
// key and mouse events, the clipboard, the scroll bar.

#include "LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The text's distance from the viewport's edges.
constexpr int kMargin = 4;

// A window with a field before and after the log, in the panel's font and
// the log's size in the panel.
class LogViewTest : public ::testing::Test {
protected:
    // A fatal failure here, such as the window never becoming active, keeps the test body from
    // running, so no test goes on to check focus or keys in an inactive window.
    void SetUp() override {
        QFont font = window.font();
        // The last family supplies the Chinese glyphs, which the wrapping, selection and editing
        // tests need.
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                          QStringLiteral("WenQuanYi Micro Hei")});
        // A pixel size, unlike a point size, does not vary with the screen's resolution, so what
        // fits in a row stays much the same from one display to another.
        font.setPixelSize(11);
        window.setFont(font);
        // Qt's Tab order follows the order in which the children are created.
        // TabLeavesTheFieldAndEscapeDoesNothing relies on before, log, after. The window owns all
        // three and deletes them with the fixture.
        before = new QLineEdit(&window);
        log = new LogView(&window);
        after = new QLineEdit(&window);
        before->setGeometry(0, 0, 273, 20);
        log->setGeometry(0, 30, 273, 321);
        after->setGeometry(0, 360, 273, 20);
        // An always present bar keeps the viewport's width constant, so lines wrap at the same
        // place before and after the text outgrows the view.
        log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.resize(273, 380);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        log->setFocus();
        // The clipboard outlives each test. Without this, copied() could return text that an
        // earlier test left there.
        QApplication::clipboard()->clear();
    }

    // Events are processed once after the whole batch, so any work the view has posted is done
    // before a test reads the scroll bar or hits a point.
    void append(const QStringList& lines) {
        for (const QString& line : lines) log->appendLine(line);
        QApplication::processEvents();
    }

    int rowHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(log->font()).height())); }
    // The middle of a row of the view, at x pixels into the text.
    QPoint rowPoint(int row, qreal x) const {
        return QPoint(kMargin + static_cast<int>(std::lround(x)),
                      kMargin + row * rowHeight() + rowHeight() / 2);
    }
    qreal advance(const QString& text) const { return QFontMetricsF(log->font()).horizontalAdvance(text); }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent event(type, at, log->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(log->viewport(), &event);
    }
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void wheel(int notches) {
        const QPoint at(20, 20);
        QWheelEvent event(at, log->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(log->viewport(), &event);
    }
    QString copied() {
        QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }
    bool lastLineAtBottom() const {
        const QPoint bottom(kMargin, log->viewport()->height() - kMargin - rowHeight() / 2);
        return log->lineAt(bottom) == log->lineCount() - 1;
    }

    QWidget window;
    QLineEdit* before = nullptr;
    LogView* log = nullptr;
    QLineEdit* after = nullptr;
};

// The number is padded to four digits, as in "0007 text", so the lines differ from one another yet
// have equal length up to 9999.
QStringList Numbered(int count, const QString& text) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QStringLiteral("%1 %2").arg(i, 4, 10, QChar('0')).arg(text);
    return lines;
}

TEST_F(LogViewTest, AppendedLinesShowAndTheViewFollowsTheNewest) {
    EXPECT_EQ(log->lineCount(), 1u);  // the empty field's own line, which the first line fills
    // Each of these lines fits on one row, so scroll bar values, which count rows, can be compared
    // with line numbers below.
    const QStringList lines = Numbered(300, QStringLiteral("CMD: 33 56 31 32 2E 0D 0A"));
    append(lines);
    EXPECT_EQ(log->plainText(), lines.join('\n'));
    EXPECT_EQ(log->lineCount(), 300u);
    QScrollBar* bar = log->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(lastLineAtBottom());
    EXPECT_TRUE(bar->isVisible());

    // The operator scrolls back with the wheel and the page keys; the next
    // line brings the view back to the end.
    wheel(1);
    // One notch moves three rows, Qt's default for wheel scrolling.
    EXPECT_EQ(bar->value(), bar->maximum() - 3);
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(log->lineAt(rowPoint(0, 1)), 0u);
    QTest::keyClick(log, Qt::Key_PageDown);
    // A page moves by exactly pageStep() rows: from the top, the row that was just below the view
    // becomes the first one.
    EXPECT_EQ(bar->value(), bar->pageStep());
    EXPECT_EQ(log->lineAt(rowPoint(0, 1)), static_cast<size_t>(bar->pageStep()));
    append({QStringLiteral("newest")});
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(lastLineAtBottom());
    EXPECT_TRUE(log->plainText().endsWith(QStringLiteral("\nnewest")));
}

TEST_F(LogViewTest, ALongSessionIsKeptAndCtrlACtrlCCopiesItAll) {
    const int count = 100000;
    QString expected;
    // A line has 45 fixed characters, up to five digits and a newline, 51 at most, so 56 a line is
    // enough for the string never to grow while it is built.
    expected.reserve(count * 56);
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("2026-12-17 10:00:00 CMD: 33 56 31 32 2E line %1").arg(i);
        // Calls appendLine() directly and not through append(), so no events run until all the
        // lines are in, as in a burst of traffic.
        log->appendLine(line);
        if (i) expected += QChar('\n');
        expected += line;
    }
    QApplication::processEvents();
    EXPECT_EQ(log->lineCount(), static_cast<size_t>(count));
    EXPECT_TRUE(lastLineAtBottom());
    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(), expected);
    EXPECT_EQ(log->lineCount(), static_cast<size_t>(count));  // the keys typed nothing
}

TEST_F(LogViewTest, LongLinesWrapAtSpacesOrInsideAWordWiderThanTheField) {
    const qreal width = log->viewport()->width() - 2 * kMargin;
    struct Case {
        const char* name;
        QString line;
        bool wordBreak;  // the first row ends where a word does
    };
    const Case cases[] = {
        {"words",
         QStringLiteral("2026-12-15 19:25:25 a long line of several words that must wrap at the width"),
         true},
        {"one long word", QString(80, QChar('7')), false},
        {"Chinese", QStringLiteral("2026-12-15 19:25:24 ") + QString(30, QChar(0x7aef)), false},
    };
    append({QStringLiteral("start")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        append({c.line});
        const size_t line = log->lineCount() - 1;
        // Up from the line's last row, row by row until the line before.
        QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
        int rows = 0;
        for (; log->caretLine() == line && rows < 50; ++rows) QTest::keyClick(log, Qt::Key_Up);
        EXPECT_GT(rows, 1);
        // The first row, as Shift+End selects it from the line's start.
        QTest::keyClick(log, Qt::Key_Down);
        QTest::keyClick(log, Qt::Key_Home);
        ASSERT_EQ(log->caretLine(), line);
        ASSERT_EQ(log->caretColumn(), 0);
        QTest::keyClick(log, Qt::Key_End, Qt::ShiftModifier);
        const QString firstRow = copied();
        EXPECT_FALSE(firstRow.isEmpty());
        EXPECT_LT(firstRow.size(), c.line.size());
        EXPECT_TRUE(c.line.startsWith(firstRow));
        EXPECT_LE(advance(firstRow), width);
        if (c.wordBreak) {
            EXPECT_EQ(c.line.at(firstRow.size()), QChar(' '));  // End stops before the space it broke at
            EXPECT_NE(firstRow.back(), QChar(' '));
        }
        // The rest of the line is on further rows, reached by Down.
        QTest::keyClick(log, Qt::Key_Down);
        EXPECT_EQ(log->caretLine(), line);
        EXPECT_GT(log->caretColumn(), 0);
    }
    // Every row of the last line can be scrolled into view.
    const QStringList longLines = Numbered(100, QString(120, QChar('x')));
    append(longLines);
    QScrollBar* bar = log->verticalScrollBar();
    EXPECT_EQ(static_cast<size_t>(bar->maximum()), log->rowCount() - static_cast<size_t>(bar->pageStep()));
    bar->setValue(0);
    for (int i = 0; i < 1000 && bar->value() < bar->maximum(); ++i) wheel(-1);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(lastLineAtBottom());
    // The bottom row shows the end of the last line.
    const QPoint lastRow(log->viewport()->width() - 2, (bar->pageStep() - 1) * rowHeight() + kMargin + 2);
    mouse(QEvent::MouseButtonPress, lastRow, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, lastRow, Qt::NoButton);
    EXPECT_EQ(log->caretLine(), log->lineCount() - 1);
    EXPECT_EQ(log->caretColumn(), longLines.back().size());
}

TEST_F(LogViewTest, AMouseDragSelectsAndCtrlCCopiesExactlyThat) {
    append({QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("gamma three")});
    // From the start of the first line to just after "beta" on the second.
    drag(rowPoint(0, 0), rowPoint(1, advance(QStringLiteral("beta"))));
    EXPECT_EQ(copied(), QStringLiteral("alpha one\nbeta"));
    // Backwards, from inside the third line to inside the first.
    drag(rowPoint(2, advance(QStringLiteral("gamma"))), rowPoint(0, advance(QStringLiteral("alpha "))));
    EXPECT_EQ(copied(), QStringLiteral("one\nbeta two\ngamma"));
    // Shift+click extends the selection from its anchor.
    mouse(QEvent::MouseButtonPress, rowPoint(1, 0), Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, rowPoint(1, 0), Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(copied(), QStringLiteral("beta two\ngamma"));
    // A click selects nothing, and copying nothing leaves the clipboard.
    mouse(QEvent::MouseButtonPress, rowPoint(0, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, rowPoint(0, 0), Qt::NoButton);
    EXPECT_EQ(copied(), QStringLiteral("beta two\ngamma"));
}

TEST_F(LogViewTest, KeyboardSelectionCopiesExactlyWhatIsSelected) {
    append({QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("端口没连上！")});
    struct Case {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        QString selected;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Case cases[] = {
        {"Shift+Right over a line end",
         {{Qt::Key_Home, ctrl}, {Qt::Key_End, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}},
         QStringLiteral("alpha one\nb")},
        {"Shift+Left from the end",
         {{Qt::Key_End, ctrl}, {Qt::Key_Left, shift}, {Qt::Key_Left, shift}},
         QStringLiteral("上！")},
        {"Shift+Down", {{Qt::Key_Home, ctrl}, {Qt::Key_Down, shift}}, QStringLiteral("alpha one\n")},
        {"Shift+Up",
         {{Qt::Key_End, ctrl}, {Qt::Key_Home, {}}, {Qt::Key_Up, shift}},
         QStringLiteral("beta two\n")},
        {"Shift+Ctrl+End",
         {{Qt::Key_Home, ctrl}, {Qt::Key_Down, {}}, {Qt::Key_End, ctrl | shift}},
         QStringLiteral("beta two\n端口没连上！")},
        {"Ctrl+A", {{Qt::Key_A, ctrl}}, QStringLiteral("alpha one\nbeta two\n端口没连上！")},
        {"an arrow ends a selection",
         {{Qt::Key_A, ctrl}, {Qt::Key_Left, {}}, {Qt::Key_Right, shift}},
         QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->clear();
        for (const auto& [key, mods] : c.keys) QTest::keyClick(log, key, mods);
        EXPECT_EQ(copied(), c.selected);
    }
}

// Qt's Chinese words for its text fields' menu, standing in for qtbase_zh_CN.qm.
class ChineseTextControl : public QTranslator {
public:
    // A null string tells Qt that this translator has no such text, and Qt then falls back to the
    // source words.
    QString translate(const char* context, const char* source, const char*, int) const override {
        // QByteArray compares the characters; == on the bare pointers would compare addresses.
        if (QByteArray(context) != "QWidgetTextControl") return {};
        if (QByteArray(source) == "&Copy") return QStringLiteral("复制(&C)");
        if (QByteArray(source) == "Select All") return QStringLiteral("全选");
        return {};
    }
    // A QTranslator with no file loaded reports itself empty. This one has its words in
    // translate(), so it must say otherwise to be taken as usable.
    bool isEmpty() const override { return false; }
};

TEST_F(LogViewTest, TheContextMenuCopiesAndSelectsAllInQtsTranslatedWords) {
    append({QStringLiteral("alpha one"), QStringLiteral("beta two")});
    std::unique_ptr<QMenu> menu(log->createContextMenu(nullptr));
    QAction* copyAction = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    QAction* selectAllAction = menu->findChild<QAction*>(QStringLiteral("select-all"));
    ASSERT_NE(copyAction, nullptr);
    ASSERT_NE(selectAllAction, nullptr);
    EXPECT_TRUE(copyAction->text().startsWith(QStringLiteral("&Copy")));
    EXPECT_TRUE(selectAllAction->text().startsWith(QStringLiteral("Select All")));
    EXPECT_FALSE(copyAction->isEnabled());  // nothing selected yet
    selectAllAction->trigger();
    menu.reset(log->createContextMenu(nullptr));
    copyAction = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    EXPECT_TRUE(copyAction->isEnabled());
    copyAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha one\nbeta two"));

    ChineseTextControl chinese;
    QCoreApplication::installTranslator(&chinese);
    menu.reset(log->createContextMenu(nullptr));
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("edit-copy"))
                    ->text()
                    .startsWith(QStringLiteral("复制(&C)")));
    EXPECT_TRUE(
        menu->findChild<QAction*>(QStringLiteral("select-all"))->text().startsWith(QStringLiteral("全选")));
}

TEST_F(LogViewTest, TypingEditsTheTextAsInAPlainTextEditor) {
    struct Case {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;  // before typing
        const char* typed;                                            // then typed as text
        std::vector<Qt::Key> after;                                   // then pressed
        QString text;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Case cases[] = {
        {"text at the end", {{Qt::Key_End, ctrl}}, "XY", {}, QStringLiteral("abc\ndef\n端口XY")},
        {"Enter at the start",
         {{Qt::Key_Home, ctrl}},
         "",
         {Qt::Key_Return},
         QStringLiteral("\nabc\ndef\n端口")},
        {"Enter inside a line",
         {{Qt::Key_Home, ctrl}, {Qt::Key_Right, {}}},
         "",
         {Qt::Key_Enter},
         QStringLiteral("a\nbc\ndef\n端口")},
        {"Delete at a line end joins",
         {{Qt::Key_Home, ctrl}, {Qt::Key_End, {}}},
         "",
         {Qt::Key_Delete},
         QStringLiteral("abcdef\n端口")},
        {"Backspace at a line start joins",
         {{Qt::Key_Home, ctrl}, {Qt::Key_Down, {}}, {Qt::Key_Home, {}}},
         "",
         {Qt::Key_Backspace},
         QStringLiteral("abcdef\n端口")},
        {"Backspace inside a line",
         {{Qt::Key_Home, ctrl}, {Qt::Key_Right, {}}},
         "",
         {Qt::Key_Backspace},
         QStringLiteral("bc\ndef\n端口")},
        {"Backspace after a Chinese character",
         {{Qt::Key_End, ctrl}},
         "",
         {Qt::Key_Backspace},
         QStringLiteral("abc\ndef\n端")},
        {"Delete before a Chinese character",
         {{Qt::Key_End, ctrl}, {Qt::Key_Home, {}}},
         "",
         {Qt::Key_Delete},
         QStringLiteral("abc\ndef\n口")},
        {"typing replaces a selection over lines",
         {{Qt::Key_Home, ctrl}, {Qt::Key_Right, {}}, {Qt::Key_Down, shift}},
         "Z",
         {},
         QStringLiteral("aZef\n端口")},
        {"Delete removes a selection", {{Qt::Key_A, ctrl}}, "", {Qt::Key_Delete}, QString()},
        {"Backspace at the very start does nothing",
         {{Qt::Key_Home, ctrl}},
         "",
         {Qt::Key_Backspace},
         QStringLiteral("abc\ndef\n端口")},
        {"Delete at the very end does nothing",
         {{Qt::Key_End, ctrl}},
         "",
         {Qt::Key_Delete},
         QStringLiteral("abc\ndef\n端口")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->selectAll();
        QTest::keyClick(log, Qt::Key_Delete);
        ASSERT_TRUE(log->plainText().isEmpty());
        append({QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("端口")});
        for (const auto& [key, mods] : c.keys) QTest::keyClick(log, key, mods);
        QTest::keyClicks(log, QString::fromLatin1(c.typed));
        for (const Qt::Key key : c.after) QTest::keyClick(log, key);
        EXPECT_EQ(log->plainText(), c.text);
    }
    // Lines still come in at the end after an edit.
    append({QStringLiteral("next")});
    EXPECT_EQ(log->plainText(), QStringLiteral("abc\ndef\n端口\nnext"));
}

TEST_F(LogViewTest, TabLeavesTheFieldAndEscapeDoesNothing) {
    append({QStringLiteral("alpha one")});
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    // Selects "a" first, so that the copy after Escape shows that the selection survived as well
    // as the text.
    QTest::keyClick(log, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(log, Qt::Key_Escape);
    EXPECT_TRUE(log->hasFocus());
    EXPECT_EQ(log->plainText(), QStringLiteral("alpha one"));
    EXPECT_EQ(copied(), QStringLiteral("a"));

    QTest::keyClick(log, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    log->setFocus();
    // Qt reports Shift+Tab as Key_Backtab, so that is the key to send for going backwards.
    QTest::keyClick(log, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Tab, Qt::ControlModifier);  // not text either
    EXPECT_EQ(log->plainText(), QStringLiteral("alpha one"));
}

}  // namespace
