// ResolveHost: getaddrinfo() is the same call on both systems; only the
// header that declares it differs.

#include "AddressList.h"
#include "Socket.h"
#include "SocketSystem.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <string>

std::vector<SocketAddress> ResolveHost(const std::string& host, uint16_t port, int& systemError) {
    StartSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    systemError = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (systemError != 0) return {};
    std::vector<SocketAddress> addresses = AddressList(found);
    freeaddrinfo(found);
    return addresses;
}
