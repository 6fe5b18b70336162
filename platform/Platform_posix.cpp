#include "Platform.h"

#include "PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
    // fdopen takes the descriptor over only when it succeeds; otherwise it is still ours to close.
    if (!file) close(fd);
    return file;
}

std::string MachineName() {
    char name[256] = {};
    // The last byte stays zero, since gethostname need not terminate a name it had to cut.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself, so a link that leads nowhere still counts as something at the
    // path.
    return lstat(path.c_str(), &st) == 0;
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
    // The bytes must be on the disk before the rename, or a crash could leave the new name on a
    // file without its contents.
    ok = ok && fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is released after a failed write too;
    // the rename is reached only when everything before it succeeded.
    if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

const char* const kLineEnding = "\n";
const char* const kPathSeparators = "/";

std::string UserFilesFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/lcdwall";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.config/lcdwall";
}

std::string MachineFilesFolder() {
    return {};
}

std::string ProgramFile() {
    // Linux names the program's file, its links followed, here.
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
    path.resize(static_cast<size_t>(length));
    return path;
}

bool IsAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

bool FolderWritable(const std::string& path) {
    // access() asks as the user the program runs as, which is what counts.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st {};
    // errno is tested before stat can change it. stat follows links, so a link to a folder passes
    // as a folder.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct AppendFile::Native {
    int fd = -1;
    std::string path;
};

AppendFile::AppendFile() : m_native(std::make_unique<Native>()) {}

AppendFile::~AppendFile() {
    Close();
}

bool AppendFile::Open(const std::string& path) {
    Close();
    // Not waiting for a reader of a FIFO, and no device or folder: a
    // regular file only, looked at once it is open.
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_native->fd = fd;
    m_native->path = path;
    return true;
}

void AppendFile::Close() {
    if (m_native->fd >= 0) close(m_native->fd);
    m_native->fd = -1;
}

bool AppendFile::IsOpen() const {
    return m_native->fd >= 0;
}

size_t AppendFile::Write(const char* bytes, size_t size) {
    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from `done`. With no file open
    // the result is 0.
    while (m_native->fd >= 0 && done < size) {
        const ssize_t n = write(m_native->fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool AppendFile::StillAtPath() const {
    struct stat held {
    }, named{};
    return m_native->fd >= 0 && fstat(m_native->fd, &held) == 0 &&
           stat(m_native->path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
