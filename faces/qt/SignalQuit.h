#pragma once

#include <memory>

// While it lives, SIGTERM, SIGINT and SIGHUP (a logout, kill, a service
// manager, Ctrl+C or a closed terminal) end the panel as closing its window
// does: the event loop ends and main() returns, so that the form and its
// gateway go in order (the port closed and unlocked, the log file written,
// the record kept). The signal handler only writes the signal's number to a
// socket pair; the GUI thread reads it in its event loop and ends every
// loop running there, a message box's too. One at a time, made after the
// QApplication and gone before it.
class SignalQuit {
public:
    SignalQuit();
    // The signals' handlers as they were before.
    ~SignalQuit();
    SignalQuit(const SignalQuit&) = delete;
    SignalQuit& operator=(const SignalQuit&) = delete;

    // The application's event loop, until the window is closed or one of
    // the signals comes; returns at once when one came already (while a
    // message box showed before the window).
    int Exec();
    // The last of the signals that came, 0 while none has.
    int Received() const;

private:
    struct Pipe;
    std::unique_ptr<Pipe> m_pipe;
};
