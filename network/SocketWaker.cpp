#include "Socket.h"

SocketWaker::SocketWaker() {
    m_socket.OpenSelfDatagram();
}

void SocketWaker::Wake() {
    const uint8_t byte = 1;
    size_t sent = 0;
    // A full queue already wakes the waiter: a lost datagram changes nothing.
    m_socket.Send(&byte, 1, sent);
}

void SocketWaker::Drain() {
    uint8_t buffer[64];
    size_t received = 0;
    while (m_socket.Receive(buffer, sizeof buffer, received).ok() && received > 0) {
    }
}
