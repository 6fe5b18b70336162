#include "TestZone.h"

TestZone::TestZone(const std::string&) {}

TestZone::~TestZone() = default;

bool TestZone::CanChoose() {
    return false;
}
