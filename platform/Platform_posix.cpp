#include "Platform.h"

#include "PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit, bool* exists) {
    if (exists) {
        struct stat st {};
        *exists = lstat(path.c_str(), &st) == 0;
    }
    std::FILE* file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
        if (bytes.size() > limit) break;
    }
    const bool ok = !std::ferror(file) && bytes.size() <= limit;
    std::fclose(file);
    if (!ok) return std::nullopt;
    return bytes;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    // A leftover of a write cut short goes first; O_EXCL then never writes
    // through a name that reappeared in between.
    if (unlink(temp.c_str()) != 0 && errno != ENOENT) return false;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}
