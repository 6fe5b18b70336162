// libFuzzer target for the emulator's decoder: any bytes, split anywhere,
// must decode without a crash, report every byte exactly once, and leave a
// state that prints.

#include "protocol/Decoder.h"
#include "sim/DeviceState.h"
#include "sim/Report.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Take(const std::vector<DecodedCommand>& commands, DeviceState& state, std::vector<uint8_t>& reported) {
    for (const DecodedCommand& c : commands) {
        const std::string note = state.Apply(c);
        DescribeCommand(c, state, note);
        CommandJson(c, state, note, "t");
        reported.insert(reported.end(), c.bytes.begin(), c.bytes.end());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses where the stream is split in two reads.
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    Decoder decoder;
    DeviceState state;
    std::vector<uint8_t> reported;
    Take(decoder.Feed(data, cut), state, reported);
    Take(decoder.Feed(data + cut, size - cut), state, reported);
    Take(decoder.Flush(), state, reported);
    if (reported != std::vector<uint8_t>(data, data + size)) __builtin_trap();
    StateTable(state);
    StateJson(state);
    return 0;
}
