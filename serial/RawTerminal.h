#pragma once

// Sets a terminal device up as the panel's serial line: raw (no echo, no
// CR/LF translation, no software flow control), the given speed, 8 data
// bits, no parity, one stop bit, modem lines ignored. False when the speed
// is not one the system knows or the device is no terminal.
bool ConfigureRawLine(int fd, int baud);
