#pragma once

#include <cstdint>
#include <string>

// The settings file beside the program: section Normal holds the language
// choice and the window title in both languages.

extern const char* const kSettingsFile;  // "./ZKP_Cfg.ini"

// The panel's own settings beyond the form's (the port the gateway keeps
// open, the listeners, the log file): read, never written.
extern const char* const kPanelIniFile;  // "lcdwall.ini"

struct PanelSettings {
    uint8_t languageIndex;     // low 8 bits of Language_Select; 1 when missing
    std::string titleChinese;  // Title, UTF-8, for display
    std::string titleEnglish;  // Title_English, UTF-8, for display
};

// Reads the three settings; a missing or unreadable file gives the defaults.
PanelSettings ReadPanelSettings(const std::string& path);

// A text value of a settings file (a title, a folder) as UTF-8:
// `valuesAreUtf8` (the file has a byte-order mark) takes valid UTF-8 as it
// is; other bytes are read by DisplayText's rule (UTF-8 or code page 936).
// A character the read's length limit cut in two is left out.
std::string SettingsText(const std::string& value, bool valuesAreUtf8);

// Stores the language choice as the digit 0 or 1; false when the file cannot
// be written, which is then left as it was.
bool WriteLanguageSetting(const std::string& path, uint8_t languageIndex);
