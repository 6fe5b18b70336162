#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackServer::LoopbackServer(int backlog, int receiveBuffer) {
    // Port 0 lets the system choose, so the real number can be asked for only after Open.
    m_listener.Open(LoopbackEndpoint(0), backlog, receiveBuffer);
    m_port = m_listener.Port();
}

LoopbackServer::~LoopbackServer() {
    closeClient(false);
    for (const int filler : m_fillers) close(filler);
    stopListening();
}

std::string LoopbackServer::url(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
}

void LoopbackServer::fillBacklog() {
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Kept open until the destructor closes it.
    m_fillers.push_back(filler);
}

bool LoopbackServer::accept(int timeoutMs) {
    pollfd p{static_cast<int>(m_listener.Handle()), POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    // The earlier client is dropped once a new connection is waiting; a timeout leaves it in
    // place.
    closeClient(false);
    Socket connection;
    IpEndpoint peer;
    if (!m_listener.Accept(connection, peer).ok()) return false;
    m_client = static_cast<int>(connection.Release());
    // The test reads and writes it as a blocking socket.
    fcntl(m_client, F_SETFL, fcntl(m_client, F_GETFL) & ~O_NONBLOCK);
    return true;
}

std::vector<uint8_t> LoopbackServer::drain(int quietMs) {
    std::vector<uint8_t> bytes;
    pollfd p{m_client, POLLIN, 0};
    // The quiet time starts again after each read, so a client that keeps sending holds this
    // longer than `quietMs`. A closed connection or a read error ends it too.
    while (m_client >= 0 && poll(&p, 1, quietMs) > 0) {
        uint8_t buffer[4096];
        const ssize_t n = read(m_client, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void LoopbackServer::closeClient(bool reset) {
    if (m_client < 0) return;
    if (reset) {
        const linger abort{1, 0};  // close() sends RST
        setsockopt(m_client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(m_client);
    // With -1 a second call does nothing, so the destructor can follow a test's own close.
    m_client = -1;
}

void LoopbackServer::stopListening() {
    m_listener.Close();
}
