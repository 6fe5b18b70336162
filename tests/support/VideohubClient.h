#pragma once

#include "ControlClient.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A Videohub client written from the published protocol document: it reads
// the status dump up to END PRELUDE into its picture of the router, sends
// request blocks, and folds every status block it receives into that
// picture, as the document tells clients to ("use only these to update its
// local representation"). Unknown blocks and fields are ignored.
class VideohubClient {
public:
    // `from`: the client's own address, as for ControlClient.
    explicit VideohubClient(uint16_t port, std::function<void()> idle = {},
                            const std::vector<uint8_t>& from = {});

    bool connected() const { return m_client.connected(); }
    // Reads the dump; false when it did not come whole in time.
    bool readDump(int timeoutMs = 5000);
    // Sends the block (its lines, then the blank line) and reads up to its
    // answer: "ACK", "NAK", or "" when none came. Status blocks that come
    // first are folded in.
    std::string request(const std::vector<std::string>& block, int timeoutMs = 5000);
    // The next status block, folded in; empty when none came in time.
    std::vector<std::string> next(int timeoutMs = 5000);
    // Bytes as they are.
    void sendRaw(const std::string& bytes) { m_client.send(bytes); }
    bool closed(int timeoutMs = 3000) { return m_client.closed(timeoutMs); }
    ControlClient::End end(int timeoutMs = 3000) { return m_client.end(timeoutMs); }

    std::string version;
    std::map<std::string, std::string> device;  // "Video inputs" → "32"
    std::map<int, std::string> inputLabels, outputLabels;
    std::map<int, char> locks;
    std::map<int, int> routing;        // output → input, 0-based as on the wire
    std::vector<std::string> headers;  // of every block received, in order

private:
    void fold(const std::vector<std::string>& block);

    ControlClient m_client;
};
