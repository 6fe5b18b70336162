#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The gateway's thread when no window runs it: work handed over from any
// thread, run one piece at a time, in order, by the thread that calls Run.
class WorkQueue {
public:
    // Safe from any thread; never waits for the work.
    void Post(std::function<void()> work);
    // Runs posted work, and what it posts in turn, until Quit; work still
    // waiting then is dropped.
    void Run();
    // Ends Run once the work that runs now is done; from any thread.
    void Quit();

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_work;
    bool m_quit = false;
};
