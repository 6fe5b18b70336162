#pragma once

#include <string>
#include <vector>

// File helpers of the POSIX side (PosixFiles.cpp), for the files that only
// POSIX systems build.

// A descriptor open for reading on `path` when it is a regular file; -1 for
// a missing file, a folder, a FIFO or a device. The type is looked at before
// opening (a FIFO would keep the open waiting for a writer, and a device may
// act on being opened: a serial line raises its modem lines), opening never
// waits, and the open file is looked at again in case the path was swapped
// in between.
int OpenRegularFileDescriptor(const std::string& path);

// Waits up to `timeoutMs` for `events` (POLLIN, POLLOUT) on `fd`, a signal
// that interrupts the wait notwithstanding; the events that came (poll's
// revents, which may hold POLLHUP or POLLERR), 0 when none did in time.
int WaitForEvents(int fd, short events, int timeoutMs);

// The path with every symbolic link and "." / ".." resolved; the path as it
// is when it cannot be resolved (it does not exist).
std::string RealPath(const std::string& path);

// The names in `folder` but "." and "..", in the order the system lists
// them; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// The names in `folder` whose entry leads to the file at `realPath` (a
// RealPath), in name order.
std::vector<std::string> EntriesLeadingTo(const std::string& folder, const std::string& realPath);
