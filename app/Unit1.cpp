#include "Unit1.h"

#include "ErrorBox.h"
#include "Globals.h"
#include "i18n/Settings.h"
#include "Logo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>

namespace {

// The window's designed outer size and place, frame included.
constexpr QSize kOuterSize(495, 556);
constexpr QPoint kOuterPosition(453, 128);

const char* const kLogoFile = "UserLogo/default.jpg";

}  // namespace

AppPaths AppPaths::FromExecutable() {
    const QString folder = QCoreApplication::applicationDirPath();
    return {folder, {QDir(folder).filePath("ports").toStdString(), "/dev", "/sys/class/tty"}};
}

TForm1::TForm1(const AppPaths& paths, QWidget* parent) : QWidget(parent) {
    setupUi(this);
    ApplyFont();
    ComboBox_COM->setCompleter(nullptr);  // what is typed there is never completed or read
    move(kOuterPosition);
    ConnectHandlers();

    // 1. The serial ports present, with the overrides beside the program.
    SetPortListRoots(paths.ports);
    Button_reflashClick();
    // 2. The program's folder becomes the working directory; a failure
    //    leaves relative paths on the folder the program was started in.
    QDir::setCurrent(paths.programFolder);
    // 3.-5. Settings, captions, and the LED panel (disabled until ticked).
    ReadSettings();
    ApplyCaptions();
    UpdateLedPanelState();
    // 6. The logo; without it the window is not shown.
    LoadLogo();
}

TForm1::~TForm1() = default;

void TForm1::ConnectHandlers() {
    connect(Button_reflash, &QPushButton::clicked, this, &TForm1::Button_reflashClick);
    connect(com_connect, &QPushButton::clicked, this, &TForm1::com_connectClick);
    connect(language_select, &QPushButton::clicked, this, &TForm1::language_selectClick);
    ConnectCommandHandlers();
    ConnectLedHandlers();
}

void TForm1::ApplyFont() {
    // 8 point at 96 dots per inch; the CJK family draws the Chinese captions.
    QFont base = font();
    base.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    base.setPixelSize(11);
    setFont(base);

    QFont step = base;
    step.setPixelSize(13);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("-") || button->text() == QLatin1String("+")) {
            button->setFont(step);
        }
    }
}

void TForm1::ReadSettings() {
    const PanelSettings settings = ReadPanelSettings(kSettingsFile);
    LanguageIndex = settings.languageIndex;
    CaptionTable[2 * kPairWindowTitle] = settings.titleChinese;
    CaptionTable[2 * kPairWindowTitle + 1] = settings.titleEnglish;
}

void TForm1::LoadLogo() {
    const LogoResult logo = ::LoadLogo(QString::fromLatin1(kLogoFile), Image1->size());
    if (logo.image.isNull()) throw PanelError(logo.error);
    Image1->setPixmap(QPixmap::fromImage(logo.image));
}

void TForm1::AppendLogLine(const QString& text) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss "));
    Memo1->appendPlainText(stamp + text);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_outerSizeFitted) return;
    m_outerSizeFitted = true;
    // The frame's size is known only once the window system has framed the
    // window; until then the client area stands for the outer size.
    QTimer::singleShot(0, this, &TForm1::FitOuterSize);
}

void TForm1::FitOuterSize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0) return;
    resize(kOuterSize - frame);
    move(kOuterPosition);
}
