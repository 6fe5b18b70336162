#pragma once

#include <string>

// Texts from the settings file are bytes: UTF-8 when written here, code page
// 936 (GBK) when written on a Chinese Windows.

bool IsValidUtf8(const std::string& bytes);

// Code page 936 to UTF-8; a byte that starts no character becomes U+FFFD.
std::string Cp936ToUtf8(const std::string& bytes);

// True when every byte starts a whole code page 936 character: ASCII, the
// euro sign 0x80, or a lead byte 0x81-0xFE with a trail byte 0x40-0xFE
// other than 0x7F.
bool IsCompleteCp936(const std::string& bytes);

// The text to show. Bytes that are not valid UTF-8 are code page 936. Valid
// UTF-8 is shown as UTF-8 when it reads as text of one plausible script
// (ASCII, CJK, and at most one of the Latin, Greek and Cyrillic alphabets
// with their everyday letters); otherwise, when the bytes also form whole
// code page 936 characters, they were written by a Chinese Windows and are
// decoded as such.
std::string DisplayText(const std::string& bytes);
