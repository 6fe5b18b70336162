#pragma once

#include "network/Socket.h"

#include <string>
#include <utility>
#include <vector>

// A service as DNS-SD (multicast DNS on the local network) makes it known:
// browsers for `type` find `name`, its host, its port and its TXT records.
struct ServiceRecord {
    std::string type;  // "_blackmagic._tcp"; empty: not announced
    std::string name;  // the instance's name, as people read it: "Wall A"
    // Where it listens. An address of one interface: announced there; the
    // any address (0.0.0.0, ::): on every interface.
    IpEndpoint where;
    std::vector<std::pair<std::string, std::string>> txt;  // key, value

    bool operator==(const ServiceRecord& other) const {
        return type == other.type && name == other.name && where == other.where && txt == other.txt;
    }
};

// Whether a listener on `where` is announced: every address but loopback.
bool IsAnnounced(const IpEndpoint& where);

// `name` as an instance name: at most 63 bytes, cut where a UTF-8 character
// begins, control characters left out; "" stays "".
std::string InstanceName(const std::string& name);

// Whether `where` is the any address (0.0.0.0 or ::).
bool IsAnyAddress(const IpEndpoint& where);
