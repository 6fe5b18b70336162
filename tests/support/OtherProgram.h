#pragma once

#include <string>

// Another program on the machine, as far as a serial port can tell: a child
// process running under `name` (as ps shows it) that, optionally, holds a
// device open the way serial programs do. It lives until the object goes.
class OtherProgram {
public:
    enum class Hold {
        Nothing,    // it only runs (a lock file may name it)
        Flock,      // the device open with flock(LOCK_EX), as the panel holds it
        Exclusive,  // the device open in the terminal's exclusive mode (TIOCEXCL)
    };

    explicit OtherProgram(const std::string& name, Hold hold = Hold::Nothing, const std::string& device = {});
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    int pid() const { return m_pid; }

private:
    int m_pid = -1;
};

// A process id that is no process's any more: a child that has ended and
// been reaped.
int DeadProcess();
