#pragma once

#include <string>

// The platform's error box: titled after the program, with the message.

// "/opt/lcdwall/lcdwall" or "C:\…\LCDWALL.EXE" → "Lcdwall": the file name
// without its extension, first letter upper case and the rest lower case.
std::string ErrorBoxTitle(const std::string& executablePath);
// The message with a full stop at its end.
std::string ErrorBoxText(const std::string& message);
