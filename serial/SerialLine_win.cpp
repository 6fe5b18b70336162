// The serial line on a Windows COM port opened for overlapped I/O: the
// overlapped records only bound the waits; every operation finishes before
// it returns.

#include "SerialLine.h"

#include <windows.h>

namespace {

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

LineStatus LastError(PortFailure failure) {
    return {failure, static_cast<int>(GetLastError())};
}

class ComPortLine : public SerialLine {
public:
    ~ComPortLine() override { Close(); }

    LineStatus Open(const std::string& path, int baud) override {
        // "\\.\comN": exclusive, overlapped.
        HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        if (port == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return {OpenFailure(error), static_cast<int>(error)};
        }
        m_port = port;
        m_readRecord = OVERLAPPED{};
        m_writeRecord = OVERLAPPED{};

        // Reads return at once with what has arrived; a write call takes at most 5 s.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 0;
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = 5000;
        SetCommTimeouts(port, &timeouts);

        m_readRecord.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_writeRecord.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);

        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(port, &dcb);
        dcb.BaudRate = static_cast<DWORD>(baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;

        if (SetCommState(port, &dcb) && SetupComm(port, kQueueSize, kQueueSize) && m_readRecord.hEvent &&
            m_writeRecord.hEvent) {
            PurgeComm(port, kPurgeAll);
            return {};
        }
        // A device that takes no line settings is no serial port.
        const LineStatus status = LastError(PortFailure::NotSerial);
        if (m_readRecord.hEvent) CloseHandle(m_readRecord.hEvent);
        if (m_writeRecord.hEvent) CloseHandle(m_writeRecord.hEvent);
        CloseHandle(port);
        Forget();
        return status;
    }

    LineStatus WriteByte(uint8_t byte, int timeoutMs) override {
        DWORD written = 0;
        if (WriteFile(m_port, &byte, 1, &written, &m_writeRecord)) return {};
        // Refused at once: the device is gone (a merely slow line leaves the
        // write pending).
        if (GetLastError() != ERROR_IO_PENDING) return LastError(PortFailure::Gone);
        bool failed = false;
        written = FinishOverlapped(m_port, m_writeRecord, static_cast<DWORD>(timeoutMs), failed);
        if (failed) return LastError(PortFailure::Gone);
        m_writeRecord.Offset += written;
        // Not taken within the wait: the write was cancelled.
        if (written == 0) return {PortFailure::Stalled, static_cast<int>(ERROR_TIMEOUT)};
        return {};
    }

    // The write time-out of Open bounds the flush.
    void Drain(int) override { FlushFileBuffers(m_port); }

    int BytesWaiting(int timeoutMs) override {
        DWORD mask = 0;
        if (!SetCommMask(m_port, EV_RXCHAR) || !WaitCommEvent(m_port, &mask, &m_readRecord) ||
            !(mask & EV_RXCHAR)) {
            if (GetLastError() == ERROR_IO_PENDING) {
                bool failed = false;
                FinishOverlapped(m_port, m_readRecord, static_cast<DWORD>(timeoutMs), failed);
            }
        }
        DWORD errors = 0;
        COMSTAT status{};
        return ClearCommError(m_port, &errors, &status) ? static_cast<int>(status.cbInQue) : 0;
    }

    int Read(void* buffer, int limit, int timeoutMs) override {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_port, &errors, &status) || status.cbInQue == 0) return 0;
        const DWORD wanted =
            limit < 0
                ? 0
                : (status.cbInQue < static_cast<DWORD>(limit) ? status.cbInQue : static_cast<DWORD>(limit));
        DWORD got = 0;
        if (!ReadFile(m_port, buffer, wanted, &got, &m_readRecord)) {
            if (GetLastError() != ERROR_IO_PENDING) return 0;
            bool failed = false;
            got = FinishOverlapped(m_port, m_readRecord, static_cast<DWORD>(timeoutMs), failed);
        }
        PurgeComm(m_port, PURGE_RXCLEAR);
        return static_cast<int>(got);
    }

    void Close() override {
        if (m_port == nullptr) return;
        CloseHandle(m_readRecord.hEvent);
        CloseHandle(m_writeRecord.hEvent);
        PurgeComm(m_port, kPurgeAll);
        CloseHandle(m_port);
        Forget();
    }

private:
    void Forget() {
        m_port = nullptr;
        m_readRecord = OVERLAPPED{};
        m_writeRecord = OVERLAPPED{};
    }

    HANDLE m_port = nullptr;
    OVERLAPPED m_readRecord{};
    OVERLAPPED m_writeRecord{};
};

}  // namespace

std::unique_ptr<SerialLine> MakeSerialLine(const PortListRoots&) {
    return std::make_unique<ComPortLine>();
}
