// TSerialPort: the port's state and the rules of sending, the same on every
// platform; the platform's SerialLine does the system calls.

#include "Serialport.h"

#include "NetworkLine.h"

namespace {

// The longest waits asked of the line, per call and not per buffer.
constexpr int kByteWriteWaitMs = 1000;
constexpr int kFlushLimitMs = 5000;
constexpr int kReadWaitMs = 2000;

}  // namespace

TSerialPort::TSerialPort(const PortListRoots& ports, const NetworkPortTable* network)
    : m_ports(&ports), m_network(network) {}

TSerialPort::~TSerialPort() {
    Close();
}

bool TSerialPort::Open(int nPort, int nBaud) {
    if (m_bOpened) return true;
    if (m_network) {
        const auto entry = m_network->ports.find(nPort);
        if (entry != m_network->ports.end())
            return OpenLine(MakeNetworkLine(entry->second), entry->second.Text(), nBaud);
    }
    const std::string path = SerialDevicePath(*m_ports, nPort);
    if (path.empty()) {
        Fail({PortFailure::NoSuchPort, 0});
        m_holder = {};
        return false;
    }
    return OpenLine(MakeSerialLine(*m_ports), path, nBaud);
}

// Replacing `m_line` destroys the previous line, which Open allows only while the port is closed.
// The status is stored on success too, so that None wipes out an older failure. The holder is
// asked for right after a Busy result, while the line still describes this attempt.
bool TSerialPort::OpenLine(std::unique_ptr<SerialLine> line, const std::string& path, int nBaud) {
    m_line = std::move(line);
    const LineStatus status = m_line->Open(path, nBaud);
    Fail(status);
    m_holder = status.failure == PortFailure::Busy ? m_line->Holder() : PortHolder{};
    if (!status.ok()) return false;
    m_bOpened = true;
    m_bDeviceLost = false;
    return true;
}

bool TSerialPort::Close() {
    // This flag also guards `m_line`, which is null until the first OpenLine.
    if (!m_bOpened) return true;
    m_line->Close();
    m_bOpened = false;
    return true;
}

bool TSerialPort::IsOpened() const {
    return m_bOpened;
}

bool TSerialPort::Watch() {
    if (!m_bOpened) return true;
    const LineStatus status = m_line->Watch();
    // Only Gone counts as a loss; any other status leaves the port's state untouched. The port
    // stays marked open until the caller closes it.
    if (status.failure != PortFailure::Gone) return true;
    m_bDeviceLost = true;
    Fail(status);
    return false;
}

bool TSerialPort::DeviceLost() const {
    return m_bDeviceLost;
}

bool TSerialPort::WriteCommByte(unsigned char ucByte) {
    if (!m_bOpened) return false;
    const LineStatus status = m_line->WriteByte(ucByte, kByteWriteWaitMs);
    if (status.ok()) return true;
    // A stalled byte is lost too, but the device is not, so later writes may still succeed.
    if (status.failure == PortFailure::Gone) m_bDeviceLost = true;
    Fail(status);
    return false;  // the byte is dropped
}

int TSerialPort::SendData(const char* buffer, int size) {
    if (!m_bOpened) return 0;
    // Of 5 bytes with the third refused, the loop ends with `sent` at 2, the drain is skipped and
    // 2 is returned.
    int sent = 0;
    while (sent < size && WriteCommByte(static_cast<unsigned char>(buffer[sent]))) ++sent;
    // A line that took no byte in time will not drain either.
    if (sent == size) m_line->Drain(kFlushLimitMs);
    return sent;
}

int TSerialPort::ReadDataWaiting() {
    if (!m_bOpened) return 0;
    return m_line->BytesWaiting(kReadWaitMs);
}

int TSerialPort::ReadData(void* buffer, int limit) {
    if (!m_bOpened) return 0;
    return m_line->Read(buffer, limit, kReadWaitMs);
}

void TSerialPort::Fail(const LineStatus& status) {
    m_status = status;
}

PortFailure TSerialPort::LastFailure() const {
    return m_status.failure;
}

int TSerialPort::LastSystemError() const {
    return m_status.systemError;
}

const PortHolder& TSerialPort::LastHolder() const {
    return m_holder;
}
