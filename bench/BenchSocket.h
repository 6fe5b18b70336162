#pragma once

// A benchmark's client of the panel's listeners: a line sent, a reply line
// read, each wait bounded (a failure throws, ending the benchmark).

#include "network/Socket.h"
#include "network/TcpListener.h"

#include <stdexcept>
#include <string>

// A client connected to 127.0.0.1:`port`, its lines set up as the panel's
// (no Nagle delay), within 3 s.
inline Socket ConnectLoopback(uint16_t port) {
    Socket socket;
    SocketStatus status = socket.StartConnect(AddressOf(LoopbackEndpoint(port)));
    if (status.error == SocketError::WouldBlock && socket.WaitWritable(3000)) status = socket.ConnectResult();
    if (!status.ok()) throw std::runtime_error("cannot connect to the control server");
    socket.ConfigureConnected();
    return socket;
}

// Sends every byte of `text` on a connected socket, waiting as it must.
inline void SendText(Socket& socket, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        size_t sent = 0;
        const SocketStatus status =
            socket.Send(reinterpret_cast<const uint8_t*>(text.data()) + done, text.size() - done, sent);
        if (!status.ok() && status.error != SocketError::WouldBlock)
            throw std::runtime_error("the client's send failed");
        done += sent;
        if (sent == 0) socket.WaitWritable(100);
    }
}

// Reads up to the end of one reply line, its line end included.
inline std::string ReadLine(Socket& socket) {
    std::string line;
    while (line.empty() || line.back() != '\n') {
        if (!socket.WaitReadable(5000)) throw std::runtime_error("no reply");
        uint8_t byte = 0;
        size_t received = 0;
        const SocketStatus status = socket.Receive(&byte, 1, received);
        if (status.error == SocketError::WouldBlock) continue;
        if (!status.ok() || received == 0) throw std::runtime_error("the server closed");
        line += static_cast<char>(byte);
    }
    return line;
}
