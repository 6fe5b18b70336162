#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The settings file's two operations, as the Windows profile functions
// offer them: Profile_posix.cpp is our own layer, Profile_win.cpp calls
// Windows.

// The value of `key` in `section` of the file at `path`, cut to 2047 bytes;
// `fallback` when the file, the section or the key is missing or the file
// cannot be read. Our layer reads only a regular file of at most
// kProfileSizeLimit bytes and never waits on opening one (a FIFO, a device
// or a folder reads as missing); a file that starts with a byte-order mark
// (UTF-8, UTF-16 LE or BE) gives its value in UTF-8.
std::string ProfileReadString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback);

// Sets `key` in `section`, creating what is missing. False when the file or
// its folder cannot be written; the file is then left as it was. Our layer
// writes through symbolic links (a dangling one gets its file made), keeps
// the file's encoding and byte-order mark, its mode and its owner, and
// replaces it in one step; a file with other hard links, or whose owner the
// writer cannot give a new file, is written in place instead. It writes no
// FIFO, device or folder and no file beyond kProfileSizeLimit.
bool ProfileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);

// ProfileReadString of several keys of one section, reading the file once;
// `valuesAreUtf8` gets what ProfileValuesAreUtf8 would say.
std::vector<std::string> ProfileReadStrings(const std::string& path, const std::string& section,
                                            const std::vector<std::string>& keys,
                                            const std::vector<std::string>& fallbacks, bool& valuesAreUtf8);

// True when a value read from the file at `path` is UTF-8 for certain, not
// bytes whose encoding is to be guessed: with our layer, when the file
// starts with a byte-order mark. Always false on Windows, whose A functions
// give such a value in the ANSI code page.
bool ProfileValuesAreUtf8(const std::string& path);

// The longest text a read returns.
constexpr size_t kProfileTextLimit = 2047;

// The largest settings file our layer reads or edits: 64 MiB. The file holds
// a few short lines, so anything larger is no settings file of ours (a log
// or a disk image put there by mistake); reading it whole would only fill
// the memory. A larger file reads as missing (every setting has its
// default), and a write to it fails and leaves it as it was.
constexpr uint64_t kProfileSizeLimit = uint64_t{64} << 20;
