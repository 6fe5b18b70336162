#pragma once

#include "protocol/MatrixCommand.h"

#include <array>
#include <string>
#include <vector>

// Names for the matrix's 32 inputs and 32 outputs, kept in labels.ini
// beside the program:
//
//   [Inputs]
//   3=Camera 3
//   [Outputs]
//   12=大厅左
//
// UTF-8 in any script, at most 64 bytes a name, numbers 1–32. A channel
// without a name has the empty text.

extern const char* const kLabelsFile;  // "labels.ini"

constexpr size_t kLabelLimit = 64;

struct ChannelLabels {
    static constexpr int kChannels = kMatrixChannels;
    std::array<std::string, kChannels> inputs;
    std::array<std::string, kChannels> outputs;

    bool Empty() const;
    bool operator==(const ChannelLabels& other) const {
        return inputs == other.inputs && outputs == other.outputs;
    }
};

// Why a name is refused: longer than 64 bytes, no valid UTF-8, or holding
// a control character (C0, DEL, C1: line breaks, escapes, NULs), or blanks
// at either end.
enum class LabelProblem { None, TooLong, NotUtf8, ControlCharacter, OuterBlanks };
LabelProblem CheckLabel(const std::string& text);

// The file's text: both sections, the named channels in number order, CRLF
// line ends (the file opens alike in Notepad).
std::string FormatLabelsFile(const ChannelLabels& labels);
// The names a file holds. A line that breaks the rules (not N=NAME, a
// number outside 1–32, a refused name, a number named twice) is left out,
// with a line of `problems` naming it; the rest is kept. A file over 64 KiB
// is refused whole (one problem).
ChannelLabels ParseLabelsFile(const std::string& bytes, std::vector<std::string>* problems = nullptr);

constexpr size_t kLabelsFileLimit = 64 * 1024;

// The list entry of channel `number`: "3 Camera 3" with a name, "3" without.
std::string ChannelEntry(int number, const std::string& label);
