#include "Words.h"

std::string_view TrimmedView(std::string_view text) {
    size_t start = 0, end = text.size();
    while (start < end && IsAsciiSpace(text[start])) ++start;
    while (end > start && IsAsciiSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<uint32_t> DecimalNumber(std::string_view text, uint32_t max, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > max) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

bool YesWord(std::string_view text) {
    const std::string_view word = TrimmedView(text);
    return SameWord(word, "yes") || SameWord(word, "true") || SameWord(word, "on") || word == "1";
}
