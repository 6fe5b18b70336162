// libFuzzer target for the routing record's file, as the panel reads it at
// start-up from beside the program (any bytes may be there).
//
//   - a file taken gives a record whose own file reads back as the same
//     record, and every input in it is 0 (not known) or 1–32;
//   - a file refused says why;
//   - a record moved by decoded commands (the input's bytes sent to the
//     line) still writes a file that reads back as itself.

#include "FuzzCheck.h"
#include "routing/RoutingRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void CheckRoundTrip(const RoutingRecord& record, const std::string& input) {
    const std::string file = FormatRoutingFile(record);
    std::string problem;
    const std::optional<RoutingRecord> back = ParseRoutingFile(file, &problem);
    FUZZ_CHECK(back && *back == record, "input", input, "file", file, "problem", problem);
    auto valid = [](const RoutingRecord::Routing& routing) {
        for (const int input : routing) {
            if (input < 0 || input > RoutingRecord::kChannels) return false;
        }
        return true;
    };
    FUZZ_CHECK(valid(record.outputs), "input", input);
    for (const auto& [scene, routing] : record.scenes) FUZZ_CHECK(valid(routing), "input", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<RoutingRecord> record = ParseRoutingFile(input, &problem);
    if (!record) {
        FUZZ_CHECK(!problem.empty(), "input", input);
    } else {
        CheckRoundTrip(*record, input);
    }
    RoutingRecord moved = record ? *record : RoutingRecord{};
    Decoder decoder;
    for (const DecodedCommand& c : decoder.Feed(data, size)) {
        moved.Apply(c, RoutingRecord::UnknownScene::ForgetRouting);
    }
    CheckRoundTrip(moved, input);
    return 0;
}
