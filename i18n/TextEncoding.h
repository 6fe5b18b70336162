#pragma once

#include <string>

// Texts from the settings file are bytes: UTF-8 when written here, code page
// 936 (GBK) when written on a Chinese Windows.

bool IsValidUtf8(const std::string& bytes);

// Code page 936 to UTF-8; a byte that starts no character becomes U+FFFD.
std::string Cp936ToUtf8(const std::string& bytes);

// The text to show: the bytes as UTF-8 when they are valid UTF-8, else
// decoded from code page 936.
std::string DisplayText(const std::string& bytes);
