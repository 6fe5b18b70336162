#pragma once

#include <cstdint>
#include <string>

// Texts from the settings file are bytes: UTF-8 when written here, code page
// 936 (GBK) when written on a Chinese Windows.

// The code of the UTF-8 character at byte `i` of `text` and its length in
// bytes; length 0 when no character starts there (a stray or cut byte, an
// overlong form, a code beyond U+10FFFF). A surrogate's three bytes count as
// a character: whether it may stand is the caller's choice.
uint32_t NextUtf8Code(const std::string& text, size_t i, size_t& length);

// UTF-8 without surrogates.
bool IsValidUtf8(const std::string& bytes);

// Appends `code` (up to U+10FFFF, a surrogate too) in the UTF-8 pattern of
// its size.
void AppendUtf8(std::string& out, uint32_t code);

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

// Code page 936 to UTF-8; a byte that starts no character becomes U+FFFD.
std::string Cp936ToUtf8(const std::string& bytes);

// True when every byte starts a whole code page 936 character: ASCII, the
// euro sign 0x80, or a lead byte 0x81-0xFE with a trail byte 0x40-0xFE
// other than 0x7F.
bool IsCompleteCp936(const std::string& bytes);
