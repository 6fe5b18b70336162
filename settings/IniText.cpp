#include "IniText.h"

#include "text/Lines.h"
#include "text/Words.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace {

struct Range {
    size_t begin;
    size_t end;
};

std::string_view View(const std::string& text, Range r) {
    return std::string_view(text).substr(r.begin, r.end - r.begin);
}

Range Trim(const std::string& text, Range r) {
    const std::string_view trimmed = TrimmedOfBlanksView(View(text, r));
    const size_t begin = static_cast<size_t>(trimmed.data() - text.data());
    return {begin, begin + trimmed.size()};
}

bool SameName(const std::string& text, Range r, const std::string& name) {
    return SameWord(View(text, r), name);
}

// One non-empty line of the file, by byte positions into the text.
struct Line {
    Range whole;  // the trimmed line
    bool comment = false;
    bool section = false;
    Range name{0, 0};  // section name, or key
    bool hasValue = false;
    Range value{0, 0};   // after '=', left-trimmed (the line's end is trimmed already)
    size_t lineEnd = 0;  // where the line's text ends, before its line break
};

// Reads the file's non-empty lines one at a time. Every search stays within
// the line, so a pass over the file costs time in proportion to its size
// (a file of lines without '=', or of '[' lines without ']', once scanned
// the rest of the file from each line) and no memory beyond one line.
class LineReader {
public:
    explicit LineReader(const std::string& text) : m_text(text), m_lines(text, TextLines::Ends::CrLfRuns) {}

    bool Next(Line& line) {
        const std::string& text = m_text;
        std::string_view raw;
        while (m_lines.Next(raw)) {
            const size_t start = static_cast<size_t>(raw.data() - text.data());
            line = Line();
            line.lineEnd = start + raw.size();
            line.whole = Trim(text, {start, line.lineEnd});

            const Range w = line.whole;
            if (w.begin == w.end) continue;
            if (text[w.begin] == ';') {
                line.comment = true;  // kept: it places a new key after it
                return true;
            }
            if (text[w.begin] == '[') {
                // The name ends at the line's last ']'.
                size_t close = w.end - 1;
                while (close > w.begin && text[close] != ']') --close;
                if (close > w.begin) {
                    line.section = true;
                    line.name = Trim(text, {w.begin + 1, close});
                    return true;
                }
            }
            const auto eq = std::find(text.begin() + static_cast<std::ptrdiff_t>(w.begin),
                                      text.begin() + static_cast<std::ptrdiff_t>(w.end), '=');
            if (eq != text.begin() + static_cast<std::ptrdiff_t>(w.end)) {
                const size_t at = static_cast<size_t>(eq - text.begin());
                line.name = Trim(text, {w.begin, at});
                line.hasValue = true;
                line.value = Trim(text, {at + 1, w.end});
            } else {
                line.name = w;
            }
            return true;
        }
        return false;
    }

private:
    const std::string& m_text;
    TextLines m_lines;
};

// Walks the first section called `section`: `onLine` gets each of its lines
// until it returns true (found). The result: whether the section exists, and
// the end of its last line (its header's when it is empty).
template <class OnLine>
bool WalkSection(const std::string& text, const std::string& section, size_t& lastLineEnd, OnLine onLine) {
    LineReader reader(text);
    Line line;
    while (reader.Next(line)) {
        if (line.section && SameName(text, line.name, section)) {
            lastLineEnd = line.lineEnd;
            while (reader.Next(line) && !line.section) {
                if (onLine(line)) return true;
                lastLineEnd = line.lineEnd;
            }
            return true;
        }
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unquoted(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::vector<IniEntry> IniSectionEntries(const std::string& text, const std::string& section) {
    std::vector<IniEntry> entries;
    size_t lastLineEnd = 0;
    WalkSection(text, section, lastLineEnd, [&](const Line& line) {
        if (line.comment) return false;
        IniEntry entry;
        entry.key = text.substr(line.name.begin, line.name.end - line.name.begin);
        if (line.hasValue)
            entry.value = Unquoted(text.substr(line.value.begin, line.value.end - line.value.begin));
        entries.push_back(std::move(entry));
        return false;
    });
    return entries;
}

std::vector<std::optional<std::string>> IniLookupAll(const std::string& text, const std::string& section,
                                                     const std::vector<std::string>& keys) {
    std::vector<std::optional<std::string>> found(keys.size());
    std::vector<bool> settled(keys.size(), false);  // its first line was seen
    size_t left = keys.size();
    size_t lastLineEnd = 0;
    WalkSection(text, section, lastLineEnd, [&](const Line& line) {
        if (line.comment) return false;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (settled[k] || !SameName(text, line.name, keys[k])) continue;
            settled[k] = true;
            --left;
            // The first line of a key counts, also when it has no value.
            if (!line.hasValue) continue;
            found[k] = Unquoted(text.substr(line.value.begin, line.value.end - line.value.begin));
        }
        return left == 0;
    });
    return found;
}

std::optional<std::string> IniLookup(const std::string& text, const std::string& section,
                                     const std::string& key) {
    return IniLookupAll(text, section, {key}).front();
}

std::string IniUpdate(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
    std::optional<std::string> updated;
    size_t lastLineEnd = 0;
    const bool sectionFound = WalkSection(text, section, lastLineEnd, [&](const Line& line) {
        if (line.comment || !SameName(text, line.name, key)) return false;
        if (line.hasValue) {
            updated = text.substr(0, line.value.begin) + value + text.substr(line.lineEnd);
        } else {
            updated = text.substr(0, line.whole.end) + "=" + value + text.substr(line.lineEnd);
        }
        return true;
    });
    if (updated) return *updated;
    if (!sectionFound) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        return out + "[" + section + "]\r\n" + key + "=" + value + "\r\n";
    }
    // After the section's last non-blank line (its header when it is empty).
    std::string out = text.substr(0, lastLineEnd) + "\r\n" + key + "=" + value;
    if (lastLineEnd == text.size()) return out + "\r\n";
    return out + text.substr(lastLineEnd);
}

int32_t ParseWholeNumber(const std::string& text, int32_t fallback) {
    size_t i = 0;
    while (i < text.size() && IsBlankOrTab(text[i])) ++i;
    const std::string s = text.substr(i);

    bool hex = false;
    bool negative = false;
    size_t pos = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        pos = 2;
    } else {
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
        if (pos < s.size() && s[pos] == '$') {
            hex = true;
            ++pos;
        }
    }
    if (pos == s.size()) return fallback;

    uint64_t magnitude = 0;
    for (; pos < s.size(); ++pos) {
        const int digit =
            hex ? HexDigit(s[pos]) : (std::isdigit(static_cast<unsigned char>(s[pos])) ? s[pos] - '0' : -1);
        if (digit < 0) return fallback;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (magnitude > 0xFFFFFFFFull) return fallback;
    }
    if (hex) {
        // Hexadecimal gives the 32 bits as written: $FFFFFFFF is -1.
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    if (negative) {
        if (magnitude > 0x80000000ull) return fallback;
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull) return fallback;
    return static_cast<int32_t>(magnitude);
}
