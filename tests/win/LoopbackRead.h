#pragma once

#include "serial/Serialport.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// What came back on a line that sends back what it receives, up to `count`
// bytes, within a few seconds. ReadData discards what arrives while it
// reads, so the echo is let settle first: it is read once all of it waits,
// or once it has stopped growing for 100 ms.
inline std::vector<uint8_t> ReadBack(TSerialPort& serial, size_t count) {
    std::vector<uint8_t> got;
    for (int round = 0; round < 20 && got.size() < count; ++round) {
        int waiting = serial.ReadDataWaiting();
        if (waiting == 0) continue;
        for (int settle = 0; settle < 30 && got.size() + static_cast<size_t>(waiting) < count; ++settle) {
            Sleep(100);
            const int now = serial.ReadDataWaiting();
            if (now == waiting) break;
            waiting = now;
        }
        uint8_t buffer[1024];
        const int n = serial.ReadData(buffer, sizeof buffer);
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}
