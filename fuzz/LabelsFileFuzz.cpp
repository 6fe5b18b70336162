// libFuzzer target for labels.ini, as the panel reads it at start-up from
// beside the program (any bytes may be there).
//
//   - every name kept passes CheckLabel (no control character, UTF-8, at
//     most 64 bytes, no outer blanks);
//   - the names kept write a file that reads back as the same names, with
//     nothing left out;
//   - every problem said is one printable line, whatever the file held.

#include "FuzzCheck.h"
#include "routing/Labels.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const ChannelLabels labels = ParseLabelsFile(input, &problems);
    for (int k = 0; k < ChannelLabels::kChannels; ++k) {
        FUZZ_CHECK(CheckLabel(labels.inputs[k]) == LabelProblem::None, "input", input, "name",
                   labels.inputs[k]);
        FUZZ_CHECK(CheckLabel(labels.outputs[k]) == LabelProblem::None, "input", input, "name",
                   labels.outputs[k]);
    }
    for (const std::string& problem : problems) {
        for (const char c : problem) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20, "problem", problem);
    }
    std::vector<std::string> again;
    FUZZ_CHECK(ParseLabelsFile(FormatLabelsFile(labels), &again) == labels && again.empty(), "input", input);
    return 0;
}
