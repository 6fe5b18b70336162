#include "LedGeometry.h"

#include <algorithm>

int32_t SliderValue(int position, int32_t fullScale) {
    return position * fullScale / 100;
}

std::optional<int> SliderPositionForValue(int32_t value, int32_t fullScale) {
    const int64_t t = static_cast<int64_t>(value) * 100;
    // With 1920, value 96 gives position 5, while 97 gives 9700, which 1920 does not divide.
    if (t % fullScale != 0) return std::nullopt;
    return static_cast<int>(std::clamp<int64_t>(t / fullScale, kSliderMin, kSliderMax));
}
