#include "Labels.h"

#include "text/TextEncoding.h"

#include <cctype>

const char* const kLabelsFile = "labels.ini";

namespace {

std::string Trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(start, end - start);
}

bool SameName(const std::string& a, const char* b) {
    size_t k = 0;
    for (; b[k] != '\0'; ++k) {
        if (k >= a.size() || std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
    }
    return k == a.size();
}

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
    if (!IsValidUtf8(text)) return LabelProblem::NotUtf8;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const uint32_t code = NextUtf8Code(text, i, length);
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
    std::string text = bytes;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::array<std::string, ChannelLabels::kChannels>* names = nullptr;
    std::array<bool, ChannelLabels::kChannels> seen{};
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Trimmed(line);
        if (line.empty() || line[0] == ';') continue;
        const std::string where = "line " + std::to_string(lineNumber);
        if (line[0] == '[') {
            const std::string section =
                line.back() == ']' ? Trimmed(line.substr(1, line.size() - 2)) : std::string();
            names = SameName(section, "inputs")    ? &labels.inputs
                    : SameName(section, "outputs") ? &labels.outputs
                                                   : nullptr;
            seen.fill(false);
            if (!names) problem(where + ": not [Inputs] or [Outputs]");
            continue;
        }
        if (!names) continue;  // the lines of an unknown section were said with it
        const size_t equals = line.find('=');
        const std::string number =
            equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
        int channel = 0;
        bool numeric = !number.empty() && number.size() <= 2;
        for (const char c : number) {
            numeric = numeric && c >= '0' && c <= '9';
            if (numeric) channel = channel * 10 + (c - '0');
        }
        if (!numeric || channel < 1 || channel > ChannelLabels::kChannels) {
            problem(where + ": not N=NAME with N 1-32");
            continue;
        }
        const std::string name = Trimmed(line.substr(equals + 1));
        const LabelProblem check = CheckLabel(name);
        if (check != LabelProblem::None) {
            problem(where + ": the name " + ProblemText(check));
            continue;
        }
        if (seen[channel - 1]) {
            problem(where + ": " + number + " is named twice");
            continue;
        }
        seen[channel - 1] = true;
        (*names)[channel - 1] = name;
    }
    return labels;
}

std::string ChannelEntry(int number, const std::string& label) {
    return label.empty() ? std::to_string(number) : std::to_string(number) + " " + label;
}
