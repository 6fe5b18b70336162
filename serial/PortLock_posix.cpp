#include "PortLock.h"

#include "platform/PosixFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The owner's process id: ASCII digits (the common form) or, from old
// programs, a four-byte binary number; 0 when unreadable.
pid_t LockOwner(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n == 4 && (text[0] < ' ' || text[3] < ' ')) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        return binary;
    }
    return n > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
}

bool IsAlive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

std::string LockFileName(const std::string& devicePath) {
    std::string name = devicePath;
    if (name.rfind("/dev/", 0) == 0) {
        name.erase(0, 5);
    } else if (const size_t slash = name.rfind('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "LCK.." + name;
}

std::vector<std::string> LockFileNames(const PortListRoots& roots, const std::string& devicePath) {
    const std::string real = RealPath(devicePath);
    std::vector<std::string> names = {LockFileName(real)};
    auto add = [&names](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    add("LCK.." + real.substr(real.rfind('/') + 1));
    for (const std::string& folder :
         {roots.dev + "/serial/by-id", roots.dev + "/serial/by-path", roots.overrides}) {
        for (const std::string& link : EntriesLeadingTo(folder, real)) add("LCK.." + link);
    }
    return names;
}

PortLock::Result PortLock::Take(const PortListRoots& roots, const std::string& devicePath) {
    Release();
    m_holder = 0;
    const std::string& lockFolder = roots.locks;
    if (lockFolder.empty()) return Result::Unavailable;
    const std::vector<std::string> names = LockFileNames(roots, devicePath);
    // The other names first: a stale lock there is another program's
    // leftover and is left as it is.
    for (size_t i = 1; i < names.size(); ++i) {
        const pid_t owner = LockOwner(lockFolder + "/" + names[i]);
        if (IsAlive(owner)) {
            m_holder = owner;
            return Result::HeldByOther;
        }
    }
    const std::string file = lockFolder + "/" + names.front();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Readable by every program that looks for the holder, whatever
            // the umask (the service runs with 0077).
            fchmod(fd, 0644);
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
            const bool written = write(fd, text, static_cast<size_t>(length)) == length;
            close(fd);
            if (!written) {
                unlink(file.c_str());
                return Result::Unavailable;
            }
            m_file = file;
            return Result::Taken;
        }
        if (errno != EEXIST) return Result::Unavailable;  // no folder, or not ours to write
        if (const pid_t owner = LockOwner(file); IsAlive(owner)) {
            m_holder = owner;
            return Result::HeldByOther;
        }
        // Stale: its program is gone. Remove it and try once more.
        if (unlink(file.c_str()) != 0 && errno != ENOENT) return Result::HeldByOther;
    }
    return Result::HeldByOther;
}

void PortLock::Release() {
    if (m_file.empty()) return;
    // Only a file that still names this process is ours to remove.
    if (LockOwner(m_file) == getpid()) unlink(m_file.c_str());
    m_file.clear();
}
