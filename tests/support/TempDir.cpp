#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lcdwall-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void TempDir::makeDirs(const std::string& relative) const { fs::create_directories(file(relative)); }

void TempDir::writeFile(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(file(relative)).parent_path());
    std::ofstream out(file(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
}

void TempDir::symlink(const std::string& target, const std::string& relative) const {
    fs::create_directories(fs::path(file(relative)).parent_path());
    fs::create_symlink(target, file(relative));
}
