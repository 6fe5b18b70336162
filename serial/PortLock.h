#pragma once

#include "PortList.h"

#include <string>
#include <vector>

// The lock files that serial programs on Linux share: "LCK..ttyUSB0" in the
// lock folder (/run/lock), holding the owner's process id as ten decimal
// digits and a line feed. A lock whose process is gone is stale.
//
// Programs name the lock after the path they were given, so one device may
// be locked under several names (LockFileNames). A live lock under any of
// them keeps the panel out; the panel's own lock has the usual name.
class PortLock {
public:
    enum class Result {
        Taken,        // the lock file is ours until Release
        HeldByOther,  // a live process holds the port
        Unavailable,  // no lock folder, or not writable: go on without one
    };

    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Looks for a live lock under every name of the device at `devicePath`
    // in roots.locks, then takes the lock under its usual name (a stale one
    // there is taken over).
    Result Take(const PortListRoots& roots, const std::string& devicePath);
    // Removes the lock file, if this object made it.
    void Release();
    // The process whose lock made the last Take answer HeldByOther; 0 when
    // it did not, or the lock named no process.
    int Holder() const { return m_holder; }

private:
    std::string m_file;
    int m_holder = 0;
};

// "/dev/ttyUSB0" → "LCK..ttyUSB0", "/dev/pts/3" → "LCK..pts_3": the device's
// path below /dev with '/' as '_' (its file name when outside /dev).
std::string LockFileName(const std::string& devicePath);

// Every lock file name a serial program may have used for the device at
// `devicePath`, the usual one (LockFileName of its real path) first: its
// last path component ("/dev/pts/3" → "LCK..3", as cu makes it), and the
// names of the links to it in roots.dev's serial/by-id and serial/by-path
// and in roots.overrides (the panel's ports/ folder). No name twice.
std::vector<std::string> LockFileNames(const PortListRoots& roots, const std::string& devicePath);
