#pragma once

#include "Socket.h"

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
