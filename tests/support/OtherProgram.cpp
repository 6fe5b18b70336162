#include "OtherProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

OtherProgram::OtherProgram(const std::string& name, Hold hold, const std::string& device) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        close(ready[0]);
        prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
        char ok = 1;
        if (hold != Hold::Nothing) {
            const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0)
                ok = 0;
            else if (hold == Hold::Flock && flock(fd, LOCK_EX | LOCK_NB) != 0)
                ok = 0;
            else if (hold == Hold::Exclusive && ioctl(fd, TIOCEXCL) != 0)
                ok = 0;
        }
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        close(ready[1]);
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    const bool told = read(ready[0], &ok, 1) == 1;
    close(ready[0]);
    if (!told || !ok) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("the other program could not hold " + device);
    }
}

OtherProgram::~OtherProgram() {
    kill(m_pid, SIGKILL);
    // Until it is reaped, a killed child still occupies its process id.
    waitpid(m_pid, nullptr, 0);
}

int DeadProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}
