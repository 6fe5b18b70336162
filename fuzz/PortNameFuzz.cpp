// libFuzzer target for the port names of the registry's port key
// (MatchPortName) and the list made of the numbers they give
// (DiscoverPorts). The input is a list of value texts, how many times the
// list repeats, and whether the key exists.
//
//   - MatchPortName gives -1 or an index 0..255, and an index exactly when
//     the text up to its first NUL is three characters and then the number
//     1..256 without a leading zero (the first three are not compared);
//     "COM1" ... "COM256" give 0 ... 255;
//   - DiscoverPorts, given each value's index + 1 (0 for a value naming no
//     port), lists, sorted, the port numbers of the first 255 values that
//     name a port, returns their count and leaves the rest of the array as
//     it was; no key lists nothing.

#include "FuzzCheck.h"
#include "serial/PortDiscovery.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The index a value text names, from the number after its first three
// characters; -1 when it names none.
int NamedIndex(const std::string& value) {
    const std::string text = value.substr(0, value.find('\0'));
    if (text.size() < 4 || text.size() > 6 || text[3] == '0') return -1;
    int number = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        number = 10 * number + (text[i] - '0');
    }
    return number >= 1 && number <= 256 ? number - 1 : -1;
}

void CheckComNames() {
    for (int n = 1; n <= 256; ++n) {
        const std::string name = "COM" + std::to_string(n);
        FUZZ_CHECK(MatchPortName(name) == n - 1, "name", name, "index", std::to_string(MatchPortName(name)));
    }
    for (const char* none : {"COM0", "COM257", "COM999", "COM01", "COM", "", "COM1000"}) {
        FUZZ_CHECK(MatchPortName(none) == -1, "name", none, "index", std::to_string(MatchPortName(none)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool comNamesChecked = (CheckComNames(), true);
    (void)comNamesChecked;

    FuzzedDataProvider in(data, size);
    const int repeat = 1 + in.ConsumeIntegral<uint8_t>() % 64;
    const bool keyExists = in.ConsumeBool();
    std::vector<std::string> values;
    while (in.remaining_bytes() > 0) values.push_back(in.ConsumeRandomLengthString(12));

    for (const std::string& value : values) {
        const int index = MatchPortName(value);
        FUZZ_CHECK(index >= -1 && index <= 255, "value", value, "index", std::to_string(index));
        FUZZ_CHECK(index == NamedIndex(value), "value", value, "index", std::to_string(index), "expected",
                   std::to_string(NamedIndex(value)));
    }

    // Repeated, so that short inputs also name more than 255 ports.
    std::vector<std::string> listed;
    for (int r = 0; r < repeat; ++r) listed.insert(listed.end(), values.begin(), values.end());
    std::vector<int> numbers;
    std::vector<int> expected;
    for (const std::string& value : listed) {
        numbers.push_back(MatchPortName(value) + 1);
        const int index = NamedIndex(value);
        if (index >= 0 && expected.size() < static_cast<size_t>(kMaxDiscoveredPorts))
            expected.push_back(index + 1);
    }
    std::sort(expected.begin(), expected.end());

    constexpr int kUntouched = -7;
    DiscoveredPortArray ports;
    ports.fill(kUntouched);
    const uint8_t count =
        DiscoverPorts(keyExists ? std::optional<std::vector<int>>(numbers) : std::nullopt, ports);
    if (!keyExists) expected.clear();

    FUZZ_CHECK(static_cast<size_t>(count) == expected.size(), "count", std::to_string(count), "expected",
               std::to_string(expected.size()));
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), ports.begin()), "count", std::to_string(count));
    FUZZ_CHECK(std::all_of(ports.begin() + count, ports.end(), [](int p) { return p == kUntouched; }),
               "count", std::to_string(count));
    return 0;
}
