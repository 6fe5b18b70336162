/*
 * Looks up and updates single keys in INI text held as a string, and converts a value's text to a
 * 32-bit number. Lookup and update both run Parse, which records each line as byte positions
 * instead of copies, then FindSection, which picks the section's span of lines. Since the
 * positions point into the original text, an update can splice in the new value and leave the
 * bytes around it alone. No state survives a call.
 */
#include "IniText.h"

#include <cctype>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Half-open: end is one past the last byte, and begin == end means empty.
struct Range {
    size_t begin;
    size_t end;
};

Range Trim(const std::string& text, Range r) {
    while (r.begin < r.end && IsBlank(text[r.begin])) ++r.begin;
    while (r.end > r.begin && IsBlank(text[r.end - 1])) --r.end;
    return r;
}

// Ignores case. The casts matter because std::tolower is undefined for negative char values, which
// UTF-8 bytes can be.
bool SameName(const std::string& text, Range r, const std::string& name) {
    if (r.end - r.begin != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[r.begin + i])) !=
            std::tolower(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// One non-empty line of the file, by byte positions into the text.
struct Line {
    Range whole;         // the trimmed line
    bool comment = false;
    bool section = false;
    Range name{0, 0};    // section name, or key
    // Tells "key=" (an empty value) from a bare "key", for which IniLookup returns nullopt.
    bool hasValue = false;
    Range value{0, 0};   // after '=', left-trimmed (the line's end is trimmed already)
    // Unlike whole.end, this lies after trailing blanks.
    size_t lineEnd = 0;  // where the line's text ends, before its line break
};

std::vector<Line> Parse(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.lineEnd = end;
        line.whole = Trim(text, {pos, end});
        // Skips a whole run of CR and LF, so any line-break style works and empty lines vanish
        // here.
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) pos = text.size();

        const Range w = line.whole;
        if (w.begin == w.end) continue;
        if (text[w.begin] == ';') {
            line.comment = true;  // kept: it places a new key after it
            lines.push_back(line);
            continue;
        }
        if (text[w.begin] == '[') {
            // The last ']' counts: "[a]b]" names the section "a]b". The search can run back into
            // earlier lines, hence the check against w.begin; without a ']' the line is read as a
            // key.
            const size_t close = text.rfind(']', w.end - 1);
            if (close != std::string::npos && close > w.begin) {
                line.section = true;
                line.name = Trim(text, {w.begin + 1, close});
                lines.push_back(line);
                continue;
            }
        }
        const size_t eq = text.find('=', w.begin);
        // The find may hit a later line's '=', so eq must lie before w.end. The first '=' splits:
        // "a=b=c" has the value "b=c".
        if (eq != std::string::npos && eq < w.end) {
            line.name = Trim(text, {w.begin, eq});
            line.hasValue = true;
            line.value = Trim(text, {eq + 1, w.end});
        } else {
            line.name = w;
        }
        lines.push_back(line);
    }
    return lines;
}

// The lines of the first section called `section`: [first, last).
bool FindSection(const std::string& text, const std::vector<Line>& lines, const std::string& section,
                 size_t& first, size_t& last) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].section || !SameName(text, lines[i].name, section)) continue;
        // Starts after the header, so first == last for an empty section and lines[last - 1] is
        // still valid.
        first = i + 1;
        last = first;
        while (last < lines.size() && !lines[last].section) ++last;
        return true;
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> IniLookup(const std::string& text, const std::string& section,
                                     const std::string& key) {
    const std::vector<Line> lines = Parse(text);
    size_t first = 0;
    size_t last = 0;
    if (!FindSection(text, lines, section, first, last)) return std::nullopt;
    for (size_t i = first; i < last; ++i) {
        if (lines[i].comment || !SameName(text, lines[i].name, key)) continue;
        // The first matching key decides, even without a value; later duplicates are not looked
        // at.
        if (!lines[i].hasValue) return std::nullopt;
        std::string value = text.substr(lines[i].value.begin, lines[i].value.end - lines[i].value.begin);
        // Needs two characters so that a lone quote is not taken as both ends. Only one outer pair
        // goes, and blanks inside it stay.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return std::nullopt;
}

std::string IniUpdate(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
    const std::vector<Line> lines = Parse(text);
    size_t first = 0;
    size_t last = 0;
    if (!FindSection(text, lines, section, first, last)) {
        std::string out = text;
        // Without this the new header would join an unfinished last line.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        return out + "[" + section + "]\r\n" + key + "=" + value + "\r\n";
    }
    for (size_t i = first; i < last; ++i) {
        const Line& line = lines[i];
        if (line.comment || !SameName(text, line.name, key)) continue;
        if (line.hasValue) {
            // Keeps the blanks after '=' but drops those at the line's end: "k = 1  " set to 2
            // becomes "k = 2".
            return text.substr(0, line.value.begin) + value + text.substr(line.lineEnd);
        }
        return text.substr(0, line.whole.end) + "=" + value + text.substr(line.lineEnd);
    }
    // After the section's last non-blank line (its header when it is empty).
    const size_t at = lines[last - 1].lineEnd;
    // The new key goes in before the existing line break, so blank lines ahead of the next section
    // stay below it.
    std::string out = text.substr(0, at) + "\r\n" + key + "=" + value;
    if (at == text.size()) return out + "\r\n";
    return out + text.substr(at);
}

// Takes leading blanks but no trailing ones: " 12" gives 12, "12 " the fallback.
int32_t ParseWholeNumber(const std::string& text, int32_t fallback) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::string s = text.substr(i);

    bool hex = false;
    bool negative = false;
    size_t pos = 0;
    // No sign may precede 0x, though one may precede $: "-$10" is -16, "-0x10" gives the fallback.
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
        const int digit = hex ? HexDigit(s[pos]) : (std::isdigit(static_cast<unsigned char>(s[pos])) ? s[pos] - '0' : -1);
        if (digit < 0) return fallback;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked per digit, so the 64-bit product cannot overflow however long the text is.
        if (magnitude > 0xFFFFFFFFull) return fallback;
    }
    if (hex) {
        // Hexadecimal gives the 32 bits as written: $FFFFFFFF is -1.
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    if (negative) {
        // Allows one more than the positive limit, for -2147483648; the negation needs 64 bits
        // because int32_t cannot hold 2147483648.
        if (magnitude > 0x80000000ull) return fallback;
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull) return fallback;
    return static_cast<int32_t>(magnitude);
}
