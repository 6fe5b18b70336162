// libFuzzer target for the network ports' parsers: the Telnet codec, the
// client's side of RFC 2217, and ports.ini's lines. The input's first byte
// chooses where to cut it into reads; the rest is what a server sends, or
// data to carry, or a ports.ini.
//
//   - decoding gives the same data and events however the bytes are cut
//     into reads, and no subnegotiation longer than the limit;
//   - escaped data decodes to itself, with no event;
//   - whatever a server sends, the RFC 2217 client answers only with
//     refusals (DONT, WONT) and its line settings, never with data;
//   - every address ports.ini accepts writes itself (Text()) as text that
//     reads back as the same address.

#include "FuzzCheck.h"
#include "network/NetworkPorts.h"
#include "network/Rfc2217.h"
#include "network/Telnet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string AsString(const TelnetBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void Decode(const uint8_t* data, size_t size, size_t cut, TelnetBytes& out,
            std::vector<TelnetEvent>& events) {
    TelnetDecoder decoder;
    for (size_t at = 0; at < size; at += cut) {
        const size_t n = std::min(cut, size - at);
        DecodeTelnet(decoder, data + at, n, out, events);
        FUZZ_CHECK(decoder.pending.payload.size() <= kMaxSubnegotiation, "input",
                   std::string(reinterpret_cast<const char*>(data), size));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t cut = data[0] % 16 + 1;
    ++data;
    --size;
    const std::string input(reinterpret_cast<const char*>(data), size);

    TelnetBytes whole, pieces;
    std::vector<TelnetEvent> wholeEvents, pieceEvents;
    Decode(data, size, size == 0 ? 1 : size, whole, wholeEvents);
    Decode(data, size, cut, pieces, pieceEvents);
    FUZZ_CHECK(whole == pieces && wholeEvents == pieceEvents, "input", input);

    const TelnetBytes escaped = TelnetEscape(data, size);
    TelnetBytes plain;
    std::vector<TelnetEvent> none;
    Decode(escaped.data(), escaped.size(), cut, plain, none);
    FUZZ_CHECK(AsString(plain) == input && none.empty(), "input", input, "decoded", AsString(plain));

    Rfc2217Client client(9600);
    client.Start();
    TelnetBytes clientData, reply;
    for (size_t at = 0; at < size; at += cut) {
        client.Receive(data + at, std::min(cut, size - at), clientData, reply);
    }
    TelnetDecoder replyDecoder;
    TelnetBytes replyData;
    std::vector<TelnetEvent> answers;
    DecodeTelnet(replyDecoder, reply.data(), reply.size(), replyData, answers);
    FUZZ_CHECK(replyData.empty(), "input", input, "reply", AsString(reply));
    for (const TelnetEvent& answer : answers) {
        const bool refusal = answer.kind == TelnetEvent::Kind::Negotiation &&
                             (answer.verb == telnet::kDont || answer.verb == telnet::kWont);
        const bool setting =
            answer.kind == TelnetEvent::Kind::Subnegotiation && answer.option == telnet::kOptionComPort;
        FUZZ_CHECK(refusal || setting, "input", input, "reply", AsString(reply));
    }

    const NetworkPortTable table = ParseNetworkPorts(input);
    for (const auto& [number, address] : table.ports) {
        FUZZ_CHECK(number >= 1 && number <= 256, "input", input);
        const auto again = ParseNetworkAddress(address.Text());
        FUZZ_CHECK(again && again->Text() == address.Text() && again->port == address.port &&
                       again->host == address.host && again->scheme == address.scheme,
                   "input", input, "address", address.Text());
    }
    return 0;
}
