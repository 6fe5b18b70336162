#pragma once

// Sets a terminal device up as the panel's serial line: raw (no echo, no
// CR/LF translation, no software flow control), the given speed, 8 data
// bits, no parity, one stop bit, modem lines ignored. False when the speed
// is not one the system knows or the device is no terminal.
bool ConfigureRawLine(int fd, int baud);

#include <optional>
#include <string>

// A pseudo-terminal pair, as the emulator, the tests and the benchmarks use
// it for the far end of the panel's line: the master end raw (bytes pass
// untouched), and the device side (`path`) held open and raw, so that the
// line stays up while a program closes and reopens it, and nothing is
// echoed or translated before that program sets the line up itself.
struct PseudoTerminal {
    int master = -1;
    int keepAlive = -1;
    std::string path;
};
// nullopt, with errno set, when the system has none to give.
std::optional<PseudoTerminal> OpenPseudoTerminal(bool nonBlockingMaster);
