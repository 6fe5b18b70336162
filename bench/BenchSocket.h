#pragma once

// A benchmark's client of the panel's listeners: a line sent, a reply line
// read, each wait bounded (a failure throws, ending the benchmark).

#include "network/Socket.h"

#include <stdexcept>
#include <string>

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
