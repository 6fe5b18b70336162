#pragma once

#include "Socket.h"

#include <cstring>
#include <vector>

// The addresses of a getaddrinfo() answer, which the sockets of both systems
// give in the same shape (Socket_posix.cpp, Socket_win.cpp).
template <class AddressInfo>
std::vector<SocketAddress> AddressList(const AddressInfo* list) {
    std::vector<SocketAddress> addresses;
    for (const AddressInfo* a = list; a; a = a->ai_next) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(a->ai_addr);
        addresses.push_back({a->ai_family, std::vector<uint8_t>(bytes, bytes + a->ai_addrlen)});
    }
    return addresses;
}

// The numbers of a system address, and the system address of numbers: the
// sockaddr_in and sockaddr_in6 of both systems have the same fields, only
// the families' values differ. Ports are kept in network order (high byte
// first).
inline uint16_t PortFromNetworkOrder(const void* port) {
    const auto* b = static_cast<const uint8_t*>(port);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}
inline void PortToNetworkOrder(uint16_t port, void* to) {
    auto* b = static_cast<uint8_t*>(to);
    b[0] = static_cast<uint8_t>(port >> 8);
    b[1] = static_cast<uint8_t>(port & 0xFF);
}

template <class In4, class In6>
IpEndpoint EndpointFromSystem(const SocketAddress& address, int inet, int inet6) {
    IpEndpoint endpoint;
    if (address.family == inet && address.bytes.size() >= sizeof(In4)) {
        In4 in{};
        std::memcpy(&in, address.bytes.data(), sizeof in);
        const auto* ip = reinterpret_cast<const uint8_t*>(&in.sin_addr);
        endpoint.ip.assign(ip, ip + 4);
        endpoint.port = PortFromNetworkOrder(&in.sin_port);
    } else if (address.family == inet6 && address.bytes.size() >= sizeof(In6)) {
        In6 in{};
        std::memcpy(&in, address.bytes.data(), sizeof in);
        const auto* ip = reinterpret_cast<const uint8_t*>(&in.sin6_addr);
        endpoint.ip.assign(ip, ip + 16);
        endpoint.port = PortFromNetworkOrder(&in.sin6_port);
    }
    return endpoint;
}

template <class In4, class In6>
SocketAddress SystemFromEndpoint(const IpEndpoint& endpoint, int inet, int inet6) {
    SocketAddress address;
    auto keep = [&address](const auto& in, int family) {
        address.family = family;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&in);
        address.bytes.assign(bytes, bytes + sizeof in);
    };
    if (endpoint.ip.size() == 4) {
        In4 in{};
        in.sin_family = static_cast<decltype(in.sin_family)>(inet);
        PortToNetworkOrder(endpoint.port, &in.sin_port);
        std::memcpy(&in.sin_addr, endpoint.ip.data(), 4);
        keep(in, inet);
    } else if (endpoint.ip.size() == 16) {
        In6 in{};
        in.sin6_family = static_cast<decltype(in.sin6_family)>(inet6);
        PortToNetworkOrder(endpoint.port, &in.sin6_port);
        std::memcpy(&in.sin6_addr, endpoint.ip.data(), 16);
        keep(in, inet6);
    }
    return address;
}
