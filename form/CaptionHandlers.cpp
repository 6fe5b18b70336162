// TForm1's captions: every translated text of the window from CaptionTable,
// and the button that switches the language.

#include "ErrorBox.h"
#include "Globals.h"
#include "PanelTables.h"
#include "Unit1.h"
#include "i18n/Settings.h"

void TForm1::ApplyCaptions() {
    const PanelGlobals& g = Globals();
    auto caption = [&g](int pair) { return g.CaptionTable[CaptionEntry(pair, g.LanguageIndex)]; };

    m_view.SetLanguage(g.LanguageIndex);
    // The language button names the other language, in the current one.
    m_view.SetCaption(Control::language_select,
                      caption(g.LanguageIndex == 0 ? kPairLanguageEnglish : kPairLanguageChinese));
    m_view.SetTitle(caption(kPairWindowTitle));
    m_view.SetCaption(Control::com_connect,
                      caption(g.SerialPort.IsOpened() ? kPairConnectOpen : kPairConnectClosed));
    for (const CaptionedControl& c : kCaptionedControls) m_view.SetCaption(c.control, caption(c.pair));
    UpdatePortToolTips();
    for (const LedRectangle& rectangle : kLedRectangles) {
        m_view.SetCaption(rectangle.caption, caption(rectangle.captionPair));
        for (int row = rectangle.firstRow; row < rectangle.firstRow + 4; ++row) {
            m_view.SetCaption(kLedRows[row].caption, caption(kLedRows[row].captionPair));
        }
        m_view.SetCaption(rectangle.apply, caption(kPairApply));
    }
}

void TForm1::language_selectClick() {
    PanelGlobals& g = Globals();
    g.LanguageIndex = g.LanguageIndex == 1 ? 0 : 1;
    ApplyCaptions();
    if (!WriteLanguageSetting(kSettingsFile, g.LanguageIndex)) {
        m_view.ShowMessageBox(PanelView::BoxIcon::Critical, ErrorBoxTitle(m_paths.executable),
                              ErrorBoxText(std::string("Unable to write to ") + kSettingsFile));
    }
}
