#include "ServiceRecord.h"

#include "network/TcpListener.h"

#include <algorithm>

bool IsAnnounced(const IpEndpoint& where) {
    return !where.ip.empty() && !IsLoopback(where.ip);
}

bool IsAnyAddress(const IpEndpoint& where) {
    return !where.ip.empty() &&
           std::all_of(where.ip.begin(), where.ip.end(), [](uint8_t b) { return b == 0; });
}

std::string InstanceName(const std::string& name) {
    // A DNS label holds 63 bytes.
    constexpr size_t kLongest = 63;
    std::string kept;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) continue;
        kept += c;
    }
    if (kept.size() <= kLongest) return kept;
    size_t end = kLongest;
    while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) --end;
    return kept.substr(0, end);
}
