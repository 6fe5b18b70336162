#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& relative) const { return m_path + "/" + relative; }

    // Creates the folders on the way to `relative` (which names a folder).
    void makeDirs(const std::string& relative) const;
    void writeFile(const std::string& relative, const std::string& bytes) const;
    void symlink(const std::string& target, const std::string& relative) const;
    // The folder as the program's own: the logo at UserLogo/default.jpg (a
    // copy of `logo`), and empty ports/, dev/, sys/ and locks/ for a fake
    // port list and its lock files.
    void layOutProgramFolder(const std::string& logo) const;

private:
    std::string m_path;
};
