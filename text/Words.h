#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small rules of reading words that settings, files and protocols
// share: ASCII only, whatever the bytes around them are.

// Whether `c` is a blank, a tab, or another ASCII white-space character.
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// Whether `c` is a blank or a tab: the white space within a line of a
// settings file or a command.
constexpr bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// `text` without ASCII white space at either end.
std::string_view TrimmedView(std::string_view text);
inline std::string Trimmed(std::string_view text) {
    return std::string(TrimmedView(text));
}
// `text` without blanks and tabs at either end; any other white space (a
// CR, a form feed) stays. INI lines and labels.ini are read so.
std::string_view TrimmedOfBlanksView(std::string_view text);
inline std::string TrimmedOfBlanks(std::string_view text) {
    return std::string(TrimmedOfBlanksView(text));
}

// The words of `text` between blanks and tabs, and also commas when
// `commas`; none for a text of nothing else.
std::vector<std::string_view> SplitWords(std::string_view text, bool commas = false);

// Whether the two words are the same but for the case of ASCII letters.
bool SameWord(std::string_view a, std::string_view b);

// Whether `text` is one or more decimal digits and nothing else.
bool IsDecimalDigits(std::string_view text);

// Whether DecimalNumber takes a number written with zeros before its first
// other digit ("07"); a zero alone is zero either way.
enum class LeadingZeros { Taken, Refused };
// A maxDigits of DecimalNumber that takes digits without end: "000…03" is 3
// and a huge number is above `max`, never wrapped.
constexpr size_t kAnyDigitCount = std::numeric_limits<size_t>::max();

// The number that `text` spells in decimal digits alone (no sign, no
// blanks, at most `maxDigits` of them), when it is at most `max`; nullopt
// for anything else, the empty text included.
std::optional<uint32_t> DecimalNumber(std::string_view text, uint32_t max, size_t maxDigits = 9,
                                      LeadingZeros zeros = LeadingZeros::Taken);

// "yes", "true", "on" or "1" in any case, blanks around it ignored: a
// setting that turns something on.
bool YesWord(std::string_view text);

// "HOST:PORT" or "[HOST]:PORT" (an IPv6 literal in brackets), split where
// the port begins; neither part is checked. A host in brackets ends at the
// first ']' and comes without the brackets; a host without them ends at the
// last ':', so that a ':' left in it shows an IPv6 literal written without
// brackets. nullopt for a '[' without a ']'.
struct HostAndPort {
    // What follows the host: nothing, ':' and the port, or (only after a
    // ']') anything else.
    enum class After { Nothing, Port, Other };

    std::string_view host;
    bool bracketed = false;
    After after = After::Nothing;
    std::string_view port;  // what follows the ':', with After::Port (may be empty)
};
std::optional<HostAndPort> SplitHostPort(std::string_view text);

// A setting as a log line may show it: printable ASCII ('?' for any other
// byte), at most 64 bytes, then "…".
std::string ShownSetting(std::string_view text);
