#include "Lines.h"

#include "Words.h"

bool TextLines::Next(std::string_view& line) {
    if (m_pos >= m_text.size()) return false;
    const bool lf = m_ends == Ends::Lf;
    size_t end = m_text.find_first_of(lf ? "\n" : "\r\n", m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    line = m_text.substr(m_pos, end - m_pos);
    if (lf) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_pos = end + 1;
    } else {
        m_pos = m_text.find_first_not_of("\r\n", end);
        if (m_pos == std::string_view::npos) m_pos = m_text.size();
    }
    ++m_number;
    return true;
}

bool IniFileLines::Next(Line& line) {
    std::string_view raw;
    while (m_lines.Next(raw)) {
        const std::string_view text = TrimmedView(raw);
        if (text.empty() || text[0] == ';') continue;
        line = Line();
        line.number = m_lines.Number();
        line.text = text;
        if (text.front() == '[' && text.back() == ']') {
            line.section = true;
            line.name = std::string(text.substr(1, text.size() - 2));
            return true;
        }
        const size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            line.hasKey = true;
            line.name = Trimmed(text.substr(0, equals));
            line.value = Trimmed(text.substr(equals + 1));
        }
        return true;
    }
    return false;
}
