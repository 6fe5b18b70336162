#include "NetworkAddress.h"

#include <cctype>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A dotted quad of decimal numbers 0-255.
bool IsIpv4Literal(const std::string& text) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!IsDigits(part) || part.size() > 3 || std::stoi(part) > 255) return false;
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
        if (length == 0 || length > 63 || text[start] == '-' || text[end - 1] == '-') return false;
        for (size_t i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!std::isalnum(c) && c != '-') return false;
            if (!std::isdigit(c)) allDigitsAndDots = false;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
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
    NetworkAddress address;
    std::string rest;
    if (StartsWithNoCase(text, "tcp://")) {
        address.scheme = NetworkScheme::RawTcp;
        rest = text.substr(6);
    } else if (StartsWithNoCase(text, "rfc2217://")) {
        address.scheme = NetworkScheme::Rfc2217;
        rest = text.substr(10);
    } else {
        why = AddressProblem::UnknownScheme;
        return std::nullopt;
    }
    // A trailing slash, as URLs are often written, is no part of the port.
    if (!rest.empty() && rest.back() == '/') rest.pop_back();

    std::string host;
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            why = AddressProblem::BadHost;
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        if (!IsIpv6Literal(host)) {
            why = AddressProblem::BadHost;
            return std::nullopt;
        }
        if (close + 1 >= rest.size() || rest[close + 1] != ':') {
            why = AddressProblem::NoPort;
            return std::nullopt;
        }
        port = rest.substr(close + 2);
    } else {
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            why = IsHostName(rest) || IsIpv4Literal(rest) ? AddressProblem::NoPort : AddressProblem::BadHost;
            return std::nullopt;
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (!IsIpv4Literal(host) && !IsHostName(host)) {
            why = AddressProblem::BadHost;
            return std::nullopt;
        }
    }
    if (port.empty()) {
        why = AddressProblem::NoPort;
        return std::nullopt;
    }
    if (!IsDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        why = AddressProblem::BadPort;
        return std::nullopt;
    }
    address.host = host;
    address.port = static_cast<uint16_t>(std::stoi(port));
    return address;
}
