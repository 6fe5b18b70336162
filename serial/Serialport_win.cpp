// TSerialPort on a Windows COM port opened for overlapped I/O: the overlapped
// records only bound the waits; every operation finishes before it returns.

#include "Serialport.h"

#include "PortList.h"

#include <windows.h>

namespace {

constexpr DWORD kByteWriteWaitMs = 1000;
constexpr DWORD kReadWaitMs = 2000;
constexpr DWORD kQueueSize = 10000;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Ends an overlapped operation still in progress on `record` and waits until
// the driver is done with it, so that the record may be used again.
DWORD CancelAndFinish(HANDLE port, OVERLAPPED& record) {
    CancelIoEx(port, &record);
    DWORD transferred = 0;
    GetOverlappedResult(port, &record, &transferred, TRUE);
    return transferred;
}

// Waits up to `timeoutMs` for an overlapped operation; one that is still
// running then is cancelled. The bytes it transferred, and whether it failed.
DWORD FinishOverlapped(HANDLE port, OVERLAPPED& record, DWORD timeoutMs, bool& failed) {
    failed = false;
    if (WaitForSingleObject(record.hEvent, timeoutMs) != WAIT_OBJECT_0) {
        return CancelAndFinish(port, record);
    }
    DWORD transferred = 0;
    if (!GetOverlappedResult(port, &record, &transferred, FALSE)) failed = true;
    return transferred;
}

// What a CreateFile error says about the port. Windows reports a port that
// another program holds as access denied.
PortFailure OpenFailure(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return PortFailure::NoSuchPort;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PortFailure::Busy;
    default:
        return PortFailure::Other;
    }
}

}  // namespace

struct TSerialPort::Platform {
    HANDLE port = nullptr;
    OVERLAPPED readRecord{};
    OVERLAPPED writeRecord{};
};

TSerialPort::TSerialPort(const PortListRoots& ports)
    : m_ports(&ports), m_platform(std::make_unique<Platform>()) {}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open(int nPort, int nBaud) {
    if (m_bOpened) return true;
    Platform& p = *m_platform;

    // "\\.\comN": exclusive, overlapped.
    const std::string path = SerialDevicePath(*m_ports, nPort);
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        Fail(OpenFailure(error), static_cast<int>(error));
        return false;
    }
    p.port = port;
    p.readRecord = OVERLAPPED{};
    p.writeRecord = OVERLAPPED{};

    // Reads return at once with what has arrived; a write call takes at most 5 s.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 5000;
    SetCommTimeouts(port, &timeouts);

    p.readRecord.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    p.writeRecord.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = static_cast<DWORD>(nBaud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;

    if (SetCommState(port, &dcb) && SetupComm(port, kQueueSize, kQueueSize) && p.readRecord.hEvent &&
        p.writeRecord.hEvent) {
        PurgeComm(port, kPurgeAll);
        m_bOpened = true;
        m_bDeviceLost = false;
        m_failure = PortFailure::None;
        m_systemError = 0;
        return true;
    }
    // A device that takes no line settings is no serial port.
    Fail(PortFailure::NotSerial, static_cast<int>(GetLastError()));
    if (p.readRecord.hEvent) CloseHandle(p.readRecord.hEvent);
    if (p.writeRecord.hEvent) CloseHandle(p.writeRecord.hEvent);
    CloseHandle(port);
    p = Platform{};
    return false;
}

bool TSerialPort::Close() {
    Platform& p = *m_platform;
    if (!m_bOpened || p.port == nullptr) return true;
    CloseHandle(p.readRecord.hEvent);
    CloseHandle(p.writeRecord.hEvent);
    PurgeComm(p.port, kPurgeAll);
    CloseHandle(p.port);
    p = Platform{};
    m_bOpened = false;
    return true;
}

bool TSerialPort::IsOpened() const { return m_bOpened; }

bool TSerialPort::DeviceLost() const { return m_bDeviceLost; }

bool TSerialPort::WriteCommByte(unsigned char ucByte) {
    Platform& p = *m_platform;
    DWORD written = 0;
    if (WriteFile(p.port, &ucByte, 1, &written, &p.writeRecord)) return true;
    if (GetLastError() != ERROR_IO_PENDING) {
        // Refused at once: the device is gone (a merely slow line leaves
        // the write pending). The byte is dropped.
        m_bDeviceLost = true;
        Fail(PortFailure::Gone, static_cast<int>(GetLastError()));
        return false;
    }
    bool failed = false;
    written = FinishOverlapped(p.port, p.writeRecord, kByteWriteWaitMs, failed);
    if (failed) {
        m_bDeviceLost = true;
        Fail(PortFailure::Gone, static_cast<int>(GetLastError()));
        return false;
    }
    p.writeRecord.Offset += written;
    if (written == 0) {
        // Not taken within the wait: the write was cancelled.
        Fail(PortFailure::Stalled, static_cast<int>(ERROR_TIMEOUT));
        return false;
    }
    return true;
}

int TSerialPort::SendData(const char* buffer, int size) {
    if (!m_bOpened || m_platform->port == nullptr) return 0;
    int sent = 0;
    while (sent < size && WriteCommByte(static_cast<unsigned char>(buffer[sent]))) ++sent;
    // A line that took no byte in time will not drain either.
    if (sent == size) FlushFileBuffers(m_platform->port);
    return sent;
}

int TSerialPort::ReadDataWaiting() {
    Platform& p = *m_platform;
    if (!m_bOpened || p.port == nullptr) return 0;
    DWORD mask = 0;
    if (!SetCommMask(p.port, EV_RXCHAR) || !WaitCommEvent(p.port, &mask, &p.readRecord) ||
        !(mask & EV_RXCHAR)) {
        if (GetLastError() == ERROR_IO_PENDING) {
            bool failed = false;
            FinishOverlapped(p.port, p.readRecord, kReadWaitMs, failed);
        }
    }
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(p.port, &errors, &status) ? static_cast<int>(status.cbInQue) : 0;
}

int TSerialPort::ReadData(void* buffer, int limit) {
    Platform& p = *m_platform;
    if (!m_bOpened || p.port == nullptr) return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(p.port, &errors, &status) || status.cbInQue == 0) return 0;
    const DWORD wanted = limit < 0 ? 0 : (status.cbInQue < static_cast<DWORD>(limit) ? status.cbInQue
                                                                                      : static_cast<DWORD>(limit));
    DWORD got = 0;
    if (!ReadFile(p.port, buffer, wanted, &got, &p.readRecord)) {
        if (GetLastError() != ERROR_IO_PENDING) return 0;
        bool failed = false;
        got = FinishOverlapped(p.port, p.readRecord, kReadWaitMs, failed);
    }
    PurgeComm(p.port, PURGE_RXCLEAR);
    return static_cast<int>(got);
}
