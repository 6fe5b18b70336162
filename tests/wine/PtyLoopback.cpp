// pty_loopback --link PATH [--hang-up-on TEXT] [--finally COMMAND] -- PROGRAM [ARGS...]
//
// Makes a pseudo-terminal, links its device side at PATH, runs PROGRAM and,
// while it runs, sends back every byte that arrives: a serial port with its
// send line wired to its receive line. With --hang-up-on, receiving TEXT
// closes the terminal, as when a USB adapter is pulled out. When PROGRAM
// ends, runs COMMAND (for Wine: "wineserver -k", which must end before the
// terminal goes), removes the link and exits with PROGRAM's exit status.

#include "serial/RawTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr auto kLimit = std::chrono::minutes(5);

int Usage() {
    std::fprintf(
        stderr,
        "usage: pty_loopback --link PATH [--hang-up-on TEXT] [--finally COMMAND] -- PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string link;
    std::string finally;
    std::string hangUpOn;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (arg == "--hang-up-on" && i + 1 < argc) {
            hangUpOn = argv[++i];
        } else if (arg == "--finally" && i + 1 < argc) {
            finally = argv[++i];
        } else if (arg == "--") {
            ++i;
            break;
        } else {
            return Usage();
        }
    }
    if (link.empty() || i >= argc) return Usage();

    const std::optional<PseudoTerminal> pty = OpenPseudoTerminal(false);
    if (!pty) {
        std::perror("pty_loopback: no pseudo-terminal");
        return 2;
    }
    int master = pty->master;
    int keepAlive = pty->keepAlive;
    const std::string& device = pty->path;
    unlink(link.c_str());
    if (symlink(device.c_str(), link.c_str()) != 0) {
        std::perror("pty_loopback: link");
        return 2;
    }

    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i], argv + i);
        std::perror("pty_loopback: exec");
        _exit(127);
    }

    int status = 0;
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "pty_loopback: %s ran too long; ending it\n", argv[i]);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        if (master < 0) {
            usleep(50000);
            continue;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) continue;
            if (!hangUpOn.empty()) {
                received.append(buffer, static_cast<size_t>(n));
                if (received.find(hangUpOn) != std::string::npos) {
                    close(keepAlive);
                    close(master);
                    keepAlive = master = -1;
                    continue;
                }
            }
            if (write(master, buffer, static_cast<size_t>(n)) != n) {
                std::fprintf(stderr, "pty_loopback: echo incomplete\n");
            }
        }
    }

    if (!finally.empty() && std::system(finally.c_str()) != 0) {
        std::fprintf(stderr, "pty_loopback: '%s' failed\n", finally.c_str());
    }
    unlink(link.c_str());
    if (keepAlive >= 0) close(keepAlive);
    if (master >= 0) close(master);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 1;
}
