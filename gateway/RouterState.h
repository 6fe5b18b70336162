#pragma once

#include "listeners/Listener.h"

#include <string>
#include <vector>

// What the router keeps for its clients beyond the routing and the names:
// its friendly name and the outputs' locks, each by the address that holds
// it, in router.ini in the state folder:
//
//   [Device]
//   Name=Wall A
//   [Locks]
//   5=10.0.0.7
//
// Outputs count from 1 there; an address is a numeric IPv4 or IPv6 one.
extern const char* const kRouterStateFile;  // "router.ini"

struct RouterState {
    std::string deviceName;  // empty: the router's own name
    LockOwners locks;

    bool operator==(const RouterState& other) const {
        return deviceName == other.deviceName && locks == other.locks;
    }
};

std::string FormatRouterFile(const RouterState& state);
// The state a file holds; a line that breaks the rules (an output outside
// 1–32 or named twice, no numeric address, a refused name) is left out with
// a line of `problems` naming it.
RouterState ParseRouterFile(const std::string& bytes, std::vector<std::string>* problems = nullptr);

constexpr size_t kRouterFileLimit = 64 * 1024;
