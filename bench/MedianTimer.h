// The median time of a piece of work, repeated as a policy says; what the benchmarks report.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

struct Policy {
    int nMinReps;
    int nMaxReps;
    double dMinSeconds; // keep repeating until the timed runs add up to this
};

// The median time of run(), each run preceded by restore() (not timed). Runs that already took
// seconds in all are not repeated up to the minimum count.
inline double MedianSeconds(const std::function<void()>& restore, const std::function<void()>& run,
                            const Policy& policy)
{
    std::vector<double> times;
    double dTotal = 0;
    while ((static_cast<int>(times.size()) < policy.nMinReps && dTotal < 2.0) ||
           (dTotal < policy.dMinSeconds && static_cast<int>(times.size()) < policy.nMaxReps)) {
        restore();
        const auto start = std::chrono::steady_clock::now();
        run();
        const double d =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        times.push_back(d);
        dTotal += d;
    }
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 != 0 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}
