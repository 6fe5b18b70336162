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
        if (bytes.size() > limit) break;
    }
    const bool ok = !std::ferror(file) && bytes.size() <= limit;
    std::fclose(file);
    if (!ok) return std::nullopt;
    return bytes;
}
