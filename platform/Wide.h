#pragma once

#include <string>

// UTF-8 to UTF-16 and back for the wide Windows API (Wide_win.cpp; Windows
// only). Invalid input gives U+FFFD, as Windows converts it.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
