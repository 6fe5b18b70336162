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

// The time of an append with 1 k, 10 k, 100 k and 1 M lines already in the
// log (the median of the batches that start there; `perBatch` holds one
// figure a batch of `batch` appends), and the last figure over the first:
// an append that costs the same however long the log is gives 1.
inline void PrintAppendCurve(const std::vector<double>& perBatch, size_t batch) {
    double first = 0, last = 0;
    for (const size_t shown : {size_t{1000}, size_t{10000}, size_t{100000}, size_t{1000000}}) {
        const size_t from = shown / batch;
        if (from >= perBatch.size()) break;
        const size_t to = std::min(perBatch.size(), from + 5);
        const double figure =
            Median({perBatch.begin() + static_cast<long>(from), perBatch.begin() + static_cast<long>(to)});
        std::printf("    with %7zu lines shown       %10.2f us\n", shown, figure);
        if (first == 0) first = figure;
        last = figure;
    }
    if (first > 0) std::printf("    last / first                 %10.2f\n", last / first);
}
