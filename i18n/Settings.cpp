/*
 * Reads the panel's language and its two window titles from one section of the settings file, and
 * writes the language back. Titles are made valid for display on the way in, whether stored as
 * UTF-8 or in code page 936.
 */
#include "Settings.h"

#include "Captions.h"
#include "IniText.h"
#include "Profile.h"
#include "TextEncoding.h"

const char* const kSettingsFile = "./ZKP_Cfg.ini";

namespace {

const char* const kSection = "Normal";
const char* const kLanguageKey = "Language_Select";
const char* const kTitleKey = "Title";
const char* const kEnglishTitleKey = "Title_English";

std::string ReadTitle(const std::string& path, const char* key, const char* fallback) {
    const std::string value = ProfileReadString(path, kSection, key, fallback);
    if (value.size() == kProfileTextLimit && !IsValidUtf8(value)) {
        // The cut may have split the last UTF-8 character: drop its first bytes.
        for (size_t drop = 1; drop <= 3; ++drop) {
            // A UTF-8 character has at most four bytes, so a cut leaves at most three of it. If no
            // shorter text is valid, the bytes were not UTF-8, and the full value goes to
            // DisplayText.
            const std::string shorter = value.substr(0, value.size() - drop);
            if (IsValidUtf8(shorter)) return shorter;
        }
    }
    return DisplayText(value);
}

}  // namespace

PanelSettings ReadPanelSettings(const std::string& path) {
    PanelSettings settings;
    const int32_t language = ParseWholeNumber(ProfileReadString(path, kSection, kLanguageKey, ""), 1);
    // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
    settings.languageIndex = static_cast<uint8_t>(language & 0xFF);
    settings.titleChinese = ReadTitle(path, kTitleKey, kDefaultTitleChinese);
    settings.titleEnglish = ReadTitle(path, kEnglishTitleKey, kDefaultTitleEnglish);
    return settings;
}

bool WriteLanguageSetting(const std::string& path, uint8_t languageIndex) {
    // std::to_string promotes the byte to int, so 1 is written as the digit "1".
    return ProfileWriteString(path, kSection, kLanguageKey, std::to_string(languageIndex));
}
