#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair: the program under test opens the device side
// (slavePath) as its serial port; the test reads and writes the other end.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Reads until `count` bytes came or `timeoutMs` passed without a byte.
    std::vector<uint8_t> read(size_t count, int timeoutMs = 2000);
    // Everything that arrives within `quietMs`.
    std::vector<uint8_t> drain(int quietMs = 100);
    void write(const std::vector<uint8_t>& bytes);
    // The line settings the device side was given, as "9600 8N1" (other
    // speeds by their number; "?" when unknown).
    std::string lineSettings() const;
    // Closes the test's end, as when the device goes away.
    void closeMaster();

private:
    int m_master = -1;
    int m_slaveKeepAlive = -1;  // keeps the line up while the port is closed
    std::string m_slavePath;
};
