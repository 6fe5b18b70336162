#include "Platform.h"

#include "Wide.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>

bool SetWorkingDirectory(const std::string& folder) {
    return SetCurrentDirectoryW(Widen(folder).c_str()) != 0;
}

std::string LocalTimeText() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return text;
}

std::string NativePath(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

std::FILE* OpenRegularFile(const std::string& path) {
    const std::wstring wide = Widen(path);
    // A folder or a device (CON, COM1, a pipe) is no picture file.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                         (GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    return regular ? _wfopen(wide.c_str(), L"rb") : nullptr;
}

std::string MachineName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return {};
    // On success `size` has become the name's length without the terminator.
    return Narrow(std::wstring(name, size));
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const std::wstring target = Widen(path);
    const std::wstring temp = target + L".tmp";
    HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok ||
        !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

const char* const kLineEnding = "\r\n";
const char* const kPathSeparators = "\\/";

std::string UserFilesFolder() {
    // The roaming application data folder, as the system's environment names it.
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
    // For a value that does not fit, the call returns the size it needs, terminator included, so
    // MAX_PATH or more means that `folder` holds nothing usable.
    if (length == 0 || length >= MAX_PATH) return {};
    return Narrow(std::wstring(folder, length)) + "\\LCD Wall Control";
}

std::string MachineFilesFolder() {
    // The application data of all users (C:\ProgramData), as the shell
    // names it: a service's environment need not hold %ProgramData%.
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    return Narrow(folder) + "\\LCD Wall Control";
}

std::string ProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

bool IsAbsolutePath(const std::string& path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // A share's path needs no test of its own, as it begins with a separator too.
    return drive || (!path.empty() && separator(path[0]));
}

bool FolderWritable(const std::string& path) {
    // A folder's read-only attribute says nothing on Windows: try a file.
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const std::wstring probe = Widen(path + "\\.lcdwall-write-check");
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool MakeFolder(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    // The reason for the failure is not asked: whatever it was, a folder at the path now counts as
    // success.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

struct AppendFile::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

AppendFile::AppendFile() : m_native(std::make_unique<Native>()) {}

AppendFile::~AppendFile() {
    Close();
}

bool AppendFile::Open(const std::string& path) {
    Close();
    // Appending only: every write goes to the end, even past what another
    // program added meanwhile. Others may read it and write it, but neither
    // remove nor rename it while it is open.
    const HANDLE handle =
        CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return false;
    }
    m_native->handle = handle;
    return true;
}

void AppendFile::Close() {
    if (m_native->handle != INVALID_HANDLE_VALUE) CloseHandle(m_native->handle);
    m_native->handle = INVALID_HANDLE_VALUE;
}

bool AppendFile::IsOpen() const {
    return m_native->handle != INVALID_HANDLE_VALUE;
}

size_t AppendFile::Write(const char* bytes, size_t size) {
    size_t done = 0;
    while (m_native->handle != INVALID_HANDLE_VALUE && done < size) {
        DWORD written = 0;
        // Bytes from earlier rounds stay counted when a later write fails, so the caller learns
        // how far the text got.
        if (!WriteFile(m_native->handle, bytes + done, static_cast<DWORD>(size - done), &written, nullptr) ||
            written == 0) {
            break;
        }
        done += written;
    }
    return done;
}

bool AppendFile::StillAtPath() const {
    return IsOpen();
}
