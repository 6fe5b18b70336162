// How fast the emulator decodes, against the 960 bytes a second that a
// 9600-baud line can carry at most.

#include "protocol/Decoder.h"
#include "sim/DeviceState.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kLineBytesPerSecond = 960.0;

// The panel's commands in a realistic mix, with a little line noise.
std::vector<uint8_t> Traffic(size_t size) {
    const std::vector<std::vector<uint8_t>> commands = {
        {'3', 'V', '1', '2', '.'},
        {'0', '5', 'T', 'O', 'A', 'L', 'L'},
        {'C', 'A', 'L', 'L', '3'},
        {0xFF, 0x08, 0x46, 0x00, 0x00, 0x78, 0x79, 0xFF},
        {0xFF, 0x0B, 0x33, 0x03, 0xC0, 0x02, 0x1C, 0x03, 0xC0, 0x02, 0x1C},
        {0xFF, 0x0E, 0x2A, 0x01, 0x57, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x63, 0x00, 0x6F, 0x00},
        {'x', 0x0D, 0x0A},
    };
    std::vector<uint8_t> stream;
    for (size_t i = 0; stream.size() < size; ++i) {
        const auto& c = commands[i % commands.size()];
        stream.insert(stream.end(), c.begin(), c.end());
    }
    return stream;
}

void Decode(benchmark::State& run, size_t chunk) {
    const std::vector<uint8_t> stream = Traffic(64 * 1024);
    for (auto _ : run) {
        Decoder decoder;
        DeviceState device;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            for (const DecodedCommand& c :
                 decoder.Feed(stream.data() + at, std::min(chunk, stream.size() - at))) {
                benchmark::DoNotOptimize(device.Apply(c));
            }
        }
        benchmark::DoNotOptimize(decoder.Flush());
    }
    const double bytes = static_cast<double>(stream.size()) * static_cast<double>(run.iterations());
    run.SetBytesProcessed(static_cast<int64_t>(bytes));
    run.counters["times_line_rate"] =
        benchmark::Counter(bytes / kLineBytesPerSecond, benchmark::Counter::kIsRate);
}

// As the emulator reads a busy line: up to 1024 bytes at a time.
void BM_DecodeInReads(benchmark::State& run) {
    Decode(run, 1024);
}
// The worst case: one byte a read, as a slow line delivers them.
void BM_DecodeByteByByte(benchmark::State& run) {
    Decode(run, 1);
}

BENCHMARK(BM_DecodeInReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeByteByByte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
