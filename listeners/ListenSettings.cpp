#include "ListenSettings.h"
#include "Listener.h"

#include "network/TcpListener.h"
#include "settings/Profile.h"
#include "text/Words.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace {

bool ReadPort(const std::string& text, uint16_t& port) {
    const std::optional<uint32_t> value = DecimalNumber(text, 65535, 5);
    if (!value || *value < 1) return false;
    port = static_cast<uint16_t>(*value);
    return true;
}

// "4001", "127.0.0.1:4001", "[::1]:4001", "0.0.0.0:4001", "localhost:4001";
// a host alone takes `defaultPort` when there is one.
bool ParseListen(const std::string& text, uint16_t defaultPort, IpEndpoint& where) {
    const std::optional<HostAndPort> split = SplitHostPort(text);
    if (!split || split->after == HostAndPort::After::Other) return false;
    std::string host = "127.0.0.1";
    std::string port = text;
    if (split->after == HostAndPort::After::Port) {
        if (!split->bracketed && split->host.find(':') != std::string_view::npos)
            return false;  // IPv6 without brackets
        host = std::string(split->host);
        port = std::string(split->port);
    } else if (split->bracketed) {
        if (defaultPort == 0) return false;
        host = std::string(split->host);
        port = std::to_string(defaultPort);
    } else if (defaultPort != 0 && !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0]))) {
        host = text;
        port = std::to_string(defaultPort);
    } else if (defaultPort != 0 && text.find('.') != std::string::npos) {
        host = text;  // "192.168.1.5" alone
        port = std::to_string(defaultPort);
    }
    uint16_t number = 0;
    if (!ReadPort(port, number)) return false;
    if (host == "localhost") host = "127.0.0.1";
    const std::optional<IpEndpoint> endpoint = NumericEndpoint(host, number);
    if (!endpoint) return false;
    where = *endpoint;
    return true;
}

bool ParseRule(const std::string& entry, AllowRule& rule) {
    const size_t slash = entry.find('/');
    const std::string host = entry.substr(0, slash);
    const std::optional<IpEndpoint> endpoint = NumericEndpoint(host, 1);
    if (!endpoint) return false;
    rule.ip = endpoint->ip;
    const int maxBits = static_cast<int>(rule.ip.size()) * 8;
    rule.bits = maxBits;
    if (slash == std::string::npos) return true;
    const std::string bits = entry.substr(slash + 1);
    const std::optional<uint32_t> value = DecimalNumber(bits, static_cast<uint32_t>(maxBits), 3);
    if (!value) return false;
    rule.bits = static_cast<int>(*value);
    return true;
}

bool RuleTakes(const AllowRule& rule, const std::vector<uint8_t>& ip) {
    if (rule.ip.size() != ip.size()) return false;
    int bits = rule.bits;
    for (size_t k = 0; bits > 0; ++k, bits -= 8) {
        const uint8_t mask = bits >= 8 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - bits));
        if ((rule.ip[k] & mask) != (ip[k] & mask)) return false;
    }
    return true;
}

}  // namespace

ListenSettings ParseListenSettings(const std::string& listenText, const std::string& allowText,
                                   const std::string& reconnectText, uint16_t defaultPort) {
    ListenSettings settings;
    const std::string listen = Trimmed(listenText);
    if (listen.empty()) return settings;
    auto refuse = [&settings](ListenSettings::Problem problem, const std::string& detail) {
        settings.problem = problem;
        settings.detail = ShownSetting(detail);
        settings.enabled = false;
        return settings;
    };
    if (!ParseListen(listen, defaultPort, settings.where))
        return refuse(ListenSettings::Problem::BadListen, listen);
    // Entries apart by commas or blanks.
    std::string entry;
    const std::string allow = allowText + ",";
    for (const char c : allow) {
        if (c == ',' || c == ' ' || c == '\t' || c == ';') {
            if (entry.empty()) continue;
            AllowRule rule;
            if (!ParseRule(entry, rule)) return refuse(ListenSettings::Problem::BadAllow, entry);
            settings.allow.push_back(rule);
            entry.clear();
        } else {
            entry += c;
        }
    }
    if (!IsLoopback(settings.where.ip) && settings.allow.empty()) {
        return refuse(ListenSettings::Problem::NeedsAllow, EndpointText(settings.where));
    }
    settings.reconnect = YesWord(reconnectText);
    settings.enabled = true;
    return settings;
}

ListenSettings ReadListenSettings(const std::string& path, const std::string& section, uint16_t defaultPort) {
    bool utf8 = false;
    const std::vector<std::string> values = ProfileReadStrings(
        path, section, {"Listen", "Allow", "Reconnect", "Hosts", "OperatorPassword", "AdminPassword"},
        {"", "", "", "", "", ""}, utf8);
    ListenSettings settings = ParseListenSettings(values[0], values[1], values[2], defaultPort);
    settings.hosts = HostNames(values[3]);
    // A password is kept only as its hash: a plain one is refused, never
    // taken (nor shown in the log).
    const char* names[] = {"OperatorPassword=", "AdminPassword="};
    std::string* hashes[] = {&settings.operatorPassword, &settings.adminPassword};
    for (int k = 0; k < 2; ++k) {
        const std::string hash = Trimmed(values[4 + k]);
        if (hash.empty()) continue;
        if (hash.rfind("$argon2id$", 0) != 0 && settings.problem == ListenSettings::Problem::None) {
            settings.problem = ListenSettings::Problem::BadPassword;
            settings.detail = names[k];
            settings.enabled = false;
        }
        *hashes[k] = hash;
    }
    return settings;
}

std::vector<std::string> HostNames(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : text + ",") {
        if (c == ',' || c == ' ' || c == '\t' || c == ';') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

bool ClientAllowed(const std::vector<AllowRule>& allow, const std::vector<uint8_t>& ip) {
    if (allow.empty()) return true;
    for (const AllowRule& rule : allow) {
        if (RuleTakes(rule, ip)) return true;
    }
    return false;
}

std::string ClientIp(const std::string& named) {
    // "web 10.0.0.5:50312": a listener's word for its client comes first.
    const size_t blank = named.rfind(' ');
    const std::string client = blank == std::string::npos ? named : named.substr(blank + 1);
    if (!client.empty() && client[0] == '[') {
        const size_t close = client.find(']');
        return close == std::string::npos ? client : client.substr(1, close - 1);
    }
    const size_t colon = client.rfind(':');
    return colon == std::string::npos ? client : client.substr(0, colon);
}
