#include "ProcessNames.h"

#include "text/TextEncoding.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

// A /proc entry's name as a process id; 0 when it is none.
int ProcessId(const char* name) {
    if (!std::isdigit(static_cast<unsigned char>(name[0]))) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    return *end == '\0' && pid > 0 && pid <= INT_MAX ? static_cast<int>(pid) : 0;
}

bool HasOpen(int pid, const std::string& realPath) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;  // gone, or another user's
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[PATH_MAX];
        const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target);
        if (n > 0 && static_cast<size_t>(n) == realPath.size() && realPath.compare(0, realPath.size(), target, n) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string ProcessName(int pid) {
    if (pid <= 0) return "";
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name)) return "";
    if (!IsValidUtf8(name)) {
        for (char& c : name) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return name;
}

int ProcessHoldingDevice(const std::string& realPath) {
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    int holder = 0;
    const int self = static_cast<int>(getpid());
    while (const dirent* entry = readdir(proc)) {
        const int pid = ProcessId(entry->d_name);
        if (pid > 0 && pid != self && HasOpen(pid, realPath)) {
            holder = pid;
            break;
        }
    }
    closedir(proc);
    return holder;
}
