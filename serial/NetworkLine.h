#pragma once

#include "SerialLine.h"
#include "network/NetworkAddress.h"
#include "network/Socket.h"

#include <functional>
#include <memory>

// How a host name becomes addresses: the system's resolver, or a test's.
// It may block; the line bounds the wait.
using HostResolver =
    std::function<std::vector<SocketAddress>(const std::string& host, uint16_t port, int& error)>;

// A serial line reached through a serial device server at `address`: raw TCP
// or RFC 2217. Opening (the name's resolution, the connection, RFC 2217's
// negotiation and line settings) takes at most 3 s in all.
std::unique_ptr<SerialLine> MakeNetworkLine(const NetworkAddress& address,
                                            HostResolver resolver = ResolveHost);

// The longest an open of a network line takes.
constexpr int kNetworkOpenLimitMs = 3000;
