#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The LED picture panel's eight values: the scaler rectangle (x, y, width,
// height), then the cut rectangle. Each has a slider 0..100 whose right end
// is the row's full scale; step buttons move a value by one without bound.

constexpr int kLedRowCount = 8;
using LedGeometryValues = std::array<int32_t, kLedRowCount>;

// 1920 for every x and width, 1080 for the scaler's y and height, 1200 for
// the cut's.
constexpr LedGeometryValues kLedFullScale = {1920, 1080, 1920, 1080, 1920, 1200, 1920, 1200};
// What the sliders' start position 50 gives.
constexpr LedGeometryValues kLedInitialValues = {960, 540, 960, 540, 960, 600, 960, 600};

constexpr int kSliderMin = 0;
constexpr int kSliderMax = 100;

// (position × full scale) / 100, truncated.
int32_t SliderValue(int position, int32_t fullScale);

// Where the slider goes after a step set `value`: only when value × 100 is
// an exact multiple of the full scale, limited to 0..100; else nowhere.
std::optional<int> SliderPositionForValue(int32_t value, int32_t fullScale);
