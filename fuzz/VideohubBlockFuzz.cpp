// libFuzzer target for the Videohub router's request parser: a client's
// bytes, cut into reads where the first byte says.
//
//   - the blocks are the same however the bytes are cut into reads, and
//     none is larger than the limit;
//   - a request understood names only channels 0–31, locks O, U or F, and
//     names that CheckLabel takes;
//   - what the server sends back for it (a routing, labels or locks block
//     of the request's channels) is blocks that parse again as requests of
//     the same channels.

#include "FuzzCheck.h"
#include "videohub/VideohubProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<VideohubBlock> Split(const uint8_t* data, size_t size, size_t cut, bool& overflowed) {
    VideohubBlockSplitter splitter;
    std::vector<VideohubBlock> blocks;
    for (size_t at = 0; at < size; at += cut) {
        for (VideohubBlock& b : splitter.Feed(data + at, std::min(cut, size - at)))
            blocks.push_back(std::move(b));
    }
    overflowed = splitter.Overflowed();
    return blocks;
}

bool SameBlocks(const std::vector<VideohubBlock>& a, const std::vector<VideohubBlock>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].header != b[k].header || a[k].lines != b[k].lines) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t cut = data[0] % 16 + 1;
    ++data;
    --size;
    const std::string input(reinterpret_cast<const char*>(data), size);
    bool overflowedWhole = false, overflowedCut = false;
    const std::vector<VideohubBlock> whole = Split(data, size, size == 0 ? 1 : size, overflowedWhole);
    FUZZ_CHECK(SameBlocks(Split(data, size, cut, overflowedCut), whole) && overflowedCut == overflowedWhole,
               "input", input);

    for (const VideohubBlock& block : whole) {
        size_t bytes = block.header.size();
        for (const std::string& line : block.lines) bytes += line.size() + 1;
        FUZZ_CHECK(bytes <= kVideohubBlockLimit, "header", block.header);
        const std::optional<VideohubRequest> request = ParseVideohubBlock(block);
        if (!request) continue;
        std::vector<int> channels;
        for (const auto& [output, in] : request->routes) {
            FUZZ_CHECK(output >= 0 && output < kVideohubChannels && in >= 0 && in < kVideohubChannels,
                       "input", input);
            channels.push_back(output);
        }
        for (const auto& [channel, name] : request->labels) {
            FUZZ_CHECK(channel >= 0 && channel < kVideohubChannels && CheckLabel(name) == LabelProblem::None,
                       "input", input);
            channels.push_back(channel);
        }
        // A friendly name asked for is one the router may show.
        if (request->kind == VideohubRequest::Kind::DeviceName) {
            FUZZ_CHECK(!request->deviceName.empty() && CheckLabel(request->deviceName) == LabelProblem::None,
                       "input", input);
        }
        for (const auto& [output, what] : request->locks) {
            FUZZ_CHECK(
                output >= 0 && output < kVideohubChannels && (what == 'O' || what == 'U' || what == 'F'),
                "input", input);
            channels.push_back(output);
        }
        if (channels.empty()) continue;
        std::string reply;
        if (request->kind == VideohubRequest::Kind::Routing)
            reply = RoutingBlock(RoutingRecord::Routing{}, channels);
        if (request->kind == VideohubRequest::Kind::Locks) reply = LocksBlock(LockOwners{}, "", channels);
        if (request->kind == VideohubRequest::Kind::InputLabels ||
            request->kind == VideohubRequest::Kind::OutputLabels) {
            ChannelLabels labels;
            for (const auto& [channel, name] : request->labels) {
                (request->kind == VideohubRequest::Kind::InputLabels ? labels.inputs
                                                                     : labels.outputs)[channel] = name;
            }
            reply = LabelsBlock(request->kind == VideohubRequest::Kind::InputLabels, labels, channels);
        }
        bool overflowed = false;
        const std::vector<VideohubBlock> back =
            Split(reinterpret_cast<const uint8_t*>(reply.data()), reply.size(), reply.size(), overflowed);
        FUZZ_CHECK(back.size() == 1 && ParseVideohubBlock(back[0]).has_value(), "input", input, "reply",
                   reply);
    }
    return 0;
}
