#pragma once

#include "network/Socket.h"

#include <string>
#include <vector>

// The control server's settings, from section [Control] of lcdwall.ini
// beside the program (read, never written):
//   Listen=4001 | HOST:PORT | [IPv6]:PORT   on 127.0.0.1 when no host is given
//   Allow=ADDRESS[/BITS], …                 who may connect (needed for a non-loopback address)
//   Reconnect=yes                           a lost port is opened again for a client's command
// Without Listen nothing listens.

extern const char* const kPanelNetworkFile;  // "lcdwall.ini"

// An address, or a network as an address and the number of leading bits
// that must match.
struct AllowRule {
    std::vector<uint8_t> ip;  // 4 or 16 bytes
    int bits = 0;
};

struct ListenSettings {
    enum class Problem { None, BadListen, NeedsAllow, BadAllow };

    bool enabled = false;  // Listen is given and usable
    IpEndpoint where;
    std::vector<AllowRule> allow;
    bool reconnect = false;
    Problem problem = Problem::None;
    std::string detail;  // the setting or entry the problem is about, printable ASCII, cut short
};

// The settings from the texts of Listen, Allow and Reconnect (empty: not
// given). A problem leaves `enabled` false: nothing is to listen.
ListenSettings ParseListenSettings(const std::string& listen, const std::string& allow,
                                   const std::string& reconnect, uint16_t defaultPort = 0);
// Section `section` of the file at `path`; a missing file or section is
// not enabled, without a problem.
ListenSettings ReadListenSettings(const std::string& path, const std::string& section,
                                  uint16_t defaultPort = 0);

// Whether a client at `ip` may connect: any client when there are no rules
// (the server then listens on loopback only), else one a rule takes.
bool ClientAllowed(const std::vector<AllowRule>& allow, const std::vector<uint8_t>& ip);
