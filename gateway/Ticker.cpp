#include "Ticker.h"

#include <chrono>

Ticker::Ticker(int intervalMs, std::function<void()> tick)
    : m_thread([this, intervalMs, tick = std::move(tick)] {
          std::unique_lock<std::mutex> lock(m_mutex);
          while (
              !m_stopped.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return m_stop; })) {
              lock.unlock();
              tick();
              lock.lock();
          }
      }) {}

Ticker::~Ticker() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}
