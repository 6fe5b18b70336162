// The parts of TSerialPort that are the same on every platform.

#include "Serialport.h"

void TSerialPort::Fail(PortFailure failure, int systemError) {
    m_failure = failure;
    m_systemError = systemError;
}

PortFailure TSerialPort::LastFailure() const {
    return m_failure;
}

int TSerialPort::LastSystemError() const {
    return m_systemError;
}
