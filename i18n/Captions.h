#pragma once

#include <array>
#include <cstdint>
#include <string>

// 35 Chinese/English pairs, UTF-8: entry 2 * pair + language is the pair's
// text in that language (0 Chinese, 1 English).
using CaptionTableType = std::array<std::string, 70>;

CaptionTableType BuiltInCaptions();

// Caption pairs that other code refers to by meaning.
enum CaptionPair : int {
    kPairConnectOpen = 2,     // com_connect while the port is open
    kPairConnectClosed = 3,   // com_connect while the port is closed
    kPairPortOpenError = 32,  // text of the port-open message box
    kPairPortOpenTitle = 33,  // caption of the port-open message box
    kPairWindowTitle = 34,    // entries 68/69: the titles from the settings
};

// The entry of `pair` shown for `languageIndex`. Only 0 (Chinese) and 1
// (English) have texts; any other index shows English.
int CaptionEntry(int pair, uint8_t languageIndex);

extern const char* const kDefaultTitleChinese;
extern const char* const kDefaultTitleEnglish;
