// libFuzzer target for the activity log's model: the input is a script of
// appends (any bytes), typing, key moves, clicks, scrolls and new widths,
// run on a model with a small bound. After every step:
//
//   - there are between 1 and `bound` lines, each valid UTF-8 without a
//     line break, and the text is those lines joined by "\n";
//   - the rows are the lines' rows, in order (RowCount, FirstRowOf, RowAt
//     agree), and a row is no wider than the width unless it holds one
//     character (spaces hang past the edge);
//   - the caret and the anchor are on kept lines, at characters' starts;
//   - the view's top is within its range.

#include "FuzzCheck.h"
#include "log/LogModel.h"
#include "text/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class Script {
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string bytes(size_t most) {
        const size_t n = std::min<size_t>(byte() % (most + 1), m_size - std::min(m_at, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool IsCharStart(std::string_view line, size_t byte) {
    return byte == line.size() ||
           (byte < line.size() && (static_cast<unsigned char>(line[byte]) & 0xc0) != 0x80);
}

void Check(const LogModel& log, size_t bound, const std::string& script) {
    const size_t lines = log.LineCount();
    FUZZ_CHECK(lines >= 1 && lines <= bound, "script", script);
    std::string joined;
    size_t row = 0;
    for (size_t i = 0; i < lines; ++i) {
        const std::string line(log.Line(i));
        FUZZ_CHECK(IsValidUtf8(line) && line.find('\n') == std::string::npos, "script", script, "line", line);
        if (i) joined += '\n';
        joined += line;
        FUZZ_CHECK(log.FirstRowOf(i) == row, "script", script, "line", line);
        const auto starts = log.RowStarts(i);
        for (size_t sub = 0; sub < starts.size(); ++sub, ++row) {
            const LogModel::Row at = log.RowAt(row);
            FUZZ_CHECK(at.line == i && at.sub == sub && at.begin == starts[sub], "script", script, "line",
                       line);
            std::string_view text = std::string_view(line).substr(at.begin, at.end - at.begin);
            while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
            size_t characters = 0;
            for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
            FUZZ_CHECK(characters <= 1 || log.WidthOf(text) <= log.Width(), "script", script, "line", line);
        }
    }
    FUZZ_CHECK(log.RowCount() == row && log.Text() == joined, "script", script);
    for (const LogModel::Pos p : {log.Caret(), log.Anchor()}) {
        FUZZ_CHECK(p.line < lines && IsCharStart(log.Line(p.line), p.byte), "script", script);
    }
    FUZZ_CHECK(log.TopRow() <= log.MaxTopRow(), "script", script);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    Script s(data, size);
    const size_t bound = 1 + s.byte() % 8;
    LogModel log(bound);
    log.SetWidth(1 + s.byte() % 24);
    log.SetVisibleRows(1 + s.byte() % 6);
    while (!s.done()) {
        switch (s.byte() % 11) {
            case 0:
                log.AppendLine(s.bytes(40));
                break;
            case 1:
                log.InsertText(s.bytes(12));
                break;
            case 2: {
                const uint8_t move = s.byte();
                log.MoveCaret(static_cast<LogModel::Move>(move % 12), move & 0x80);
                break;
            }
            case 3:
                log.Backspace();
                break;
            case 4:
                log.Delete();
                break;
            case 5:
                log.SelectAll();
                break;
            case 6: {
                const uint8_t line = s.byte();
                log.SetCaret({line, s.byte()}, line & 0x80);
                break;
            }
            case 7:
                log.ScrollTo(static_cast<int8_t>(s.byte()));
                break;
            case 8:
                log.SetWidth(1 + s.byte() % 24);
                break;
            case 9: {
                const uint8_t row = s.byte();
                log.SelectWordAt(log.PosAt(row, s.byte() % 30));
                break;
            }
            default:
                log.SetCaret(log.PosAt(s.byte(), s.byte() % 30), true);
                break;
        }
        Check(log, bound, script);
    }
    return 0;
}
