#include "VideohubClient.h"

#include <cstdlib>

namespace {

// "N rest" with N a number.
bool Item(const std::string& line, int& number, std::string& rest) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    // Digits alone make a number: "3 Camera 1" gives 3 and "Camera 1", while "-1 x" is refused.
    for (size_t k = 0; k < blank; ++k) {
        if (line[k] < '0' || line[k] > '9') return false;
    }
    number = std::atoi(line.substr(0, blank).c_str());
    rest = line.substr(blank + 1);
    return true;
}

}  // namespace

VideohubClient::VideohubClient(uint16_t port, std::function<void()> idle, const std::vector<uint8_t>& from)
    : m_client(port, std::move(idle), {127, 0, 0, 1}, from) {}

void VideohubClient::fold(const std::vector<std::string>& block) {
    // next() passes its block on even when none came, so an empty one must leave the picture and
    // `headers` alone.
    if (block.empty()) return;
    const std::string& header = block[0];
    headers.push_back(header);
    for (size_t k = 1; k < block.size(); ++k) {
        const std::string& line = block[k];
        if (header == "PROTOCOL PREAMBLE:" || header == "VIDEOHUB DEVICE:") {
            // "Video inputs: 32" splits into "Video inputs" and "32"; a line without the separator
            // is skipped.
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            if (header == "PROTOCOL PREAMBLE:" && line.compare(0, colon, "Version") == 0) {
                version = line.substr(colon + 2);
            } else if (header == "VIDEOHUB DEVICE:") {
                device[line.substr(0, colon)] = line.substr(colon + 2);
            }
            continue;
        }
        int number = 0;
        std::string rest;
        if (!Item(line, number, rest)) continue;
        if (header == "INPUT LABELS:") inputLabels[number] = rest;
        if (header == "OUTPUT LABELS:") outputLabels[number] = rest;
        if (header == "VIDEO OUTPUT LOCKS:" && rest.size() == 1) locks[number] = rest[0];
        // "5 12" means that output 5 shows input 12.
        if (header == "VIDEO OUTPUT ROUTING:") routing[number] = std::atoi(rest.c_str());
    }
}

bool VideohubClient::readDump(int timeoutMs) {
    for (;;) {
        const std::vector<std::string> block = m_client.block(timeoutMs);
        if (block.empty()) return false;
        fold(block);
        // Checked after the fold, so the closing header is in `headers` too.
        if (block[0] == "END PRELUDE:") return true;
    }
}

std::string VideohubClient::request(const std::vector<std::string>& block, int timeoutMs) {
    std::string text;
    for (const std::string& line : block) text += line + "\n";
    m_client.send(text + "\n");
    for (;;) {
        const std::vector<std::string> reply = m_client.block(timeoutMs);
        if (reply.empty()) return {};
        // Only a block of this single line is the answer; others are folded in and the wait goes
        // on. The time limit counts for each block, not for the whole exchange.
        if (reply.size() == 1 && (reply[0] == "ACK" || reply[0] == "NAK")) return reply[0];
        fold(reply);
    }
}

std::vector<std::string> VideohubClient::next(int timeoutMs) {
    const std::vector<std::string> block = m_client.block(timeoutMs);
    fold(block);
    return block;
}
