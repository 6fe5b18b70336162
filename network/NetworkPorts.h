#pragma once

#include "NetworkAddress.h"

#include <map>
#include <string>
#include <vector>

// The network ports: serial device servers named as COM ports in the file
// ports.ini beside the program, which the program only reads:
//
//     [Network]
//     COM20=tcp://192.168.1.50:4001
//     COM21=rfc2217://rack-2.local:2217

extern const char* const kNetworkPortsFile;  // "ports.ini"

// Why a line of the section names no port.
enum class NetworkPortProblem {
    BadName,        // the key is no COM name ("COM" and a number, no leading zero)
    NumberOutside,  // a COM number outside 1-256
    Repeated,       // a COM number named before: the first line counts
    NoAddress,      // no '=' or nothing after it
    UnknownScheme,
    NoPort,
    BadPort,
    BadHost,
};

struct RejectedNetworkPort {
    std::string line;  // "key=value" as read
    NetworkPortProblem problem;
};

struct NetworkPortTable {
    std::map<int, NetworkAddress> ports;  // by COM number
    std::vector<RejectedNetworkPort> rejected;
};

// The number a COM name gives: "COM20" (any case, no leading zero) is 20;
// 0 for a text that is no COM name, -1 for one whose number is outside
// 1-256. ports.ini's keys and the comN links of the port list are read so.
int ComNumber(const std::string& name);

// The table a settings text (the file's text, as the INI layer reads it)
// names.
NetworkPortTable ParseNetworkPorts(const std::string& text);

// The table of the file at `path`: none for a missing file, or one that is
// no regular file or larger than 1 MiB. A byte-order mark (UTF-8, UTF-16) is
// read as the settings file's.
NetworkPortTable ReadNetworkPorts(const std::string& path);
