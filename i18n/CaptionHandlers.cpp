// TForm1's captions: every translated text of the window from CaptionTable,
// and the button that switches the language.

#include "app/ErrorBox.h"
#include "app/Globals.h"
#include "app/Unit1.h"
#include "i18n/Settings.h"

// LanguageIndex is read once here, so a later change shows only when this runs again, as
// language_selectClick does. The com_connect caption likewise follows SerialPort.IsOpened() at the
// time of the call.
void TForm1::ApplyCaptions() {
    const uint8_t language = LanguageIndex;
    auto caption = [language](int pair) {
        return QString::fromStdString(CaptionTable[CaptionEntry(pair, language)]);
    };
    // The generic parameter lets labels, buttons and the check box share one helper through their
    // separate setText methods.
    auto set = [&caption](auto* control, int pair) { control->setText(caption(pair)); };

    // The language button names the other language, in the current one.
    language_select->setText(caption(language == 0 ? 1 : 0));
    // The built-in table holds only blanks for this pair, so the settings' titles must be in
    // CaptionTable before this call.
    setWindowTitle(caption(kPairWindowTitle));
    set(com_connect, SerialPort.IsOpened() ? kPairConnectOpen : kPairConnectClosed);

    set(com_lable, 4);
    set(Button_reflash, 5);
    set(Label2, 6);
    set(Button2, 7);
    set(Button3, 8);
    set(Label3, 9);
    set(Button4, 10);
    set(Button5, 11);
    set(Button6, 12);
    set(Label4, 13);
    set(Button7, 14);
    set(Button8, 15);
    set(Label5, 16);
    set(Button9, 17);
    set(Button10, 18);
    set(Button11, 19);
    set(Label6, 20);
    set(Label7, 21);
    set(Label8, 22);
    set(Button12, 23);
    set(CheckBox1, 24);
    set(Label9, 25);
    set(Label10, 27);
    set(Label11, 28);
    set(Label12, 29);
    set(Label13, 30);
    set(Button29, 31);
    set(Label14, 26);
    set(Label17, 27);
    set(Label16, 28);
    set(Label18, 29);
    set(Label15, 30);
    set(Button30, 31);
}

void TForm1::language_selectClick() {
    // Any value but 1 becomes 1, so after a click the index is 0 or 1.
    LanguageIndex = LanguageIndex == 1 ? 0 : 1;
    ApplyCaptions();
    if (!WriteLanguageSetting(kSettingsFile, LanguageIndex)) {
        ShowErrorBox(QStringLiteral("Unable to write to %1").arg(QString::fromLatin1(kSettingsFile)));
    }
}
