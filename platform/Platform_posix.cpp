#include "Platform.h"

#include "PosixFiles.h"

#include <unistd.h>

#include <ctime>

bool SetWorkingDirectory(const std::string& folder) {
    return chdir(folder.c_str()) == 0;
}

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string NativePath(const std::string& path) {
    return path;
}

std::FILE* OpenRegularFile(const std::string& path) {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}
