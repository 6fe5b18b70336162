#pragma once

#include <deque>
#include <functional>
#include <mutex>

// The work a server posts to the panel's thread, kept until the test's
// thread runs it, as the window's event loop would.
class PostedWork {
public:
    // Safe from any thread.
    void post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    // Runs what is posted, and what that posts in turn.
    void run() {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_work.empty()) return;
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            work();
        }
    }
    size_t waiting() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_work.size();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};
