#include "led/LedGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(LedGeometry, SliderPositionsTruncateToValues) {
    struct Case {
        int position;
        int32_t r1920, r1080, r1200;
    };
    const Case cases[] = {
        {0, 0, 0, 0},        {1, 19, 10, 12},        {3, 57, 32, 36},         {33, 633, 356, 396},
        {50, 960, 540, 600}, {99, 1900, 1069, 1188}, {100, 1920, 1080, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(SliderValue(c.position, 1920), c.r1920);
        EXPECT_EQ(SliderValue(c.position, 1080), c.r1080);
        EXPECT_EQ(SliderValue(c.position, 1200), c.r1200);
    }
    for (int row = 0; row < kLedRowCount; ++row) {
        EXPECT_EQ(SliderValue(50, kLedFullScale[row]), kLedInitialValues[row]);
    }
}

TEST(LedGeometry, TheSliderFollowsOnlyOntoItsExactPoints) {
    struct Case {
        int32_t value, fullScale;
        std::optional<int> position;
    };
    const Case cases[] = {
        {961, 1920, std::nullopt},
        {1056, 1920, 55},
        {96, 1920, 5},
        {588, 1200, 49},
        {589, 1200, std::nullopt},
        {54, 1080, 5},
        {53, 1080, std::nullopt},
        {0, 1920, 0},
        {-1, 1920, std::nullopt},
        {-96, 1920, 0},
        {2016, 1920, 100},
        {1920, 1920, 100},
        {2147483647, 1200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SliderPositionForValue(c.value, c.fullScale), c.position);
    }
}

}  // namespace
