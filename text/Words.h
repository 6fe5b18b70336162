#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The small rules of reading words that settings, files and protocols
// share: ASCII only, whatever the bytes around them are.

// Whether `c` is a blank, a tab, or another ASCII white-space character.
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// `text` without ASCII white space at either end.
std::string_view TrimmedView(std::string_view text);
inline std::string Trimmed(std::string_view text) {
    return std::string(TrimmedView(text));
}

// Whether the two words are the same but for the case of ASCII letters.
bool SameWord(std::string_view a, std::string_view b);

// The number that `text` spells in decimal digits alone (no sign, no
// blanks, at most `maxDigits` of them, leading zeros taken), when it is at
// most `max`; nullopt for anything else, the empty text included.
std::optional<uint32_t> DecimalNumber(std::string_view text, uint32_t max, size_t maxDigits = 9);

// "yes", "true", "on" or "1" in any case, blanks around it ignored: a
// setting that turns something on.
bool YesWord(std::string_view text);
