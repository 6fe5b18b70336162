/*
 * Working directory, clock and path helpers over Win32, taking paths as UTF-8.
 */
#include "Platform.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

bool SetWorkingDirectory(const std::string& folder) {
    // This call only measures: with -1 as the source length the count includes the terminating
    // null, so "abc" gives 4, and 0 means the conversion failed.
    const int length = MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, wide.data(), length);
    return SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::string LocalTimeStamp() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return text;
}

std::string NativePath(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}
