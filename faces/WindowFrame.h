#pragma once

#include <algorithm>

// The window's designed outer frame (title bar and borders included), as the
// form places it, and where it goes on a screen: both faces place their
// window by these.

struct FrameBox {
    int x, y, width, height;
    bool operator==(const FrameBox& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

constexpr FrameBox kDesignedFrame{453, 128, 495, 556};

// `frame` kept on `workArea` (the screen less its task bars): shrunk to fit
// it where the screen is too small, then moved as little as needed.
inline FrameBox KeepOnScreen(FrameBox frame, const FrameBox& workArea) {
    frame.width = std::min(frame.width, workArea.width);
    frame.height = std::min(frame.height, workArea.height);
    frame.x = std::clamp(frame.x, workArea.x, workArea.x + workArea.width - frame.width);
    frame.y = std::clamp(frame.y, workArea.y, workArea.y + workArea.height - frame.height);
    return frame;
}
