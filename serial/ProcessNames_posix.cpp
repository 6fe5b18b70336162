#include "ProcessNames.h"

#include "platform/PosixFiles.h"
#include "text/TextEncoding.h"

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
    // A process's open files are the links in /proc/PID/fd; another user's
    // cannot be read, and are passed over.
    const int self = static_cast<int>(getpid());
    for (const std::string& entry : FolderEntries("/proc")) {
        const int pid = ProcessId(entry.c_str());
        if (pid > 0 && pid != self && !EntriesLeadingTo("/proc/" + entry + "/fd", realPath).empty())
            return pid;
    }
    return 0;
}
