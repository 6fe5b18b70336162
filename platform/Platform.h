#pragma once

#include <cstdio>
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
