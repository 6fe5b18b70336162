// Where both faces put the window's outer frame on a screen.

#include "faces/WindowFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFrame, KeepsTheDesignedPlaceOnScreenShrinkingOnlyWhatDoesNotFit) {
    struct Case {
        const char* what;
        FrameBox workArea;
        FrameBox expected;
    };
    // Boxes are x, y, width and height. On the 800 x 600 screen the frame is pulled back until it
    // ends at the edges: 800 - 495 = 305 and 600 - 556 = 44. On the second screen 453 lies left of
    // the area, so x becomes 1920. Only the last screen cuts the size.
    const Case cases[] = {
        {"a screen with room", {0, 0, 1280, 800}, {453, 128, 495, 556}},
        {"a screen too narrow for the place", {0, 0, 800, 600}, {305, 44, 495, 556}},
        {"a task bar above", {0, 160, 1280, 640}, {453, 160, 495, 556}},
        {"a second screen to the right", {1920, 0, 1280, 1024}, {1920, 128, 495, 556}},
        {"a screen smaller than the window", {0, 0, 400, 300}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeepOnScreen(kDesignedFrame, c.workArea), c.expected);
    }
}

}  // namespace
