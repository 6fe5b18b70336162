// The settings file on POSIX: read whole, edited as text, and replaced
// atomically so that a crash never leaves it half written.

#include "Profile.h"

#include "IniText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// Nothing when the file cannot be opened or read, but an empty string for an empty file.
// ProfileWriteString depends on the difference: taking a failed read for an empty file would
// replace all the settings with a single key.
std::optional<std::string> ReadWhole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) != 0) {
        // An interrupted read has lost nothing and is repeated; this test must come before the
        // general failure below.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

// write() may take only part of the bytes, so each turn goes on from `done`. A result of 0 counts
// as failure, which keeps the loop from spinning.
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
    // Mode 0444 fails the first test even for root; a 0644 file owned by another user fails the
    // second.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

// "ini/a.ini" gives "ini", "a.ini" gives "." and "/a.ini" gives "/".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ProfileReadString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback) {
    const std::optional<std::string> text = ReadWhole(path);
    std::optional<std::string> value;
    if (text) value = IniLookup(*text, section, key);
    if (!value) value = fallback;
    // The limit counts bytes and holds for the fallback too. It may split a multibyte character,
    // which ReadTitle in Settings.cpp deals with.
    if (value->size() > kProfileTextLimit) value->resize(kProfileTextLimit);
    return *value;
}

bool ProfileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    // A link is followed, so that the file it names is the one replaced.
    char resolved[PATH_MAX];
    // realpath() fails for a file that does not exist yet; the path is then used as given.
    const std::string target = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    const std::string folder = FolderOf(target);

    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) != 0 || IsReadOnly(folder, folderStat)) return false;

    struct stat fileStat {};
    const bool exists = stat(target.c_str(), &fileStat) == 0;
    std::string text;
    if (exists) {
        // rename() needs write permission on the folder only, so without this test a read-only
        // file would be replaced all the same.
        if (!S_ISREG(fileStat.st_mode) || IsReadOnly(target, fileStat)) return false;
        const std::optional<std::string> old = ReadWhole(target);
        if (!old) return false;
        text = *old;
    }
    const std::string updated = IniUpdate(text, section, key, value);

    // The temporary file lies beside the target because rename() cannot cross file systems.
    // mkostemp() fills in the six X's in place, so `temp` then holds the real name.
    std::string temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // umask() tells the mask only by setting another, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // mkostemp() creates the file with mode 0600. An existing file's mode is carried over; a new
    // one gets the usual default, 0644 under a mask of 022.
    const mode_t mode = exists ? (fileStat.st_mode & 07777) : (0666 & ~mask);
    // The data is flushed before the rename, so that the target's name does not come to point at
    // contents not yet on disk.
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, updated) && fsync(fd) == 0;
    // close() stands first so that the descriptor is released in each case, and the rename runs
    // only after everything else succeeded.
    if (close(fd) != 0 || !written || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}
