// The settings file on POSIX: read whole, edited as text in its own encoding,
// and written back so that a crash never leaves it half written wherever
// that can be had without breaking what the user set up around the file.

#include "Profile.h"

#include "ProfileEncoding.h"
#include "platform/PosixFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

namespace {

// Only a regular file is a settings file: a FIFO would keep a read waiting
// for a writer for ever, a link to /dev/zero would never end, and a device
// may act on being opened. A file larger than kProfileSizeLimit, also one
// that grows beyond it while it is read, is not read.
std::optional<std::string> ReadWhole(const std::string& path) {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= kProfileSizeLimit) {
        bytes.emplace();
        bytes->reserve(static_cast<size_t>(st.st_size));
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || bytes->size() + static_cast<size_t>(n) > kProfileSizeLimit) {
                bytes.reset();
                break;
            }
            bytes->append(chunk, static_cast<size_t>(n));
        }
    }
    close(fd);
    return bytes;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Read-only by its mode, also for root, whom access() always lets write.
bool IsReadOnly(const std::string& path, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path of the file that `path` names once its symbolic links are
// followed, the last one included: a link is edited through, never replaced.
// When the last link dangles, the path it points to, where the file is to be
// made. Nullopt for a loop of links or a path that cannot be looked at.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) == sizeof target) return std::nullopt;
        const std::string next(target, static_cast<size_t>(n));
        path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
    }
    return std::nullopt;
}

// Writers of one folder take turns: they share the temporary name below, and
// one must never remove or rename another's half-written file. The lock is
// the folder's own (flock), so that a writer killed midway leaves none. A
// folder that cannot be opened for reading (mode -wx) or a file system
// without such locks is written without.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0) {
            m_ok = true;
            return;
        }
        // Another writer holds it for the few milliseconds of one write;
        // after five seconds it is taken to be stuck, and this write fails.
        for (int attempt = 0; attempt < 2500; ++attempt) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_ok = true;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                m_ok = true;
                return;
            }
            usleep(2000);
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool ok() const { return m_ok; }
    int fd() const { return m_fd; }

private:
    int m_fd;
    bool m_ok = false;
};

// The new bytes go first to one fixed name beside the file, "<file>.tmp",
// and are then renamed over it in one step. Beside it, so that the rename
// stays in one file system; one fixed name, so that writes cut short by
// crashes leave at most this one file, which the next write removes before
// it makes its own (O_EXCL: a name that reappears in between is never
// written through).
enum class Replaced { Yes, No, OwnerNotKept };

Replaced ReplaceFile(const std::string& target, const std::string& bytes, const struct stat* old,
                     const FolderLock& lock) {
    const std::string temp = target + ".tmp";
    if (unlink(temp.c_str()) != 0 && errno != ENOENT) return Replaced::No;
    // A new file gets the mode the umask leaves of 0666, as any new file.
    const int fd =
        open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0) return Replaced::No;
    bool ok = true;
    if (old) {
        // The owner first: changing it clears the set-ID bits, which the
        // mode then puts back.
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            close(fd);
            unlink(temp.c_str());
            return Replaced::OwnerNotKept;
        }
        ok = fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return Replaced::No;
    }
    // The rename itself on disk; a folder that cannot be synced is no failure.
    if (lock.fd() >= 0) fsync(lock.fd());
    return Replaced::Yes;
}

// Writes the new bytes over the file itself, as Windows edits a profile: its
// inode, its other hard links, its owner and its mode all stay. A crash in
// the middle can leave it half written, so this is only for a file that a
// replacement would cut off from its other links or give another owner.
bool WriteInPlace(const std::string& target, const std::string& bytes) {
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, bytes) &&
                    ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

std::string ProfileReadString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback) {
    const std::optional<std::string> bytes = ReadWhole(path);
    // A file with a byte-order mark gives its value in UTF-8. (Windows' A
    // functions give it in the ANSI code page; the title display takes UTF-8
    // as it is.)
    std::optional<std::string> value;
    if (bytes) value = LookupInProfile(*bytes, section, key);
    if (!value) value = fallback;
    if (value->size() > kProfileTextLimit) value->resize(kProfileTextLimit);
    return *value;
}

std::vector<std::string> ProfileReadStrings(const std::string& path, const std::string& section,
                                            const std::vector<std::string>& keys,
                                            const std::vector<std::string>& fallbacks, bool& valuesAreUtf8) {
    const std::optional<std::string> bytes = ReadWhole(path);
    ProfileEncoding encoding = ProfileEncoding::Plain;
    std::vector<std::optional<std::string>> found(keys.size());
    if (bytes) found = LookupAllInProfile(*bytes, section, keys, &encoding);
    valuesAreUtf8 = bytes && encoding != ProfileEncoding::Plain;
    std::vector<std::string> values;
    for (size_t k = 0; k < keys.size(); ++k) {
        std::string value = found[k] ? *found[k] : fallbacks[k];
        if (value.size() > kProfileTextLimit) value.resize(kProfileTextLimit);
        values.push_back(std::move(value));
    }
    return values;
}

bool ProfileValuesAreUtf8(const std::string& path) {
    const std::optional<std::string> bytes = ReadWhole(path);
    return bytes && DecodeProfile(*bytes).encoding != ProfileEncoding::Plain;
}

bool ProfileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    const std::optional<std::string> followed = FollowLinks(path);
    if (!followed) return false;
    const std::string& target = *followed;
    const std::string folder = FolderOf(target);

    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) != 0 || IsReadOnly(folder, folderStat)) return false;
    const FolderLock lock(folder);
    if (!lock.ok()) return false;

    struct stat fileStat {};
    const bool exists = lstat(target.c_str(), &fileStat) == 0;
    if (!exists && errno != ENOENT) return false;
    std::string old;
    if (exists) {
        // Also refused: a FIFO, a device, a folder, a file over the size limit.
        if (!S_ISREG(fileStat.st_mode) || IsReadOnly(target, fileStat)) return false;
        const std::optional<std::string> stored = ReadWhole(target);
        if (!stored) return false;
        old = *stored;
    }
    const std::string bytes = UpdateProfile(old, section, key, value);
    // Never a file that the next read would refuse.
    if (bytes.size() > kProfileSizeLimit) return false;

    if (exists && fileStat.st_nlink > 1) return WriteInPlace(target, bytes);
    switch (ReplaceFile(target, bytes, exists ? &fileStat : nullptr, lock)) {
        case Replaced::Yes:
            return true;
        case Replaced::OwnerNotKept:
            return WriteInPlace(target, bytes);
        case Replaced::No:
            break;
    }
    return false;
}
