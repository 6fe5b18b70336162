#pragma once

#include "protocol/MatrixCommand.h"
#include "routing/Labels.h"
#include "routing/RoutingRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The routers' common protocol (the Videohub Ethernet protocol, version
// 2.8 of its published document), without any socket. Text in blocks: a
// header ending in ':', one item a line, a blank line; lines end with LF
// (a CR before it is dropped). Channels are counted from 0 on the wire.

constexpr const char* kVideohubProtocolVersion = "2.8";
constexpr int kVideohubChannels = kMatrixChannels;
// The largest block taken; a larger one closes the connection.
constexpr size_t kVideohubBlockLimit = 64 * 1024;

struct VideohubBlock {
    std::string header;              // without its ':'
    std::vector<std::string> lines;  // without their ends
};

// Cuts a client's bytes into blocks.
class VideohubBlockSplitter {
public:
    // The blocks the bytes complete. Once the block being read grows beyond
    // the limit, Overflowed() is true and nothing more is taken.
    std::vector<VideohubBlock> Feed(const uint8_t* data, size_t size);
    bool Overflowed() const { return m_overflowed; }
    // Whether a block has begun and waits for its blank line.
    bool Holding() const { return m_started; }

private:
    std::string m_line;
    VideohubBlock m_block;
    size_t m_size = 0;
    bool m_started = false;
    bool m_overflowed = false;
};

// What a block asks for. Anything else (an unknown header, a line that is
// not two fields, a number out of 0–31, a refused name) is not understood:
// NAK, and nothing changes.
struct VideohubRequest {
    enum class Kind { Ping, Dump, Routing, InputLabels, OutputLabels, Locks };
    Kind kind = Kind::Ping;
    std::string header;                               // Dump: the block asked for
    std::vector<std::pair<int, int>> routes;          // output, input (0-based)
    std::vector<std::pair<int, std::string>> labels;  // channel (0-based), name ("" : none)
    std::vector<std::pair<int, char>> locks;          // output (0-based), 'O', 'U' or 'F'
};
std::optional<VideohubRequest> ParseVideohubBlock(const VideohubBlock& block);

// The blocks the server sends, each ended by its blank line.
std::string AckText();
std::string NakText();
std::string PreambleBlock();
// `uniqueId`: twelve hex digits, stable for one installation.
std::string DeviceBlock(const std::string& uniqueId);
// Every channel's name; "Input 3" / "Output 3" for a channel without one.
std::string LabelsBlock(bool inputs, const ChannelLabels& labels, const std::vector<int>& only = {});
// Each output's lock as `viewer` sees it: 'O' its own, 'L' another's, 'U'
// none. `owners` holds each output's owner (0: none).
std::string LocksBlock(const std::array<uint64_t, kVideohubChannels>& owners, uint64_t viewer,
                       const std::vector<int>& only = {});
// Each output's input (0-based; an output never commanded shows 0).
std::string RoutingBlock(const RoutingRecord::Routing& outputs, const std::vector<int>& only = {});
// The whole state, as a client gets it on connecting, ending in END PRELUDE.
std::string VideohubDump(const std::string& uniqueId, const ChannelLabels& labels,
                         const std::array<uint64_t, kVideohubChannels>& owners, uint64_t viewer,
                         const RoutingRecord::Routing& outputs);
// The name a label request sets: empty for "" and for the default name.
std::string StoredLabel(bool inputs, int channel, const std::string& requested);
