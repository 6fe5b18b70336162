#pragma once

#include "network/Socket.h"

#include <string>
#include <vector>

// Where a listener listens and whom it serves, from its section of
// lcdwall.ini ([Control], [Videohub]; read, never written):
//   Listen=4001 | HOST:PORT | [IPv6]:PORT   on 127.0.0.1 when no host is given
//   Allow=ADDRESS[/BITS], …                 who may connect (needed for a non-loopback address)
//   Reconnect=yes                           an older place of [Port] Reconnect=, still read
//   Hosts=NAME, …                            the names the web page is reached by, beside its address
//   OperatorPassword=, AdminPassword=        the web page's sign-in: argon2id hashes ($argon2id$…)
// Without Listen nothing listens.

// An address, or a network as an address and the number of leading bits
// that must match.
struct AllowRule {
    std::vector<uint8_t> ip;  // 4 or 16 bytes
    int bits = 0;

    bool operator==(const AllowRule& other) const { return ip == other.ip && bits == other.bits; }
};

struct ListenSettings {
    enum class Problem { None, BadListen, NeedsAllow, BadAllow, BadPassword };

    bool enabled = false;  // Listen is given and usable
    IpEndpoint where;
    std::vector<AllowRule> allow;
    bool reconnect = false;
    std::vector<std::string> hosts;
    std::string operatorPassword, adminPassword;  // hashes; empty: no such role
    Problem problem = Problem::None;
    std::string detail;  // the setting or entry the problem is about, printable ASCII, cut short

    // The same listener: it listens where it did and serves whom it did.
    bool SameListener(const ListenSettings& other) const {
        return enabled == other.enabled && where == other.where && allow == other.allow &&
               hosts == other.hosts;
    }
};

// The settings from the texts of Listen, Allow and Reconnect (empty: not
// given). A problem leaves `enabled` false: nothing is to listen.
ListenSettings ParseListenSettings(const std::string& listen, const std::string& allow,
                                   const std::string& reconnect, uint16_t defaultPort = 0);
// Section `section` of the file at `path`; a missing file or section is
// not enabled, without a problem.
ListenSettings ReadListenSettings(const std::string& path, const std::string& section,
                                  uint16_t defaultPort = 0);

// The names of Hosts=, apart by commas or blanks.
std::vector<std::string> HostNames(const std::string& text);

// Whether a client at `ip` may connect: any client when there are no rules
// (the server then listens on loopback only), else one a rule takes.
bool ClientAllowed(const std::vector<AllowRule>& allow, const std::vector<uint8_t>& ip);
