#include "Lines.h"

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
