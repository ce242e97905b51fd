#pragma once

// The figures the benchmarks give of a series of timings.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// The value at fraction `p` (0 the least, 0.5 the median, 1 the most).
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Median, 99th percentile and most of timings in microseconds, as counters.
inline void ReportMicroseconds(benchmark::State &state, const std::vector<double> &us, const char *prefix = "")
{
    state.counters[std::string(prefix) + "median_us"] = Percentile(us, 0.5);
    state.counters[std::string(prefix) + "p99_us"] = Percentile(us, 0.99);
    state.counters[std::string(prefix) + "max_us"] = Percentile(us, 1.0);
}
