#include "NetworkPorts.h"

#include "platform/Platform.h"
#include "settings/IniText.h"
#include "settings/ProfileEncoding.h"
#include "text/Words.h"

#include <memory>
#include <optional>
#include <set>
#include <string_view>

const char* const kNetworkPortsFile = "ports.ini";

namespace {

constexpr size_t kFileLimit = size_t{1} << 20;

NetworkPortProblem ProblemOf(AddressProblem problem) {
    switch (problem) {
        case AddressProblem::UnknownScheme:
            return NetworkPortProblem::UnknownScheme;
        case AddressProblem::NoPort:
            return NetworkPortProblem::NoPort;
        case AddressProblem::BadPort:
            return NetworkPortProblem::BadPort;
        case AddressProblem::BadHost:
        case AddressProblem::None:
            break;
    }
    return NetworkPortProblem::BadHost;
}

}  // namespace

int ComNumber(const std::string& name) {
    const std::string_view text = name;
    if (text.size() < 4 || !SameWord(text.substr(0, 3), "com")) return 0;
    const std::string_view digits = text.substr(3);
    if (!IsDecimalDigits(digits) || digits[0] == '0') return 0;
    const std::optional<uint32_t> number = DecimalNumber(digits, 256, 3);
    return number ? static_cast<int>(*number) : -1;
}

NetworkPortTable ParseNetworkPorts(const std::string& text) {
    NetworkPortTable table;
    std::set<int> named;  // the first line of a number counts, even a bad one
    for (const IniEntry& entry : IniSectionEntries(text, "Network")) {
        const std::string line = entry.key + (entry.value ? "=" + *entry.value : "");
        const int number = ComNumber(entry.key);
        auto reject = [&](NetworkPortProblem problem) { table.rejected.push_back({line, problem}); };
        if (number == 0) {
            reject(NetworkPortProblem::BadName);
        } else if (number < 0) {
            reject(NetworkPortProblem::NumberOutside);
        } else if (!named.insert(number).second) {
            // The number was entered before its address was looked at: after "COM20=" a good
            // second COM20 line is still rejected as repeated.
            reject(NetworkPortProblem::Repeated);
        } else if (!entry.value || entry.value->empty()) {
            reject(NetworkPortProblem::NoAddress);
        } else {
            AddressProblem problem;
            const auto address = ParseNetworkAddress(*entry.value, &problem);
            if (address) {
                table.ports.emplace(number, *address);
            } else {
                reject(ProblemOf(problem));
            }
        }
    }
    return table;
}

NetworkPortTable ReadNetworkPorts(const std::string& path) {
    // unique_ptr calls its deleter for a non-null pointer only, so a failed open closes nothing,
    // and each return below closes the file.
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Closer> file(OpenRegularFile(path));
    if (!file) return {};
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.append(chunk, n);
        // Checked after each chunk, so memory stays within one chunk of the limit. A file that is
        // too large gives an empty table, not the ports of its first part.
        if (bytes.size() > kFileLimit) return {};
    }
    return ParseNetworkPorts(DecodeProfile(bytes).text);
}
