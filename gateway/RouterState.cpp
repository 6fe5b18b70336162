#include "RouterState.h"

#include "network/TcpListener.h"
#include "routing/Labels.h"
#include "text/Lines.h"
#include "text/Words.h"

const char* const kRouterStateFile = "router.ini";

std::string FormatRouterFile(const RouterState& state) {
    std::string text =
        "; LCD Wall Control: the router's name and the outputs' locks, by the address holding each\r\n";
    text += "[Device]\r\n";
    if (!state.deviceName.empty()) text += "Name=" + state.deviceName + "\r\n";
    text += "[Locks]\r\n";
    for (int k = 0; k < kMatrixChannels; ++k) {
        if (!state.locks[k].empty()) text += std::to_string(k + 1) + "=" + state.locks[k] + "\r\n";
    }
    return text;
}

RouterState ParseRouterFile(const std::string& bytes, std::vector<std::string>* problems) {
    RouterState state;
    auto leaveOut = [problems](int number, const std::string& why) {
        if (problems) problems->push_back("line " + std::to_string(number) + " " + why);
    };
    if (bytes.size() > kRouterFileLimit) {
        if (problems) problems->push_back("larger than 64 KiB");
        return state;
    }
    IniFileLines lines(bytes);
    IniFileLines::Line line;
    std::string section;
    std::array<bool, kMatrixChannels> seen{};
    while (lines.Next(line)) {
        if (line.section) {
            section = line.name;
            continue;
        }
        if (!line.hasKey) {
            leaveOut(line.number, "is not NAME=VALUE");
            continue;
        }
        const std::string& key = line.name;
        const std::string& value = line.value;
        if (SameWord(section, "Device") && SameWord(key, "Name")) {
            if (CheckLabel(value) != LabelProblem::None) {
                leaveOut(line.number, "is no name of at most 64 bytes without control characters");
            } else {
                state.deviceName = value;
            }
        } else if (SameWord(section, "Locks")) {
            const std::optional<uint32_t> output = DecimalNumber(key, kMatrixChannels, 2);
            if (!output || *output < 1 || seen[*output - 1]) {
                leaveOut(line.number, "names no output 1–32, or one named before");
            } else if (!NumericEndpoint(value, 1)) {
                leaveOut(line.number, "names no numeric address");
            } else {
                seen[*output - 1] = true;
                state.locks[*output - 1] = value;
            }
        } else {
            leaveOut(line.number, "is not in [Device] or [Locks]");
        }
    }
    return state;
}
