#include "VideohubProtocol.h"

#include "text/Words.h"

namespace {

const char* const kRouting = "VIDEO OUTPUT ROUTING";
const char* const kInputLabels = "INPUT LABELS";
const char* const kOutputLabels = "OUTPUT LABELS";
const char* const kLocks = "VIDEO OUTPUT LOCKS";
const char* const kPreamble = "PROTOCOL PREAMBLE";
const char* const kDevice = "VIDEOHUB DEVICE";
const char* const kPing = "PING";
const char* const kFriendlyName = "Friendly name: ";

// The document's blocks the router has nothing for.
const char* const kEmptyBlocks[] = {
    "VIDEO INPUT STATUS",
    "VIDEO OUTPUT STATUS",
    "MONITORING OUTPUT LABELS",
    "MONITORING OUTPUT LOCKS",
    "MONITORING OUTPUT ROUTING",
    "SERIAL PORT LABELS",
    "SERIAL PORT LOCKS",
    "SERIAL PORT ROUTING",
    "SERIAL PORT DIRECTIONS",
    "PROCESSING UNIT ROUTING",
    "FRAME LABELS",
    "FRAME BUFFER ROUTING",
    "ALARM STATUS",
    "CONFIGURATION",
};

// A channel number on the wire: decimal digits only, 0–31.
bool ReadChannel(const std::string& text, int& channel) {
    const std::optional<uint32_t> number = DecimalNumber(text, kVideohubChannels - 1, 2);
    if (!number) return false;
    channel = static_cast<int>(*number);
    return true;
}

// "N rest": the number and what follows its one blank.
bool SplitLine(const std::string& line, int& channel, std::string& rest) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    // Only the first blank divides: "5 Camera 1" gives channel 5 and "Camera 1", and "5 " gives an
    // empty rest.
    rest = line.substr(blank + 1);
    return ReadChannel(line.substr(0, blank), channel);
}

std::vector<int> Every() {
    std::vector<int> all;
    for (int k = 0; k < kVideohubChannels; ++k) all.push_back(k);
    return all;
}

std::string Block(const std::string& header, const std::string& items) {
    return header + ":\n" + items + "\n";
}

}  // namespace

const char* const kVideohubDefaultName = "LCD Wall Control";

bool IsEmptyVideohubBlock(const std::string& header) {
    for (const char* empty : kEmptyBlocks) {
        if (header == empty) return true;
    }
    return false;
}

bool IsVideohubHeader(const std::string& header) {
    return header == kRouting || header == kInputLabels || header == kOutputLabels || header == kLocks ||
           header == kPreamble || header == kDevice || header == kPing || IsEmptyVideohubBlock(header);
}

std::string EmptyBlock(const std::string& header) {
    return Block(header, "");
}

// Bytes may arrive cut anywhere: an unfinished line stays in m_line and an unfinished block in
// m_block until a later call completes them. Blocks finished before an overflow are still
// returned.
std::vector<VideohubBlock> VideohubBlockSplitter::Feed(const uint8_t* data, size_t size) {
    std::vector<VideohubBlock> blocks;
    for (size_t k = 0; k < size && !m_overflowed; ++k) {
        const char c = static_cast<char>(data[k]);
        // Counts every byte since the last blank line, line ends included, so one endless line
        // meets the limit as surely as many short ones.
        if (++m_size > kVideohubBlockLimit) {
            m_overflowed = true;
            break;
        }
        if (c != '\n') {
            m_line += c;
            continue;
        }
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        if (m_line.empty()) {
            // A blank line ends the block; between blocks it is nothing.
            if (m_started) blocks.push_back(std::move(m_block));
            // The block was moved from and must be made new before the next header is put into it.
            m_block = VideohubBlock();
            m_started = false;
            m_size = 0;
        } else if (!m_started) {
            m_started = true;
            m_block.header = m_line;
        } else {
            m_block.lines.push_back(m_line);
        }
        m_line.clear();
    }
    return blocks;
}

std::optional<VideohubRequest> ParseVideohubBlock(const VideohubBlock& block) {
    if (block.header.empty() || block.header.back() != ':') return std::nullopt;
    const std::string header = block.header.substr(0, block.header.size() - 1);
    VideohubRequest request;
    request.header = header;
    if (header == kPing) {
        if (!block.lines.empty()) return std::nullopt;
        request.kind = VideohubRequest::Kind::Ping;
        return request;
    }
    if (!IsVideohubHeader(header)) return std::nullopt;
    if (block.lines.empty()) {
        request.kind = VideohubRequest::Kind::Dump;
        return request;
    }
    // Of the device, a client may set the friendly name alone.
    if (header == kDevice) {
        if (block.lines.size() != 1 || block.lines[0].rfind(kFriendlyName, 0) != 0) return std::nullopt;
        request.kind = VideohubRequest::Kind::DeviceName;
        request.deviceName = block.lines[0].substr(std::string(kFriendlyName).size());
        if (CheckLabel(request.deviceName) != LabelProblem::None || request.deviceName.empty())
            return std::nullopt;
        return request;
    }
    for (const std::string& line : block.lines) {
        int channel = 0;
        std::string rest;
        if (!SplitLine(line, channel, rest)) return std::nullopt;
        if (header == kRouting) {
            int input = 0;
            if (!ReadChannel(rest, input)) return std::nullopt;
            request.kind = VideohubRequest::Kind::Routing;
            request.routes.emplace_back(channel, input);
        } else if (header == kInputLabels || header == kOutputLabels) {
            if (CheckLabel(rest) != LabelProblem::None) return std::nullopt;
            request.kind = header == kInputLabels ? VideohubRequest::Kind::InputLabels
                                                  : VideohubRequest::Kind::OutputLabels;
            request.labels.emplace_back(channel, rest);
        } else if (header == kLocks) {
            if (rest != "O" && rest != "U" && rest != "F") return std::nullopt;
            request.kind = VideohubRequest::Kind::Locks;
            request.locks.emplace_back(channel, rest[0]);
        } else {
            return std::nullopt;  // the preamble and the device are the server's to say
        }
    }
    return request;
}

std::string AckText() {
    return "ACK\n\n";
}
std::string NakText() {
    return "NAK\n\n";
}

std::string PreambleBlock() {
    return Block(kPreamble, std::string("Version: ") + kVideohubProtocolVersion + "\n");
}

std::string DeviceBlock(const std::string& uniqueId, const std::string& friendlyName) {
    return Block(kDevice,
                 "Device present: true\n"
                 "Model name: LCD Wall Control 32x32\n"
                 "Friendly name: " +
                     (friendlyName.empty() ? std::string(kVideohubDefaultName) : friendlyName) +
                     "\n"
                     "Unique ID: " +
                     uniqueId +
                     "\n"
                     "Video inputs: 32\n"
                     "Video processing units: 0\n"
                     "Video outputs: 32\n"
                     "Video monitoring outputs: 0\n"
                     "Serial ports: 0\n");
}

ServiceRecord VideohubAnnouncement(const std::string& uniqueId, const std::string& friendlyName) {
    ServiceRecord record;
    record.type = "_blackmagic._tcp";
    record.name = InstanceName(friendlyName.empty() ? std::string(kVideohubDefaultName) : friendlyName);
    record.txt = {{"txtvers", "1"},
                  {"name", record.name},
                  {"class", "Videohub"},
                  {"protocol version", kVideohubProtocolVersion},
                  {"unique id", uniqueId}};
    return record;
}

// For input channel 2, "Input 3" is stored as no name, and LabelsBlock writes the same "Input 3"
// again from the empty one.
std::string StoredLabel(bool inputs, int channel, const std::string& requested) {
    const std::string fallback = std::string(inputs ? "Input " : "Output ") + std::to_string(channel + 1);
    return requested == fallback ? std::string() : requested;
}

std::string LabelsBlock(bool inputs, const ChannelLabels& labels, const std::vector<int>& only) {
    std::string items;
    for (const int k : only.empty() ? Every() : only) {
        const std::string& name = inputs ? labels.inputs[k] : labels.outputs[k];
        items += std::to_string(k) + " " +
                 (name.empty() ? std::string(inputs ? "Input " : "Output ") + std::to_string(k + 1) : name) +
                 "\n";
    }
    return Block(inputs ? kInputLabels : kOutputLabels, items);
}

std::string LocksBlock(const LockOwners& owners, const std::string& viewer, const std::vector<int>& only) {
    std::string items;
    for (const int k : only.empty() ? Every() : only) {
        const char state = owners[k].empty() ? 'U' : owners[k] == viewer ? 'O' : 'L';
        items += std::to_string(k) + " " + state + "\n";
    }
    return Block(kLocks, items);
}

std::string RoutingBlock(const RoutingRecord::Routing& outputs, const std::vector<int>& only) {
    std::string items;
    for (const int k : only.empty() ? Every() : only) {
        // Stored inputs count from 1 with 0 for unknown: a stored 5 is sent as 4, while 0 and 1
        // are both sent as 0.
        items += std::to_string(k) + " " + std::to_string(outputs[k] == 0 ? 0 : outputs[k] - 1) + "\n";
    }
    return Block(kRouting, items);
}

std::string VideohubDump(const std::string& uniqueId, const std::string& friendlyName,
                         const ChannelLabels& labels, const LockOwners& owners, const std::string& viewer,
                         const RoutingRecord::Routing& outputs) {
    return PreambleBlock() + DeviceBlock(uniqueId, friendlyName) + LabelsBlock(true, labels) +
           LabelsBlock(false, labels) + LocksBlock(owners, viewer) + RoutingBlock(outputs) +
           "END PRELUDE:\n\n";
}
