#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontWarmUp::FontWarmUp() {
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads the configuration itself, as usual.
    }
}

FontWarmUp::~FontWarmUp() {
    Join();
}

void FontWarmUp::Join() {
    if (m_thread.joinable()) m_thread.join();
}
