#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// INI text read and edited the way the Windows profile functions do, so a
// file written on Windows reads the same here and the other way round.
//
// Lines end at any run of CR and LF and are trimmed of blanks and tabs;
// "[name]" starts a section; "key=value" splits at the first '='; a line
// starting with ';' is a comment. Names match without regard to ASCII case;
// only the first section of a name counts, and in it the first key.

// The value of `key` in `section`, with one pair of matching quotes around
// it removed; nullopt when the section, the key or its '=' is missing.
std::optional<std::string> IniLookup(const std::string& text, const std::string& section,
                                     const std::string& key);

// IniLookup of several keys in one pass over the text.
std::vector<std::optional<std::string>> IniLookupAll(const std::string& text, const std::string& section,
                                                     const std::vector<std::string>& keys);

// Every key line of the first section called `section`, in the file's
// order (repeated keys too), each value read as IniLookup reads it; a line
// without '=' has no value.
struct IniEntry {
    std::string key;
    std::optional<std::string> value;
};
std::vector<IniEntry> IniSectionEntries(const std::string& text, const std::string& section);

// `text` with `key` in `section` set to `value`. Only the value of the first
// matching line changes; a missing key goes after the last non-blank line of
// its section, a missing section at the end; new lines end in CR LF. Every
// other byte stays as it was.
std::string IniUpdate(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value);

// The whole-number reading of a setting: leading blanks skipped, "0x…"
// (longer than two characters) or "$…" hexadecimal, else decimal with an
// optional sign. Anything else, or a number beyond 32 bits, gives `fallback`.
int32_t ParseWholeNumber(const std::string& text, int32_t fallback);
