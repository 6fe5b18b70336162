#pragma once

#include <string>

// The zone a test runs SystemTimeZone() in. On POSIX it sets TZ for the
// test's length (and back after); Windows has no such switch for one
// program, so there the test runs only when the system's zone already is
// `name` (under Wine: TZ=name given to wine), as Applies() tells.
class TestZone {
public:
    explicit TestZone(const std::string& name);
    ~TestZone();
    TestZone(const TestZone&) = delete;
    TestZone& operator=(const TestZone&) = delete;

    // Whether the system's zone can be made any zone the test names.
    static bool CanChoose();

private:
    std::string m_before;
    bool m_hadBefore = false;
};
