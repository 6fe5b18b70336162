/*
 * Decodes code page 936 to UTF-16 with Windows, then narrows the result to UTF-8.
 */
#include "TextEncoding.h"

#include "platform/Wide.h"

#include <windows.h>

#include <string>

std::string Cp936ToUtf8(const std::string& bytes) {
    // MultiByteToWideChar fails on a length of zero.
    if (bytes.empty()) return bytes;
    const int units = MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), units);
    return Narrow(wide);
}
