#pragma once

#include <array>
#include <cstdint>
#include <string>

// 35 Chinese/English pairs, UTF-8: entry 2 * pair + language is the pair's
// text in that language (0 Chinese, 1 English).
using CaptionTableType = std::array<std::string, 70>;

CaptionTableType BuiltInCaptions();

// The caption pairs by meaning; the comment gives the English text.
enum CaptionPair : int {
    kPairLanguageChinese = 0,    // "Chinese": the language button while English shows
    kPairLanguageEnglish = 1,    // "English": the language button while Chinese shows
    kPairConnectOpen = 2,        // "Close": com_connect while the port is open
    kPairConnectClosed = 3,      // "Open": com_connect while the port is closed
    kPairPortLabel = 4,          // "Com select"
    kPairRefresh = 5,            // "Reflesh"
    kPairScenes = 6,             // "Scenes"
    kPairTextOpen = 7,           // "Open"
    kPairTextClose = 8,          // "Close"
    kPairTextSize = 9,           // "Text size"
    kPairSizeSmall = 10,         // "Small"
    kPairSizeMiddle = 11,        // "Middle"
    kPairSwitch = 12,            // "Switch"
    kPairInput = 13,             // "In"
    kPairSceneLoad = 14,         // "Load"
    kPairSceneSave = 15,         // "Save"
    kPairSpeed = 16,             // "Speed"
    kPairSpeedStill = 17,        // "Still"
    kPairSpeedMiddle = 18,       // "Middle"
    kPairSwitchAll = 19,         // "Switch All"
    kPairOutput = 20,            // "Out"
    kPairBackgroundColour = 21,  // "BG color"
    kPairTextSettings = 22,      // "Text"
    kPairSend = 23,              // "Send"
    kPairLedFunction = 24,       // "LED Function Enabled"
    kPairScalerGroup = 25,       // "Picture scaler"
    kPairCutGroup = 26,          // "Picture cut"
    kPairRowX = 27,              // "X pos"
    kPairRowY = 28,              // "Y Pos"
    kPairRowWidth = 29,          // "Width"
    kPairRowHeight = 30,         // "Height"
    kPairApply = 31,             // "OK"
    kPairPortOpenError = 32,     // text of the port-open message box
    kPairPortOpenTitle = 33,     // caption of the port-open message box
    kPairWindowTitle = 34,       // entries 68/69: the titles from the settings
};

// The entry of `pair` shown for `languageIndex`. Only 0 (Chinese) and 1
// (English) have texts; any other index shows English.
int CaptionEntry(int pair, uint8_t languageIndex);
