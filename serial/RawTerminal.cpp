#include "RawTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool BaudToSpeed(int baud, speed_t& speed) {
    static const struct {
        int baud;
        speed_t speed;
    } table[] = {{50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
                 {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                 {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                 {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& row : table) {
        if (row.baud == baud) {
            speed = row.speed;
            return true;
        }
    }
    return false;
}

}  // namespace

// Raw line at the given speed: no echo, no CR/LF translation, no software
// flow control, 8 data bits, no parity, one stop bit, modem lines ignored.
bool ConfigureRawLine(int fd, int baud) {
    speed_t speed;
    if (!BaudToSpeed(baud, speed)) return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

namespace {

void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return;
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

std::optional<PseudoTerminal> OpenPseudoTerminal(bool nonBlockingMaster) {
    PseudoTerminal pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | (nonBlockingMaster ? O_NONBLOCK : 0));
    if (pty.master < 0) return std::nullopt;
    if (grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
        // close() may overwrite errno, which the caller reads to learn why.
        const int error = errno;
        close(pty.master);
        errno = error;
        return std::nullopt;
    }
    pty.path = ptsname(pty.master);
    MakeRaw(pty.master);
    // Possible only after unlockpt; O_NOCTTY keeps the device from becoming this process's
    // controlling terminal.
    pty.keepAlive = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.keepAlive >= 0) MakeRaw(pty.keepAlive);
    return pty;
}
