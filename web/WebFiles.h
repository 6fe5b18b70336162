#pragma once

#include <cstddef>
#include <string>

// The page's files, built into the program from web/page/ (nothing of a
// URL ever reaches the file system).
struct WebFile {
    const char* path;  // "/index.html"
    const char* type;  // "text/html; charset=utf-8"
    const unsigned char* data;
    size_t size;
};

// The file at `path` exactly; nullptr when the page has none.
const WebFile* FindWebFile(const std::string& path);
