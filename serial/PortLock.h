#pragma once

#include <string>

// The lock files that serial programs on Linux share: "LCK..ttyUSB0" in the
// lock folder (/run/lock), holding the owner's process id as ten decimal
// digits and a line feed. A lock whose process is gone is stale and taken
// over.
class PortLock {
public:
    enum class Result {
        Taken,         // the lock file is ours until Release
        HeldByOther,   // a live process holds the port
        Unavailable,   // no lock folder, or not writable: go on without one
    };

    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    Result Take(const std::string& lockFolder, const std::string& devicePath);
    // Removes the lock file, if this object made it.
    void Release();

private:
    std::string m_file;
};

// "/dev/ttyUSB0" → "LCK..ttyUSB0", "/dev/pts/3" → "LCK..pts_3": the device's
// path below /dev with '/' as '_' (its file name when outside /dev).
std::string LockFileName(const std::string& devicePath);
