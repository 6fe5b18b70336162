#pragma once

#include "gateway/Gateway.h"

#include <functional>
#include <memory>
#include <string>

// What lcdwall-gateway and the system that started it say to each other:
// on Linux systemd's notifications and the signals (or a terminal's), on
// Windows the Service Control Manager's controls (or a console's Ctrl+C).
class ServiceLink {
public:
    virtual ~ServiceLink() = default;
    // From now on calls `stop` or `reload`, from a thread of its own, when
    // the system asks: SIGTERM or SIGINT, SIGHUP; the service's stop, its
    // parameters changed; Ctrl+C. The calls must not wait.
    virtual void Watch(std::function<void()> stop, std::function<void()> reload) = 0;
    // Calls neither any more, and returns once no call runs.
    virtual void StopWatching() = 0;
    // Every enabled listener listens (READY=1).
    virtual void Ready() {}
    // A reload begins (RELOADING=1); Ready follows.
    virtual void Reloading() {}
    // The gateway is stopping (STOPPING=1).
    virtual void Stopping() {}
    // How often the system's watchdog wants to hear that the thread that
    // runs commands is alive; 0: it does not.
    virtual int WatchdogIntervalMs() const { return 0; }
    virtual void WatchdogAlive() {}
    // A log line (its time stamp in front), where this system keeps them:
    // standard output, with a priority the journal reads when it reads it.
    virtual void WriteLogLine(const std::string& line, LogLevel level) = 0;
};

// The link of a gateway started from a terminal or by the system's service
// manager, as this system has it (Service_posix.cpp, Service_win.cpp).
std::unique_ptr<ServiceLink> TerminalServiceLink();
