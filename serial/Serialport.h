#pragma once

#include "PortList.h"
#include "SerialLine.h"
#include "network/NetworkPorts.h"

#include <memory>

// The one serial port of the panel. Every operation reports by its result and
// shows nothing; the callers decide what the operator sees. This class keeps
// the port's state and the rules that hold on every platform; the line
// itself is a SerialLine: the platform's serial port, or a serial device
// server on the network for a COM number that the network ports name.
class TSerialPort {
public:
    // The port numbers are looked up in `network` first, then in `ports`;
    // both must outlive the port.
    explicit TSerialPort(const PortListRoots& ports = MachinePortListRoots(),
                         const NetworkPortTable* network = nullptr);
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens COM nPort (1-based) at nBaud, 8N1, exclusively. True when the
    // port is open on return; an already open port is left as it is.
    bool Open(int nPort, int nBaud);
    // Closes the port; always true.
    bool Close();
    bool IsOpened() const;
    // Writes one byte, waiting at most 1000 ms for the line. False when the
    // byte was dropped: the line did not take it in time (LastFailure()
    // Stalled) or the device is gone.
    bool WriteCommByte(unsigned char ucByte);
    // Writes `size` bytes one by one and flushes (waiting at most 5000 ms for
    // the line to drain). Stops at the first byte the line does not take,
    // so that a stalled line costs one wait, not one per byte. The number of
    // bytes handed over; 0 when closed.
    int SendData(const char* buffer, int size);
    // Bytes waiting in the input queue, after waiting up to 2000 ms for one.
    int ReadDataWaiting();
    // Reads up to `limit` waiting bytes and discards the rest of the input.
    int ReadData(void* buffer, int limit);
    // Whether the open line is still there, as far as the system tells
    // without a write: false once it found the device gone (the port is
    // then lost as after a failed write: DeviceLost, LastFailure Gone; the
    // caller closes it). True for a closed port.
    bool Watch();
    // True once a write has failed because the device is gone (a USB
    // adapter pulled out), not merely slow; cleared by Open.
    bool DeviceLost() const;
    // Why the last Open failed, or Gone / Stalled once a write failed;
    // None after a successful Open. LastSystemError is the operating
    // system's own code for it (errno, GetLastError), 0 when there is none.
    PortFailure LastFailure() const;
    int LastSystemError() const;
    // Who holds the port, when the last Open failed as Busy and the system
    // names the holder (pid 0 otherwise).
    const PortHolder& LastHolder() const;

private:
    bool OpenLine(std::unique_ptr<SerialLine> line, const std::string& path, int nBaud);
    void Fail(const LineStatus& status);

    const PortListRoots* m_ports;
    const NetworkPortTable* m_network;
    std::unique_ptr<SerialLine> m_line;  // the line of the last Open
    LineStatus m_status;
    PortHolder m_holder;
    bool m_bOpened = false;
    bool m_bDeviceLost = false;
};
