#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Whether `done` says so within `timeoutMs`, asking every few milliseconds:
// for what a thread of the code under test does on its own.
inline bool Eventually(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
