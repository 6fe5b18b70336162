#pragma once

#include <string>

// How a title from the settings file is shown: its bytes are UTF-8 or code
// page 936 (GBK), and nothing in the file says which.

// The text to show. Bytes that are not valid UTF-8 are code page 936. Valid
// UTF-8 is shown as UTF-8 when it reads as text of one plausible script
// (ASCII, CJK, and at most one of the Latin, Greek and Cyrillic alphabets
// with their everyday letters); otherwise, when the bytes also form whole
// code page 936 characters, they were written by a Chinese Windows and are
// decoded as such.
std::string DisplayText(const std::string& bytes);
