#include "WorkQueue.h"

void WorkQueue::Post(std::function<void()> work) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_posted.notify_one();
}

void WorkQueue::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return m_quit || !m_work.empty(); });
        if (m_quit) break;
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        lock.unlock();
        work();
        lock.lock();
    }
    m_work.clear();
}

void WorkQueue::Quit() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_posted.notify_all();
}
