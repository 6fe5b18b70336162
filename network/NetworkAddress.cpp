#include "NetworkAddress.h"

#include "text/Words.h"

#include <cctype>
#include <string_view>

namespace {

// A dotted quad of decimal numbers 0-255.
bool IsIpv4Literal(const std::string& text) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!DecimalNumber(part, 255, 3)) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

// Hex groups of up to four digits separated by ':', at most one "::", an
// IPv4 literal allowed as the last part; a zone ("%eth0") after it.
bool IsIpv6Literal(const std::string& text) {
    std::string address = text;
    const size_t percent = address.find('%');
    if (percent != std::string::npos) {
        const std::string zone = address.substr(percent + 1);
        if (zone.empty()) return false;
        for (const char c : zone) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
                return false;
        }
        address.erase(percent);
    }
    if (address.size() < 2) return false;
    const size_t gap = address.find("::");
    if (gap != std::string::npos && address.find("::", gap + 1) != std::string::npos) return false;
    int groups = 0;
    size_t start = 0;
    while (start <= address.size()) {
        size_t colon = address.find(':', start);
        if (colon == std::string::npos) colon = address.size();
        const std::string group = address.substr(start, colon - start);
        if (group.empty()) {
            // Only the two sides of "::" and its ends may be empty.
            const bool inGap = gap != std::string::npos && start >= gap && start <= gap + 2;
            if (!inGap) return false;
        } else if (colon == address.size() && group.find('.') != std::string::npos) {
            if (!IsIpv4Literal(group)) return false;
            groups += 2;
        } else {
            if (group.size() > 4) return false;
            for (const char c : group) {
                if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            }
            ++groups;
        }
        if (colon == address.size()) break;
        start = colon + 1;
    }
    return gap != std::string::npos ? groups < 8 : groups == 8;
}

// A host name: labels of letters, digits and hyphens (not at a label's
// ends), of 1 to 63 characters, separated by dots; at most 253 in all;
// not all digits, which would be a broken IPv4 literal.
bool IsHostName(const std::string& text) {
    if (text.empty() || text.size() > 253) return false;
    bool allDigitsAndDots = true;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const size_t end = dot == std::string::npos ? text.size() : dot;
        const size_t length = end - start;
        // The test for an empty label comes first, which keeps text[end - 1] inside the label. A
        // dot at the end leaves an empty last label and is refused.
        if (length == 0 || length > 63 || text[start] == '-' || text[end - 1] == '-') return false;
        for (size_t i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!std::isalnum(c) && c != '-') return false;
            if (!std::isdigit(c)) allDigitsAndDots = false;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // "1.2.3" ends up here with digits alone and is refused; a single letter or hyphen anywhere is
    // enough to pass.
    return !allDigitsAndDots;
}

}  // namespace

std::string NetworkAddress::Text() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(scheme == NetworkScheme::Rfc2217 ? "rfc2217://" : "tcp://") + (ipv6 ? "[" : "") +
           host + (ipv6 ? "]" : "") + ":" + std::to_string(port);
}

std::optional<NetworkAddress> ParseNetworkAddress(const std::string& text, AddressProblem* problem) {
    AddressProblem ignored;
    AddressProblem& why = problem ? *problem : ignored;
    why = AddressProblem::None;
    auto refuse = [&why](AddressProblem reason) {
        why = reason;
        return std::nullopt;
    };
    NetworkAddress address;
    const std::string_view given = text;
    std::string_view rest;
    if (SameWord(given.substr(0, 6), "tcp://")) {
        address.scheme = NetworkScheme::RawTcp;
        rest = given.substr(6);
    } else if (SameWord(given.substr(0, 10), "rfc2217://")) {
        address.scheme = NetworkScheme::Rfc2217;
        rest = given.substr(10);
    } else {
        return refuse(AddressProblem::UnknownScheme);
    }
    // A trailing slash, as URLs are often written, is no part of the port.
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

    // The host is judged first: a bad host is said before a missing port.
    const std::optional<HostAndPort> split = SplitHostPort(rest);
    if (!split) return refuse(AddressProblem::BadHost);
    const std::string host(split->host);
    if (split->bracketed ? !IsIpv6Literal(host) : (!IsIpv4Literal(host) && !IsHostName(host)))
        return refuse(AddressProblem::BadHost);
    if (split->after != HostAndPort::After::Port || split->port.empty())
        return refuse(AddressProblem::NoPort);
    const std::optional<uint32_t> port = DecimalNumber(split->port, 65535, 5);
    if (!port || *port < 1) return refuse(AddressProblem::BadPort);
    address.host = host;
    address.port = static_cast<uint16_t>(*port);
    return address;
}
