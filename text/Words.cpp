#include "Words.h"

namespace {

template <class IsSpace>
std::string_view TrimmedBy(std::string_view text, IsSpace isSpace) {
    size_t start = 0, end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

}  // namespace

std::string_view TrimmedView(std::string_view text) {
    return TrimmedBy(text, IsAsciiSpace);
}

std::string_view TrimmedOfBlanksView(std::string_view text) {
    return TrimmedBy(text, IsBlankOrTab);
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

bool IsDecimalDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<uint32_t> DecimalNumber(std::string_view text, uint32_t max, size_t maxDigits,
                                      LeadingZeros zeros) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    if (zeros == LeadingZeros::Refused && text.size() > 1 && text[0] == '0') return std::nullopt;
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

std::optional<HostAndPort> SplitHostPort(std::string_view text) {
    HostAndPort split;
    std::string_view after;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        split.host = text.substr(1, close - 1);
        split.bracketed = true;
        after = text.substr(close + 1);
    } else {
        const size_t colon = text.rfind(':');
        split.host = text.substr(0, colon);
        if (colon != std::string_view::npos) after = text.substr(colon);
    }
    if (after.empty()) return split;
    split.after = after.front() == ':' ? HostAndPort::After::Port : HostAndPort::After::Other;
    if (split.after == HostAndPort::After::Port) split.port = after.substr(1);
    return split;
}

std::string ShownSetting(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (shown.size() == 64) return shown + "…";
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return shown;
}

std::vector<std::string_view> SplitWords(std::string_view text, bool commas) {
    std::vector<std::string_view> words;
    size_t start = std::string_view::npos;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || IsBlankOrTab(text[i]) || (commas && text[i] == ',');
        if (end && start != std::string_view::npos) {
            words.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!end && start == std::string_view::npos) {
            start = i;
        }
    }
    return words;
}
