#include "Pty.h"

#include "serial/RawTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

Pty::Pty() {
    const std::optional<PseudoTerminal> pty = OpenPseudoTerminal(false);
    if (!pty) throw std::runtime_error("no pseudo-terminal");
    m_master = pty->master;
    m_slaveKeepAlive = pty->keepAlive;
    m_slavePath = pty->path;
}

Pty::~Pty() {
    closeMaster();
    if (m_slaveKeepAlive >= 0) close(m_slaveKeepAlive);
}

void Pty::closeMaster() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
}

std::vector<uint8_t> Pty::read(size_t count, int timeoutMs) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        // After closeMaster() the descriptor is -1, which poll passes over, so the read comes back
        // empty when the time is up.
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) break;
        uint8_t chunk[512];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

std::vector<uint8_t> Pty::drain(int quietMs) {
    return read(SIZE_MAX, quietMs);
}

void Pty::write(const std::vector<uint8_t>& bytes) {
    // A write cut short counts as a failure too.
    if (::write(m_master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("pty write failed");
    }
}

std::string Pty::lineSettings() const {
    termios tio{};
    if (tcgetattr(m_slaveKeepAlive, &tio) != 0) return "?";
    static const struct {
        speed_t speed;
        const char* text;
    } kSpeeds[] = {{B1200, "1200"},   {B2400, "2400"},   {B4800, "4800"},   {B9600, "9600"},
                   {B19200, "19200"}, {B38400, "38400"}, {B57600, "57600"}, {B115200, "115200"}};
    std::string text = "?";
    for (const auto& s : kSpeeds) {
        if (cfgetospeed(&tio) == s.speed) text = s.text;
    }
    const tcflag_t size = tio.c_cflag & CSIZE;
    text += size == CS5 ? " 5" : size == CS6 ? " 6" : size == CS7 ? " 7" : " 8";
    text += !(tio.c_cflag & PARENB) ? "N" : (tio.c_cflag & PARODD) ? "O" : "E";
    text += (tio.c_cflag & CSTOPB) ? "2" : "1";
    return text;
}
