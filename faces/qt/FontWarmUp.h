#pragma once

#include <thread>

// Loads fontconfig's configuration and font caches on a thread of its own
// while the main thread connects to the display. The window's first text
// needs them, and loading them is a quarter of the time the window takes to
// appear; the display connection never touches fonts, so the two overlap.
// Join() before the first widget is made: fontconfig then finds its
// configuration ready instead of loading a second one alongside.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void Join();

private:
    std::thread m_thread;
};
