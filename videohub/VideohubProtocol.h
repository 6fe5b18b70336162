#pragma once

#include "listeners/Listener.h"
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
    // Whether a block has begun and waits for its blank line: from its first
    // byte on, while its header line is still unended too.
    bool Holding() const { return m_started || !m_line.empty(); }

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
    enum class Kind { Ping, Dump, Routing, InputLabels, OutputLabels, Locks, DeviceName };
    Kind kind = Kind::Ping;
    std::string header;                               // Dump: the block asked for
    std::vector<std::pair<int, int>> routes;          // output, input (0-based)
    std::vector<std::pair<int, std::string>> labels;  // channel (0-based), name ("" : none)
    std::vector<std::pair<int, char>> locks;          // output (0-based), 'O', 'U' or 'F'
    std::string deviceName;                           // DeviceName: the friendly name asked for
};
std::optional<VideohubRequest> ParseVideohubBlock(const VideohubBlock& block);
// Whether the protocol's document (the version the router announces) has a
// block of this header ("ALARM STATUS:"), whether or not the router has
// anything for it: a request the router cannot take then is refused, a
// request of no such block is unknown.
bool IsVideohubHeader(const std::string& header);
// The blocks of the document the router has nothing for (no serial ports,
// no monitoring outputs, no alarms): a bare header is answered with the
// empty block, as a router without them answers.
bool IsEmptyVideohubBlock(const std::string& header);

// The blocks the server sends, each ended by its blank line.
std::string AckText();
std::string NakText();
std::string PreambleBlock();
// `uniqueId`: twelve hex digits, stable for one installation; `friendlyName`
// empty: the router's own name.
std::string DeviceBlock(const std::string& uniqueId, const std::string& friendlyName = {});
// The router's own friendly name.
extern const char* const kVideohubDefaultName;  // "LCD Wall Control"
// The router as DNS-SD announces it: _blackmagic._tcp by its friendly name
// (`friendlyName`, empty: its own), with the TXT records routers send
// (txtvers, name, class=Videohub, protocol version, unique id), so that
// control software that lists the Videohubs it finds lists it.
ServiceRecord VideohubAnnouncement(const std::string& uniqueId, const std::string& friendlyName);
// A block with no items: "ALARM STATUS:" and its blank line.
std::string EmptyBlock(const std::string& header);
// Every channel's name; "Input 3" / "Output 3" for a channel without one.
std::string LabelsBlock(bool inputs, const ChannelLabels& labels, const std::vector<int>& only = {});
// Each output's lock as the client at `viewer` (its address) sees it: 'O'
// its address's own, 'L' another's, 'U' none.
std::string LocksBlock(const LockOwners& owners, const std::string& viewer,
                       const std::vector<int>& only = {});
// Each output's input (0-based; an output never commanded shows 0).
std::string RoutingBlock(const RoutingRecord::Routing& outputs, const std::vector<int>& only = {});
// The whole state, as a client gets it on connecting, ending in END PRELUDE.
std::string VideohubDump(const std::string& uniqueId, const std::string& friendlyName,
                         const ChannelLabels& labels, const LockOwners& owners, const std::string& viewer,
                         const RoutingRecord::Routing& outputs);
// The name a label request sets: empty for "" and for the default name.
std::string StoredLabel(bool inputs, int channel, const std::string& requested);
