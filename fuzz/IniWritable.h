#pragma once

// Which names and values the INI layer (settings/IniText.cpp) writes so that
// they read back, for the fuzz targets that write through it.

#include <string>

inline bool IniIsBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool IniHasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}
inline bool IniHasBlankAtAnEnd(const std::string& s) {
    return !s.empty() && (IniIsBlank(s.front()) || IniIsBlank(s.back()));
}

// Lines end at CR or LF, and a line's name and value are trimmed of blanks
// and tabs, so a name or value with a line break or with a blank at an end
// cannot read back. A NUL is an ordinary byte to this layer.
inline bool WritableValue(const std::string& value) {
    return !IniHasLineBreak(value) && !IniHasBlankAtAnEnd(value);
}

// A section's header "[name]" ends at its last ']', so ']', '[', '=' and ';'
// inside the name read back; an empty name is "[]".
inline bool WritableSection(const std::string& section) {
    return !IniHasLineBreak(section) && !IniHasBlankAtAnEnd(section);
}

// A "key=value" line splits at its first '=', so the key has none; a line
// starting with ';' is a comment; a line starting with '[' that has a ']'
// after it is a section header. An empty key is the line "=value".
inline bool WritableKey(const std::string& key, const std::string& value) {
    if (IniHasLineBreak(key) || IniHasBlankAtAnEnd(key) || key.find('=') != std::string::npos) return false;
    if (!key.empty() && key[0] == ';') return false;
    if (!key.empty() && key[0] == '[' && (key.substr(1) + value).find(']') != std::string::npos) return false;
    return true;
}

inline bool Writable(const std::string& section, const std::string& key, const std::string& value) {
    return WritableSection(section) && WritableKey(key, value) && WritableValue(value);
}

// What reading gives for a value written as is: one pair of matching quotes
// around it is removed.
inline std::string ReadBack(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}
