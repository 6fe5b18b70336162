#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The text message upload: the text as UTF-16LE, ten bytes to a 14-byte
// frame FF 0E 2A n, frames numbered from 1, the last one filled with FF.

// At most this many UTF-16 code units are sent; a longer text is cut there,
// never between the two halves of a surrogate pair.
constexpr size_t kMaxTextUnits = 99;

// Four lowercase hex digits per code unit, low byte first: "Hi" gives
// "48006900".
std::string TextToHexUnits(const std::u16string& text);

// The bytes of the hex digit pairs in `hex`, written from the start of
// `buffer` (which holds at least hex.size() / 2 bytes); returns how many.
// A blank before a pair is skipped and a last unpaired digit ignored.
int HexToBytes(const std::string& hex, uint8_t* buffer);

// 0-15 for a hex digit of either case, 16 for any other character.
int HexDigitValue(char c);

using TextFrameBytes = std::array<uint8_t, 14>;
// The frames that carry `text`; none for an empty text.
std::vector<TextFrameBytes> TextFrames(const std::u16string& text);
