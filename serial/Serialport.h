#pragma once

#include <memory>

// The one serial port of the panel. Every operation reports by its result and
// shows nothing; the callers decide what the operator sees. The platform's
// state lives behind `Platform`, defined in Serialport_posix.cpp or
// Serialport_win.cpp, so both share this header.
class TSerialPort {
public:
    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens COM nPort (1-based) at nBaud, 8N1, exclusively. True when the
    // port is open on return; an already open port is left as it is.
    bool Open(int nPort, int nBaud);
    // Closes the port; always true.
    bool Close();
    bool IsOpened() const;
    // Writes one byte, waiting at most 1000 ms for the line; always true.
    bool WriteCommByte(unsigned char ucByte);
    // Writes `size` bytes one by one and flushes; the number handed over,
    // 0 when closed.
    int SendData(const char* buffer, int size);
    // Bytes waiting in the input queue, after waiting up to 2000 ms for one.
    int ReadDataWaiting();
    // Reads up to `limit` waiting bytes and discards the rest of the input.
    int ReadData(void* buffer, int limit);
    // True once a write has failed because the device is gone (a USB
    // adapter pulled out), not merely slow; cleared by Open.
    bool DeviceLost() const;

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
    bool m_bOpened = false;
    bool m_bDeviceLost = false;
};
