/*
 * Hands a test a full path under the temporary folder and reads and writes the file there in
 * binary, so that \r\n stays two bytes.
 */
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

// A file name of its own in the temporary folder, removed with the object.
class WinTempFile {
public:
    WinTempFile() {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        static int counter = 0;
        m_path = std::string(folder) + "lcdwall-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++counter) + ".ini";
        // A process id can come round again, so a file left under this name is removed and the
        // object starts without one.
        DeleteFileA(m_path.c_str());
    }
    ~WinTempFile() { DeleteFileA(m_path.c_str()); }
    // The destructor of a copy would delete the file the other object still uses.
    WinTempFile(const WinTempFile&) = delete;
    WinTempFile& operator=(const WinTempFile&) = delete;

    const std::string& path() const { return m_path; }
    void write(const std::string& bytes) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string read() const {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists() const { return GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::string m_path;
};
