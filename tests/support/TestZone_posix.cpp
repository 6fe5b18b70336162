#include "TestZone.h"

#include <cstdlib>
#include <ctime>

TestZone::TestZone(const std::string& name) {
    if (const char* before = std::getenv("TZ")) {
        m_before = before;
        m_hadBefore = true;
    }
    setenv("TZ", name.c_str(), 1);
    tzset();
}

TestZone::~TestZone() {
    if (m_hadBefore) {
        setenv("TZ", m_before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

bool TestZone::CanChoose() {
    return true;
}
