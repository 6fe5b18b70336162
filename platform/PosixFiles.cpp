/*
 * Finds, opens and waits on files for the POSIX side. Each function stands alone except
 * EntriesLeadingTo, which joins the folder listing with the path resolution.
 */
#include "PosixFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

int OpenRegularFileDescriptor(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Reads of a regular file never wait; the flag goes, as from any file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::vector<std::string> EntriesLeadingTo(const std::string& folder, const std::string& realPath) {
    std::vector<std::string> names;
    for (const std::string& name : FolderEntries(folder)) {
        // The paths are compared as text, so `realPath` must already be resolved. An entry that
        // cannot be resolved is compared by its plain path.
        if (RealPath(folder + "/" + name) == realPath) names.push_back(name);
    }
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

int WaitForEvents(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int result;
    do {
        result = poll(&p, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    // poll reports POLLHUP, POLLERR and POLLNVAL unasked, so a caller has to test for the bit it
    // wants. An error of poll itself gives 0, like a timeout.
    return result > 0 ? p.revents : 0;
}
