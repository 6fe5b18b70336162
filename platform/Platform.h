#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

// The few things the program asks of the operating system itself, from
// Platform_posix.cpp or Platform_win.cpp.

// Makes `folder` (UTF-8) the working directory; false when it cannot.
bool SetWorkingDirectory(const std::string& folder);

// The local time as "yyyy-mm-dd hh:nn:ss" (24-hour clock).
std::string LocalTimeText();

// `path` with the platform's own folder separator, as messages show it.
std::string NativePath(const std::string& path);

// Opens `path` for reading when it is a regular file; nullptr for a missing
// file, a folder, a FIFO or a device, without ever waiting on one.
std::FILE* OpenRegularFile(const std::string& path);

// The machine's own name (its host name); empty when the system gives none.
std::string MachineName();

// Whether anything (a file, a folder, a link) is at `path`.
bool PathExists(const std::string& path);

// The whole of the regular file at `path` when it holds at most `limit`
// bytes; nullopt for a missing, unreadable or larger file, a folder, a FIFO
// or a device. `exists`, when given, says whether anything is at `path`.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit, bool* exists = nullptr);

// Replaces the file at `path` with `bytes` in one step: they are written to
// "<path>.tmp" beside it, flushed to the disk, and renamed over it, so that
// a crash or a kill at any moment leaves the old file or the new one, never
// a half-written one. False, with the file left as it was, when it cannot.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);
