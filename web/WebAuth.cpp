#include "WebAuth.h"

#include <sodium.h>

#include <algorithm>

namespace {

constexpr const char* kCookieName = "lcdwall_session";

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string RandomHex(size_t bytes) {
    std::string random(bytes, '\0');
    randombytes_buf(random.data(), random.size());
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : random) {
        hex += kHex[static_cast<uint8_t>(c) >> 4];
        hex += kHex[static_cast<uint8_t>(c) & 15];
    }
    return hex;
}

bool Matches(const std::string& password, const std::string& hash) {
    if (!IsPasswordHash(hash) || !SodiumReady()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace

bool IsPasswordHash(const std::string& text) {
    return text.rfind("$argon2id$", 0) == 0 && text.size() < crypto_pwhash_STRBYTES;
}

std::string HashPassword(const std::string& password) {
    if (!SodiumReady()) return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return hash;
}

WebRole RoleOfPassword(const std::string& password, const std::string& operatorHash,
                       const std::string& adminHash) {
    if (Matches(password, adminHash)) return WebRole::Admin;
    if (Matches(password, operatorHash)) return WebRole::Operator;
    return WebRole::None;
}

bool RoleMay(WebRole role, const WebChange& change) {
    if (role == WebRole::Admin) return true;
    if (role != WebRole::Operator) return false;
    switch (change.kind) {
        case WebChange::Kind::Commands:
            return !change.save;
        case WebChange::Kind::Salvo:
            return true;
        case WebChange::Kind::Names:
        case WebChange::Kind::Schedule:
        case WebChange::Kind::ScheduleReload:
            return false;
        case WebChange::Kind::Lock:
            return change.lock != 'F';
    }
    return false;
}

std::string WebSessions::Begin(WebRole role, WebClock::time_point now) {
    SodiumReady();
    // The longest unused first, when there are too many.
    while (m_sessions.size() >= m_most) {
        const auto oldest =
            std::min_element(m_sessions.begin(), m_sessions.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        m_sessions.erase(oldest);
    }
    const std::string cookie = RandomHex(32);
    m_sessions[cookie] = {role, now};
    return cookie;
}

WebRole WebSessions::Use(const std::string& cookie, WebClock::time_point now) {
    const auto found = m_sessions.find(cookie);
    if (found == m_sessions.end()) return WebRole::None;
    if (now - found->second.used > m_idle) {
        m_sessions.erase(found);
        return WebRole::None;
    }
    found->second.used = now;
    return found->second.role;
}

void WebSessions::End(const std::string& cookie) {
    m_sessions.erase(cookie);
}

bool SignInBound::Allowed(const std::string& ip, WebClock::time_point now) {
    // Addresses whose minute is over are forgotten: the table stays small.
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        it = now - it->second.since >= std::chrono::minutes(1) ? m_failures.erase(it) : std::next(it);
    }
    const auto found = m_failures.find(ip);
    return found == m_failures.end() || found->second.count < m_most;
}

void SignInBound::Failed(const std::string& ip, WebClock::time_point now) {
    Failures& failures = m_failures[ip];
    if (failures.count == 0) failures.since = now;
    ++failures.count;
}

std::string SessionCookie(const std::string& header) {
    // "a=1; lcdwall_session=…; b=2"
    const std::string name = std::string(kCookieName) + "=";
    size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
        const size_t end = std::min(header.find(';', at), header.size());
        if (header.compare(at, name.size(), name) == 0)
            return header.substr(at + name.size(), end - at - name.size());
        at = end;
    }
    return {};
}

std::string SessionSetCookie(const std::string& value) {
    return std::string(kCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string SessionEndCookie() {
    return std::string(kCookieName) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
}
