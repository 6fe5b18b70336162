// The settings file through the Windows profile functions.

#include "Profile.h"

#include <windows.h>

std::string ProfileReadString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback) {
    char buffer[kProfileTextLimit + 1];
    GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer, sizeof buffer,
                             path.c_str());
    return buffer;
}

bool ProfileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != 0;
}

std::vector<std::string> ProfileReadStrings(const std::string& path, const std::string& section,
                                            const std::vector<std::string>& keys,
                                            const std::vector<std::string>& fallbacks, bool& valuesAreUtf8) {
    std::vector<std::string> values;
    for (size_t k = 0; k < keys.size(); ++k)
        values.push_back(ProfileReadString(path, section, keys[k], fallbacks[k]));
    valuesAreUtf8 = ProfileValuesAreUtf8(path);
    return values;
}

// A value from a file with a byte-order mark comes in the ANSI code page, as
// from any other file: its encoding is guessed like theirs.
bool ProfileValuesAreUtf8(const std::string&) {
    return false;
}
