#pragma once

#include "WebApi.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

// The page's optional sign-in: the roles' password hashes (argon2id, as
// crypto_pwhash_str writes them), the sessions begun with them, and the
// bound on failed sign-ins. Plain code over a clock the caller gives.

using WebClock = std::chrono::steady_clock;

// Whether `text` is a password hash the sign-in takes ("$argon2id$…").
bool IsPasswordHash(const std::string& text);
// The hash of `password` for lcdwall.ini (argon2id, libsodium's interactive
// cost); empty when it cannot be made.
std::string HashPassword(const std::string& password);
// The role whose hash `password` matches (the admin's first), None for
// none. An empty hash is no role's.
WebRole RoleOfPassword(const std::string& password, const std::string& operatorHash,
                       const std::string& adminHash);

// What each role may do. The operator routes, takes salvos, recalls and
// takes or gives back its own locks; the admin also saves scenes, names
// channels, breaks another's lock and edits or reloads the schedule.
bool RoleMay(WebRole role, const WebChange& change);

// The sessions: a random cookie each, ended after `idle` unused or by
// sign-out; at most `most` at once (the longest unused goes first).
class WebSessions {
public:
    static constexpr std::chrono::hours kIdle{12};
    static constexpr size_t kMost = 256;

    explicit WebSessions(std::chrono::seconds idle = kIdle, size_t most = kMost)
        : m_idle(idle), m_most(most) {}
    // A new session's cookie value (64 hex digits).
    std::string Begin(WebRole role, WebClock::time_point now);
    // The role of the session `cookie` names, its idle time begun anew;
    // None when there is no such session (or it expired).
    WebRole Use(const std::string& cookie, WebClock::time_point now);
    void End(const std::string& cookie);
    size_t Count() const { return m_sessions.size(); }

private:
    struct Session {
        WebRole role;
        WebClock::time_point used;
    };
    std::chrono::seconds m_idle;
    size_t m_most;
    std::map<std::string, Session> m_sessions;
};

// At most `most` failed sign-ins an address a minute: the next is refused
// (429) without its password being looked at.
class SignInBound {
public:
    static constexpr int kMost = 5;

    explicit SignInBound(int most = kMost) : m_most(most) {}
    bool Allowed(const std::string& ip, WebClock::time_point now);
    void Failed(const std::string& ip, WebClock::time_point now);

private:
    struct Failures {
        WebClock::time_point since;
        int count = 0;
    };
    int m_most;
    std::map<std::string, Failures> m_failures;
};

// The session cookie's value in a Cookie header ("" when none).
std::string SessionCookie(const std::string& cookieHeader);
// The Set-Cookie of a new session, and of its end.
std::string SessionSetCookie(const std::string& value);
std::string SessionEndCookie();
