#pragma once

#include <optional>
#include <string>
#include <vector>

// A program the test starts, its standard output and error into a file, with
// variables added to the test's environment; killed and waited for when the
// object goes, if it still runs.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::string& outputFile,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    void signal(int number) const;
    // The exit code once it ended within `timeoutMs` (128 + the signal when
    // a signal ended it); nullopt while it runs.
    std::optional<int> waitExit(int timeoutMs);

private:
    int m_pid = -1;
    std::optional<int> m_exit;
};

// The whole of a file ("" when there is none).
std::string FileText(const std::string& path);
