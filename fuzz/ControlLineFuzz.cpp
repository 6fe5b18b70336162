// libFuzzer target for the control protocol's parser: a client's bytes, cut
// into reads where the first byte says.
//
//   - the lines are the same however the bytes are cut into reads, and none
//     is longer than the limit;
//   - every line comes to exactly one of: blank, a command, an error;
//   - a command understood writes itself (RequestText) as a line that parses
//     back to the same command, and its device bytes are a route or scene
//     command that the decoder reads back as such;
//   - a reply is one line: no CR or LF inside, whatever the tag.

#include "FuzzCheck.h"
#include "control/ControlProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const uint8_t* data, size_t size, size_t cut) {
    ControlLineSplitter splitter;
    std::vector<std::string> lines;
    for (size_t at = 0; at < size; at += cut) {
        for (const auto& piece : splitter.Feed(data + at, std::min(cut, size - at))) {
            lines.push_back(piece.tooLong ? std::string("\n<too long>") : piece.line);
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t cut = data[0] % 16 + 1;
    ++data;
    --size;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> whole = Split(data, size, size == 0 ? 1 : size);
    FUZZ_CHECK(Split(data, size, cut) == whole, "input", input);

    for (const std::string& line : whole) {
        if (line == "\n<too long>") continue;
        FUZZ_CHECK(line.size() <= kControlLineLimit, "line", line);
        const ControlLine parsed = ParseControlLine(line);
        const int outcomes = (parsed.blank ? 1 : 0) + (parsed.request ? 1 : 0) + (parsed.error ? 1 : 0);
        FUZZ_CHECK(outcomes == 1, "line", line);
        const std::string reply =
            ReplyLine(parsed.tag, parsed.request ? "OK " + RequestText(*parsed.request) : std::string("ERR"));
        FUZZ_CHECK(reply.find_first_of("\r\n") == reply.size() - 2, "reply", reply);
        if (!parsed.request) continue;
        const ControlRequest& request = *parsed.request;
        const ControlLine again = ParseControlLine(RequestText(request));
        FUZZ_CHECK(again.request && RequestText(*again.request) == RequestText(request), "line", line);
        const std::optional<MatrixCommand> command = MatrixCommandOf(request);
        if (!command) continue;
        const Bytes bytes = CommandBytes(*command);
        Decoder decoder;
        const std::vector<DecodedCommand> decoded = decoder.Feed(bytes.data(), bytes.size());
        FUZZ_CHECK(decoded.size() == 1 && MatrixCommandOf(decoded[0]) == command &&
                       EventText(*command) == "EVT " + RequestText(request),
                   "line", line);
    }
    return 0;
}
