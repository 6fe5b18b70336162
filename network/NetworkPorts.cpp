#include "NetworkPorts.h"

#include "platform/Platform.h"
#include "settings/IniText.h"
#include "settings/ProfileEncoding.h"

#include <cctype>
#include <memory>
#include <set>

const char* const kNetworkPortsFile = "ports.ini";

namespace {

constexpr size_t kFileLimit = size_t{1} << 20;

// "COM20" (any case, no leading zero): 20; 0 for no COM name; -1 for a COM
// number outside 1-256.
int ComNumber(const std::string& key) {
    if (key.size() < 4) return 0;
    for (int i = 0; i < 3; ++i) {
        if (std::tolower(static_cast<unsigned char>(key[i])) != "com"[i]) return 0;
    }
    if (key[3] == '0') return 0;
    for (size_t i = 3; i < key.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) return 0;
    }
    if (key.size() > 6) return -1;
    const int number = std::stoi(key.substr(3));
    return number <= 256 ? number : -1;
}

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
        if (bytes.size() > kFileLimit) return {};
    }
    return ParseNetworkPorts(DecodeProfile(bytes).text);
}
