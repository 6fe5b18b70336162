#pragma once

#include <string>

// The settings file's two operations, as the Windows profile functions
// offer them: Profile_posix.cpp is our own layer, Profile_win.cpp calls
// Windows.

// The value of `key` in `section` of the file at `path`, cut to 2047 bytes;
// `fallback` when the file, the section or the key is missing or the file
// cannot be read.
std::string ProfileReadString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback);

// Sets `key` in `section`, creating what is missing. False when the file or
// its folder cannot be written; the file is then left as it was.
bool ProfileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);

// The longest text a read returns.
constexpr size_t kProfileTextLimit = 2047;
