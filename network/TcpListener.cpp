#include "TcpListener.h"

#include <cstdio>

SocketStatus TcpListener::Open(const IpEndpoint& where, int backlog, int receiveBuffer) {
    const SocketAddress address = AddressOf(where);
    if (address.bytes.empty()) return {SocketError::Other, 0};
    return m_socket.Listen(address, backlog, receiveBuffer);
}

SocketStatus TcpListener::Accept(Socket& connection, IpEndpoint& peer) {
    SocketAddress address;
    const SocketStatus status = m_socket.Accept(connection, address);
    if (status.ok()) peer = EndpointOf(address);
    return status;
}

uint16_t TcpListener::Port() const {
    return m_socket.IsOpen() ? EndpointOf(m_socket.LocalAddress()).port : 0;
}

std::optional<IpEndpoint> NumericEndpoint(const std::string& host, uint16_t port) {
    // Only the characters of numeric literals: the resolver is asked
    // nothing it could look up, and no zone ("%eth0") is taken.
    if (host.empty() || host.size() > 45) return std::nullopt;
    for (const char c : host) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '.' && c != ':') return std::nullopt;
    }
    int error = 0;
    for (const SocketAddress& address : ResolveHost(host, port, error)) {
        IpEndpoint endpoint = EndpointOf(address);
        if (endpoint.ip.empty()) continue;
        // Only a literal that reads back as itself: "1" or "0x7f.1" are no
        // addresses an operator means.
        if (IpText(endpoint.ip) != host && endpoint.ip.size() == 4) return std::nullopt;
        // IPv6 is not held to its spelling, as one address has many: "0:0:0:0:0:0:0:1" and "::1"
        // give the same 16 bytes.
        return endpoint;
    }
    return std::nullopt;
}

std::string IpText(const std::vector<uint8_t>& ip) {
    char text[64];
    if (ip.size() == 4) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
        return text;
    }
    if (ip.size() != 16) return "?";
    // RFC 5952: lower-case hex, no leading zeros, the longest run of two or
    // more zero groups as "::".
    int groups[8];
    for (int k = 0; k < 8; ++k) groups[k] = ip[2 * k] << 8 | ip[2 * k + 1];
    int bestStart = -1, bestLength = 1;
    for (int k = 0; k < 8;) {
        if (groups[k] != 0) {
            ++k;
            continue;
        }
        int end = k;
        while (end < 8 && groups[end] == 0) ++end;
        // Starting bestLength at 1 leaves a lone zero group written as 0, and the strict
        // comparison keeps the first of two equal runs: 2001:db8:0:0:1:0:0:1 becomes
        // 2001:db8::1:0:0:1.
        if (end - k > bestLength) {
            bestStart = k;
            bestLength = end - k;
        }
        k = end;
    }
    std::string out;
    for (int k = 0; k < 8; ++k) {
        if (k == bestStart) {
            out += "::";
            // The loop's own ++k takes the last step: a run of 2 starting at group 2 sets k to 3,
            // and the next round handles group 4.
            k += bestLength - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out += ':';
        std::snprintf(text, sizeof text, "%x", groups[k]);
        out += text;
    }
    return out;
}

std::string EndpointText(const IpEndpoint& endpoint) {
    const std::string ip = IpText(endpoint.ip);
    return (endpoint.ip.size() == 16 ? "[" + ip + "]" : ip) + ":" + std::to_string(endpoint.port);
}

bool IsLoopback(const std::vector<uint8_t>& ip) {
    if (ip.size() == 4) return ip[0] == 127;
    if (ip.size() != 16) return false;
    for (int k = 0; k < 15; ++k) {
        if (ip[k] != 0) return false;
    }
    return ip[15] == 1;
}

IpEndpoint LoopbackEndpoint(uint16_t port) {
    return {{127, 0, 0, 1}, port};
}
