#include "Settings.h"

#include "IniText.h"
#include "Profile.h"
#include "i18n/Texts.h"
#include "text/TextEncoding.h"
#include "text/TitleText.h"

const char* const kSettingsFile = "./ZKP_Cfg.ini";
const char* const kPanelIniFile = "lcdwall.ini";

namespace {

const char* const kSection = "Normal";
const char* const kLanguageKey = "Language_Select";
const char* const kTitleKey = "Title";
const char* const kEnglishTitleKey = "Title_English";

// The cut to the longest text a read returns may split the last character:
// drop what is left of it, a UTF-8 character's first bytes or a code page 936
// lead byte.
std::string WithoutCutCharacter(const std::string& value) {
    if (value.size() < kProfileTextLimit || IsValidUtf8(value)) return value;
    for (size_t drop = 1; drop <= 3; ++drop) {
        const std::string shorter = value.substr(0, value.size() - drop);
        if (IsValidUtf8(shorter)) return shorter;
    }
    const std::string shorter = value.substr(0, value.size() - 1);
    return !IsCompleteCp936(value) && IsCompleteCp936(shorter) ? shorter : value;
}

}  // namespace

// With a byte-order mark, valid UTF-8 read from the file is UTF-8 for
// certain and is taken as it is, without the guess at code page 936 that
// DisplayText makes for bytes of unknown origin ("Ω" alone would be taken
// for GBK).
std::string SettingsText(const std::string& value, bool valuesAreUtf8) {
    const std::string whole = WithoutCutCharacter(value);
    return valuesAreUtf8 && IsValidUtf8(whole) ? whole : DisplayText(whole);
}

PanelSettings ReadPanelSettings(const std::string& path) {
    // One read of the file for the three settings.
    bool unicode = false;
    const std::vector<std::string> values =
        ProfileReadStrings(path, kSection, {kLanguageKey, kTitleKey, kEnglishTitleKey},
                           {"", TextOf(Text::DefaultTitle, 0), TextOf(Text::DefaultTitle, 1)}, unicode);
    PanelSettings settings;
    settings.languageIndex = static_cast<uint8_t>(ParseWholeNumber(values[0], 1) & 0xFF);
    settings.titleChinese = SettingsText(values[1], unicode);
    settings.titleEnglish = SettingsText(values[2], unicode);
    return settings;
}

bool WriteLanguageSetting(const std::string& path, uint8_t languageIndex) {
    return ProfileWriteString(path, kSection, kLanguageKey, std::to_string(languageIndex));
}
