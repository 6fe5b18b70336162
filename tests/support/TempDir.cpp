#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <random>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // A name no other test run holds: create_directory fails on one that exists.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("lcdwall-test-" + std::to_string(random()));
        // False means that the folder exists, so another number is tried; other errors throw.
        if (fs::create_directory(candidate)) {
            m_path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The overload with an error code doesn't throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void TempDir::makeDirs(const std::string& relative) const {
    fs::create_directories(file(relative));
}

void TempDir::writeFile(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(file(relative)).parent_path());
    std::ofstream out(file(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
}

void TempDir::symlink(const std::string& target, const std::string& relative) const {
    fs::create_directories(fs::path(file(relative)).parent_path());
    // The target is stored as given and need not exist; a relative one counts from the link's own
    // folder.
    fs::create_symlink(target, file(relative));
}

void TempDir::layOutProgramFolder(const std::string& logo) const {
    for (const char* folder : {"ports", "dev", "sys", "locks", "UserLogo"}) makeDirs(folder);
    fs::copy_file(logo, file("UserLogo/default.jpg"), fs::copy_options::overwrite_existing);
}
