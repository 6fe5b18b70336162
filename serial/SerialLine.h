#pragma once

#include "PortList.h"

#include <cstdint>
#include <memory>
#include <string>

// Why a line's operation failed, as the operating system said it.
enum class PortFailure {
    None,
    NoSuchPort,    // no device for that number, or it is not there (any more)
    Busy,          // another program holds it
    NoPermission,  // the user may not open it
    NotSerial,     // the device is no serial line, or refuses the line settings
    Gone,          // a write found the device gone (a USB adapter pulled out)
    Stalled,       // a write waited in vain for the line to take a byte
    // A line through a serial device server:
    Refused,           // the host refused the connection: nothing listens there
    NoAnswer,          // the host did not answer in time
    UnknownHost,       // the name does not resolve
    NameServerSilent,  // the name server did not answer in time
    HostUnreachable,   // no route to the host
    SettingsRefused,   // the server refused RFC 2217 or the line settings
    ServerBusy,        // the server closed the connection at once: it serves another client
    Other,
};

// What an operation of a line came to: None, or why it failed with the
// operating system's own code for it (errno, GetLastError; 0 when none).
struct LineStatus {
    PortFailure failure = PortFailure::None;
    int systemError = 0;

    bool ok() const { return failure == PortFailure::None; }
};

// The program that holds a device the panel found busy, where the system
// names it; pid 0 when it does not. `program` may be empty (a process whose
// name cannot be read).
struct PortHolder {
    std::string program;
    int pid = 0;
};

// One kind of line that the panel's serial port drives: the platform's part
// of TSerialPort. TSerialPort keeps the state (open or not, lost, why it
// failed) and the byte loop; a line only does what its system does. Each
// wait is bounded by the time it is given, because the window runs every
// handler on its one thread. A line is opened at most once at a time.
class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens the device at `path` exclusively as a raw line at `baud`, 8 data
    // bits, no parity, one stop bit, both queues empty. On failure nothing
    // stays open.
    virtual LineStatus Open(const std::string& path, int baud) = 0;
    // Hands one byte to the line, waiting at most `timeoutMs` for it to take
    // the byte: Stalled when it did not, Gone when the device is gone.
    virtual LineStatus WriteByte(uint8_t byte, int timeoutMs) = 0;
    // Waits until what was written has left, but at most `timeoutMs`.
    virtual void Drain(int timeoutMs) = 0;
    // The bytes waiting in the input queue, after waiting up to `timeoutMs`
    // for one when there are none.
    virtual int BytesWaiting(int timeoutMs) = 0;
    // Reads up to `limit` waiting bytes (waiting at most `timeoutMs` for
    // those still on their way) and discards the rest of the input.
    virtual int Read(void* buffer, int limit, int timeoutMs) = 0;
    virtual void Close() = 0;
    // Looks, without waiting, whether the open line is still there: Gone
    // when the system already tells that the device went or the server
    // ended the connection (a network line also takes what the server sent
    // meanwhile, and answers its Telnet). A line whose system tells only at
    // the next write says nothing here.
    virtual LineStatus Watch() { return {}; }
    // Who holds the device, when the last Open failed as Busy and the
    // system names the holder.
    virtual PortHolder Holder() const { return {}; }
};

// The serial line of this platform (SerialLine_posix.cpp: a terminal device
// with the lock files in ports.locks; SerialLine_win.cpp: a COM port). The
// roots must outlive the line.
std::unique_ptr<SerialLine> MakeSerialLine(const PortListRoots& ports);
