#include "QtPanel.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QCursor>

#include "faces/ListCompletion.h"
#include "faces/WindowFrame.h"
#include "form/PanelTables.h"
#include "protocol/Commands.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include "LogView.h"

#include <algorithm>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtPanel::QtPanel(QWidget* parent) : QWidget(parent) {
    // The font comes before the widgets, so that each is made with it: a
    // line edit lays its text out (and loads its font) as it is made, and
    // would do both again for a font set afterwards.
    ApplyFont();
    setupUi(this);
    // One walk over the widgets rather than one search per control.
    QHash<QString, QWidget*> byName;
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (!byName.contains(widget->objectName())) byName.insert(widget->objectName(), widget);
    }
    for (size_t i = 0; i < kControlCount; ++i) {
        m_controls[i] = byName.value(QString::fromLatin1(kControlNames[i]));
        Q_ASSERT_X(m_controls[i], "QtPanel", kControlNames[i]);
    }
    KeepUnseenControlsOutOfTheTabOrder();
    ApplyStepFont();
    PaintColourSquares();
    ComboBox_COM->setCompleter(nullptr);  // what is typed there is never completed or read
    for (QComboBox* combo : {ComboBox1, ComboBox2, ComboBox3}) {
        // Qt's defaults for an editable combo box, made explicit: they are
        // the completion rule both faces follow.
        QCompleter* completer = combo->completer();
        completer->setCompletionMode(QCompleter::InlineCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setModelSorting(QCompleter::UnsortedModel);
    }
    WatchTypedLists();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->hasScaledContents()) continue;  // the logo's picture box
        m_designedWidth[label] = label->width();
        FitLabel(label);
    }
    // Enter presses the focused button, as Space does, however it got the
    // focus (a plain widget's buttons take only Space).
    for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
    move(kDesignedFrame.x, kDesignedFrame.y);
}

void QtPanel::KeepUnseenControlsOutOfTheTabOrder() {
    // A group box clips what lies beyond its edges: four buttons of the form
    // lie wholly beyond GroupBox1's, so the operator never sees them. A key
    // on such a control would send a command with nothing on screen: it
    // takes no focus. The tab order of the seen controls stays as designed.
    for (QWidget* widget : findChildren<QWidget*>()) {
        QWidget* box = widget->parentWidget();
        if (box && box != this && !QRect(QPoint(0, 0), box->size()).intersects(widget->geometry())) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
}

void QtPanel::FitLabel(QLabel* label) {
    // A label grows to its text, never below its designed width, so that no
    // caption is cut in either language.
    const auto designed = m_designedWidth.find(label);
    if (designed == m_designedWidth.end()) return;
    const QMargins margins = label->contentsMargins();
    const int needed =
        label->fontMetrics().horizontalAdvance(label->text()) + margins.left() + margins.right();
    label->resize(std::max(designed->second, needed), label->height());
}

void QtPanel::WatchTypedLists() {
    // An editable list whose text the operator typed, with the list closed,
    // has the entry selected that its text shows (ListCompletion.h; the
    // scene, input and output lists complete inline, as Qt's editable combo
    // boxes do by default: first entry, case ignored) or, in the port list,
    // none. Choosing an entry (mouse, arrow keys, the dropped list) selects
    // it.
    for (QComboBox* combo : {ComboBox_COM, ComboBox1, ComboBox2, ComboBox3}) {
        const size_t index = IndexOf(combo);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo, index] {
            if (!combo->view()->isVisible()) m_typed[index] = true;
        });
        connect(combo, &QComboBox::activated, this, [this, index] { m_typed[index] = false; });
        // Enter in the text does not look the text up among the entries.
        combo->lineEdit()->installEventFilter(this);
        // The arrow keys move on from the entry the typed text shows.
        if (CompletesTypedText(static_cast<Control>(index))) combo->installEventFilter(this);
    }
}

bool QtPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (auto* combo = qobject_cast<QComboBox*>(watched)) {
        // Up, Down, Page Up and Page Down choose relative to the current
        // entry: after typing, that is the entry the text shows.
        const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                           key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        const size_t index = IndexOf(combo);
        if (moves && m_typed[index]) {
            const int shown = SelectedIndex(static_cast<Control>(index));
            m_typed[index] = false;
            combo->setCurrentIndex(shown);
        }
        return QWidget::eventFilter(watched, event);
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || key->modifiers() & ~Qt::KeypadModifier) return QWidget::eventFilter(watched, event);
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (button->isEnabled()) button->click();
        return true;
    }
    // A list's text: Enter is no choice of an entry.
    return true;
}

QtPanel::~QtPanel() {
    Disconnect();
}

void QtPanel::Connect(::TForm1& form) {
    for (const FormEventBinding& binding : FormEventBindings()) {
        auto run = [&form, handler = binding.handler] { (form.*handler)(); };
        QWidget* widget = ControlWidget(binding.control);
        if (binding.event == ::TForm1::Event::Click) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            m_connections.push_back(connect(button, &QAbstractButton::clicked, this, run));
        } else {
            // Every movement notice runs the change operation: a new
            // position, a key or wheel action (even one that cannot move the
            // slider), and the end of a drag (even one that ended where it
            // began).
            auto* slider = qobject_cast<QSlider*>(widget);
            m_connections.push_back(connect(slider, &QSlider::valueChanged, this, run));
            m_connections.push_back(connect(slider, &QSlider::actionTriggered, this, run));
            m_connections.push_back(connect(slider, &QSlider::sliderReleased, this, run));
        }
    }
}

void QtPanel::Disconnect() {
    for (const QMetaObject::Connection& c : m_connections) disconnect(c);
    m_connections.clear();
}

void QtPanel::SetLanguage(uint8_t languageIndex) {
    // Qt's standard buttons and context menus follow the captions, from
    // Debian's translations of Qt; without them they stay English.
    const bool chinese = languageIndex == 0;
    if (chinese && m_qtChinese.isEmpty()) {
        static_cast<void>(m_qtChinese.load(QStringLiteral("qtbase_zh_CN"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    }
    if (chinese && !m_qtChinese.isEmpty()) {
        QCoreApplication::installTranslator(&m_qtChinese);
    } else {
        QCoreApplication::removeTranslator(&m_qtChinese);
    }
}

void QtPanel::SetCaption(Control control, const std::string& text) {
    QWidget* widget = ControlWidget(control);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(FromUtf8(text));
        FitLabel(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(FromUtf8(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(FromUtf8(text));
    }
}

void QtPanel::SetTitle(const std::string& text) {
    // Qt reads "[*]" in a title as the place of its modified mark and drops
    // it; doubled, it shows as itself. The title shows what the settings say.
    setWindowTitle(FromUtf8(text).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

void QtPanel::SetToolTip(Control control, const std::string& text) {
    ControlWidget(control)->setToolTip(FromUtf8(text));
}

int QtPanel::SelectedIndex(Control list) const {
    auto* combo = qobject_cast<QComboBox*>(ControlWidget(list));
    if (!m_typed[ControlIndex(list)]) return combo->currentIndex();
    if (!CompletesTypedText(list)) return -1;
    std::vector<std::u16string> entries;
    for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdU16String());
    return EntryShown(entries, combo->currentText().toStdU16String());
}

void QtPanel::FillList(Control list, const std::vector<std::string>& items) {
    auto* combo = qobject_cast<QComboBox*>(ControlWidget(list));
    m_typed[ControlIndex(list)] = false;
    combo->clear();
    combo->clearEditText();
    for (const std::string& item : items) combo->addItem(FromUtf8(item));
    combo->setCurrentIndex(-1);
}

void QtPanel::Select(Control list, int index) {
    auto* combo = qobject_cast<QComboBox*>(ControlWidget(list));
    m_typed[ControlIndex(list)] = false;
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int QtPanel::SliderPosition(Control slider) const {
    // During a drag or an action the position leads the committed value.
    return qobject_cast<QSlider*>(ControlWidget(slider))->sliderPosition();
}

void QtPanel::SetSliderPosition(Control slider, int position) {
    auto* widget = qobject_cast<QSlider*>(ControlWidget(slider));
    const QSignalBlocker quiet(widget);  // the form runs the change operation itself
    widget->setValue(position);
}

bool QtPanel::IsChecked(Control checkBox) const {
    return qobject_cast<QAbstractButton*>(ControlWidget(checkBox))->isChecked();
}

void QtPanel::SetEnabled(Control control, bool enabled) {
    ControlWidget(control)->setEnabled(enabled);
}

std::u16string QtPanel::Text(Control edit) const {
    return qobject_cast<QLineEdit*>(ControlWidget(edit))->text().toStdU16String();
}

void QtPanel::AppendLogLine(const std::string& line) {
    Memo1->appendLine(line);
}

void QtPanel::ShowMessageBox(BoxIcon icon, const std::string& title, const std::string& text) {
    QMessageBox box(icon == BoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Information,
                    FromUtf8(title), FromUtf8(text), QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

void QtPanel::ShowLogo(const Picture& picture) {
    const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                       QImage::Format_RGB888);
    Image1->setPixmap(QPixmap::fromImage(image));  // copies the pixels
}

void QtPanel::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtPanel::CallSoon(std::function<void()> work) {
    // A queued call into this window's thread; dropped with the window.
    QMetaObject::invokeMethod(
        this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

void QtPanel::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtPanel::ApplyFont() {
    // 8 point at 96 dots per inch; the CJK family draws the Chinese captions.
    QFont base = font();
    base.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    base.setPixelSize(11);
    setFont(base);
}

void QtPanel::ApplyStepFont() {
    QFont step = font();
    step.setPixelSize(13);
    for (const LedRow& row : kLedRows) {
        ControlWidget(row.minus)->setFont(step);
        ControlWidget(row.plus)->setFont(step);
    }
}

void QtPanel::PaintColourSquares() {
    // A plain square of the size it is shown at.
    const QSize size(17, 17);
    for (const ColourButton& colour : kColourButtons) {
        QPixmap square(size);
        square.fill(QColor::fromRgb(kColourChoices[colour.choice]));
        auto* button = qobject_cast<QPushButton*>(ControlWidget(colour.button));
        button->setIcon(QIcon(square));
        button->setIconSize(size);
    }
}

void QtPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_outerSizeFitted) return;
    m_outerSizeFitted = true;
    // The frame's size is known only once the window manager has framed the
    // window, which may come after the first show: watch for it a while and
    // fit whenever it is new.
    auto* watch = new QTimer(this);
    watch->setInterval(50);
    connect(watch, &QTimer::timeout, this, [this, watch, rounds = 0]() mutable {
        FitOuterSize();
        if (++rounds >= 60) watch->deleteLater();  // three seconds
    });
    watch->start();
    FitOuterSize();
}

void QtPanel::FitOuterSize() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // The designed outer size and place, frame included; on a screen too
    // small for it (a scaled desktop), moved and if need be shrunk to stay
    // on the screen.
    FrameBox frameBox = kDesignedFrame;
    if (const QScreen* screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        frameBox = KeepOnScreen(frameBox, {free.x(), free.y(), free.width(), free.height()});
    }
    const QRect outer(frameBox.x, frameBox.y, frameBox.width, frameBox.height);
    // Again whenever it differs: the manager may place the window after the
    // frame is known. The window's own frame geometry is read, not the
    // widget's: the widget learns of a new frame only when it is moved or
    // resized, and a manager that frames the window where it stands does
    // neither.
    if (windowHandle() && windowHandle()->frameGeometry() == outer) return;
    const QSize client(outer.width() - frame.left() - frame.right(),
                       outer.height() - frame.top() - frame.bottom());
    resize(client);
    move(outer.topLeft());
}
