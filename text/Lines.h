#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cuts a whole text into its lines, one at a time: each a view into the
// text, without its line end. A text that ends with a line end has no empty
// line after it; the empty text has no line.
class TextLines {
public:
    enum class Ends {
        // LF ends a line, and a CR at the end of a line is no part of it:
        // files written on either system, numbered as an editor numbers them.
        Lf,
        // Any run of CR and LF ends a line, as the Windows profile functions
        // read a file: only the first line can be empty.
        CrLfRuns,
    };

    TextLines(std::string_view text, Ends ends) : m_text(text), m_ends(ends) {}

    // The next line; false after the last.
    bool Next(std::string_view& line);
    // The number of the line Next gave last, counted from 1.
    int Number() const { return m_number; }

private:
    std::string_view m_text;
    Ends m_ends;
    size_t m_pos = 0;
    int m_number = 0;
};

// The lines of one of the program's own INI files (router.ini,
// schedule.ini, the schedule's runs), LF or CRLF: each trimmed of white
// space; blank lines and ';' comments skipped; "[name]" starts a section;
// "key=value" splits at the first '=', both sides trimmed; any other line
// has no key.
class IniFileLines {
public:
    struct Line {
        int number = 0;        // counted from 1, as an editor counts
        bool section = false;  // "[name]": `name` is the new section's, as written between the brackets
        bool hasKey = false;   // "key=value": `name` is the key
        std::string name;
        std::string value;
        std::string_view text;  // the whole line, trimmed
    };

    explicit IniFileLines(std::string_view text) : m_lines(text, TextLines::Ends::Lf) {}
    // The next line that is not blank or a comment; false after the last.
    bool Next(Line& line);

private:
    TextLines m_lines;
};
