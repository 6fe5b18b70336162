#include "Platform.h"

std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit, bool* exists) {
    if (exists) *exists = PathExists(path);
    std::FILE* file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
        // A huge file is not read to its end: at most limit + 4096 bytes are held.
        if (bytes.size() > limit) break;
    }
    const bool ok = !std::ferror(file) && bytes.size() <= limit;
    std::fclose(file);
    if (!ok) return std::nullopt;
    return bytes;
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (MakeFolder(path)) return true;
    // The folder above first, then this one again.
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos || slash == 0) return false;
    const std::string parent = path.substr(0, slash);
    // The recursion ends at a bare drive: for "C:\\x" the parent is "C:", which cannot be made.
    if (parent.empty() || parent == path || (parent.size() == 2 && parent[1] == ':')) return false;
    return MakeFolders(parent) && MakeFolder(path);
}

std::string ProgramFolder() {
    const std::string file = ProgramFile();
    const size_t slash = file.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return file.empty() ? std::string() : ".";
    return slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}
