#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls `tick` every `intervalMs` on a thread of its own, from its start
// until it is destroyed (which waits for a tick that runs). `tick` must not
// wait for the thread that destroys the ticker: it posts, as CallSoon does.
class Ticker {
public:
    using Clock = std::chrono::steady_clock;

    Ticker(int intervalMs, std::function<void()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};
