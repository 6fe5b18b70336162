#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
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

// The line ending of the text files the program writes for people to read
// (the log file): "\n", and "\r\n" on Windows, whose Notepad before
// Windows 10 shows a bare "\n" as no line break at all.
extern const char* const kLineEnding;

// The characters that separate a path's folders: "/", and on Windows "\\" too.
extern const char* const kPathSeparators;

// Whether `path` is to be taken as it is, not from the working directory:
// "/…" on POSIX; on Windows a drive's or a share's path ("C:\…",
// "\\server\…"), and also "C:…" and "\…", which name their drive.
bool IsAbsolutePath(const std::string& path);

// Whether `path` is a folder this program may make files in.
bool FolderWritable(const std::string& path);

// Makes the folder at `path` when nothing is there, but not the folders on
// the way to it; whether a folder is there now.
bool MakeFolder(const std::string& path);

// Makes the folder at `path` and every folder on the way to it that is
// missing; whether a folder is there now.
bool MakeFolders(const std::string& path);

// The user's own folder for the panel's files, where an installed copy
// keeps them: $XDG_CONFIG_HOME/lcdwall (~/.config/lcdwall when that is unset
// or not absolute) on POSIX, %APPDATA%\LCD Wall Control on Windows. Empty
// when the system names none (no HOME, no APPDATA).
std::string UserFilesFolder();

// The folder of the files the machine's service keeps, shared by all its
// users: %ProgramData%\LCD Wall Control on Windows; empty on POSIX, whose
// service is given its folders (/etc/lcdwall, /var/lib/lcdwall).
std::string MachineFilesFolder();

// The running program's own file (UTF-8, links followed), and the folder it
// is in; empty when the system does not say.
std::string ProgramFile();
std::string ProgramFolder();

// The file the packages install beside the program: a copy with it keeps
// its users' files in UserFilesFolder(). Nothing in it is read.
constexpr const char* kInstalledMarker = "lcdwall.installed";

// A file that text is added to at its end, for a log. Each Write hands its
// bytes to the system at once, without a buffer of ours, so that what was
// written survives the program.
class AppendFile {
public:
    AppendFile();
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the regular file at `path` (UTF-8) for writing at its end,
    // creating it when it is missing; the file open before is closed. False,
    // with none open, when it cannot (also for a folder, a FIFO or a device,
    // which it never waits on).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    // Adds the bytes at the file's end; how many of them went (fewer when
    // the rest failed: a full disk, a file that is gone).
    size_t Write(const char* bytes, size_t size);
    // Whether the file at the path it was opened with is still this one: on
    // POSIX, false when it was removed or renamed meanwhile (writes would go
    // to a file no name leads to); on Windows it cannot be, while open.
    bool StillAtPath() const;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};
