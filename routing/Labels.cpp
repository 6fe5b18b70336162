#include "Labels.h"

#include "text/Lines.h"
#include "text/TextEncoding.h"
#include "text/Words.h"

#include <optional>
#include <string_view>

const char* const kLabelsFile = "labels.ini";

namespace {

const char* ProblemText(LabelProblem problem) {
    switch (problem) {
        case LabelProblem::TooLong:
            return "longer than 64 bytes";
        case LabelProblem::NotUtf8:
            return "not UTF-8";
        case LabelProblem::ControlCharacter:
            return "holds a control character";
        case LabelProblem::OuterBlanks:
            return "starts or ends with a blank";
        case LabelProblem::None:
            break;
    }
    return "";
}

}  // namespace

bool ChannelLabels::Empty() const {
    for (int k = 0; k < kChannels; ++k) {
        if (!inputs[k].empty() || !outputs[k].empty()) return false;
    }
    return true;
}

LabelProblem CheckLabel(const std::string& text) {
    if (text.size() > kLabelLimit) return LabelProblem::TooLong;
    // Comes before the loop so that NextUtf8Code below walks only text already found to be valid
    // UTF-8.
    if (!IsValidUtf8(text)) return LabelProblem::NotUtf8;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const uint32_t code = NextUtf8Code(text, i, length);
        // Besides the control ranges this refuses U+2028 and U+2029, the Unicode line and
        // paragraph separators. A tab falls under the first test, which is why the check for outer
        // blanks looks at spaces alone. An empty text passes every test.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029) {
            return LabelProblem::ControlCharacter;
        }
        i += length;
    }
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return LabelProblem::OuterBlanks;
    return LabelProblem::None;
}

std::string FormatLabelsFile(const ChannelLabels& labels) {
    std::string text = "; LCD Wall Control: names of the inputs and outputs (1-32), UTF-8\r\n";
    const struct {
        const char* section;
        const std::array<std::string, ChannelLabels::kChannels>* names;
    } sections[] = {{"[Inputs]", &labels.inputs}, {"[Outputs]", &labels.outputs}};
    for (const auto& section : sections) {
        text += std::string(section.section) + "\r\n";
        for (int k = 0; k < ChannelLabels::kChannels; ++k) {
            const std::string& name = (*section.names)[k];
            // Channels without a name get no line; reading the file back leaves them empty.
            if (!name.empty()) text += std::to_string(k + 1) + "=" + name + "\r\n";
        }
    }
    return text;
}

ChannelLabels ParseLabelsFile(const std::string& bytes, std::vector<std::string>* problems) {
    ChannelLabels labels;
    auto problem = [problems](const std::string& text) {
        if (problems) problems->push_back(text);
    };
    if (bytes.size() > kLabelsFileLimit) {
        problem("larger than 64 KiB");
        return labels;
    }
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::array<std::string, ChannelLabels::kChannels>* names = nullptr;
    std::array<bool, ChannelLabels::kChannels> seen{};
    TextLines lines(text, TextLines::Ends::Lf);
    std::string_view raw;
    while (lines.Next(raw)) {
        const std::string line = TrimmedOfBlanks(raw);
        if (line.empty() || line[0] == ';') continue;
        const std::string where = "line " + std::to_string(lines.Number());
        if (line[0] == '[') {
            const std::string section =
                line.back() == ']' ? TrimmedOfBlanks(line.substr(1, line.size() - 2)) : std::string();
            names = SameWord(section, "inputs")    ? &labels.inputs
                    : SameWord(section, "outputs") ? &labels.outputs
                                                   : nullptr;
            seen.fill(false);
            if (!names) problem(where + ": not [Inputs] or [Outputs]");
            continue;
        }
        if (!names) continue;  // the lines of an unknown section were said with it
        const size_t equals = line.find('=');
        const std::string number =
            equals == std::string::npos ? std::string() : TrimmedOfBlanks(line.substr(0, equals));
        const std::optional<uint32_t> channel =
            DecimalNumber(number, static_cast<uint32_t>(ChannelLabels::kChannels), 2);
        if (!channel || *channel < 1) {
            problem(where + ": not N=NAME with N 1-32");
            continue;
        }
        const std::string name = TrimmedOfBlanks(line.substr(equals + 1));
        const LabelProblem check = CheckLabel(name);
        if (check != LabelProblem::None) {
            problem(where + ": the name " + ProblemText(check));
            continue;
        }
        if (seen[*channel - 1]) {
            problem(where + ": " + number + " is named twice");
            continue;
        }
        seen[*channel - 1] = true;
        (*names)[*channel - 1] = name;
    }
    return labels;
}

std::string ChannelEntry(int number, const std::string& label) {
    return label.empty() ? std::to_string(number) : std::to_string(number) + " " + label;
}
