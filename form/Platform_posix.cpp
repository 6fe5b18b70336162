/*
 * Small POSIX helpers for the working directory, the clock and files, which share no state.
 */
#include "Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

bool SetWorkingDirectory(const std::string& folder) {
    return chdir(folder.c_str()) == 0;
}

std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
    return text;
}

std::string NativePath(const std::string& path) {
    return path;
}

std::FILE* OpenRegularFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    // The flag was needed for the open alone; clearing it gives the stream ordinary blocking
    // reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds, so on failure it is closed here.
    if (!file) close(fd);
    return file;
}
