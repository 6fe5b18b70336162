#pragma once

// What the benchmarks share: the median of their figures, and the log line
// both activity log benchmarks append, so that the Qt and the Windows
// window are measured with the same text.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A log line of exactly 40 characters, like a command's echo, numbered so
// that no two are alike.
inline void FillLogLine(std::string& line, size_t number) {
    char text[48];
    std::snprintf(text, sizeof text, "CMD: 33 56 31 32 2E 0D 0A line %09zu", number % 1000000000);
    line.assign(text, 40);
}
