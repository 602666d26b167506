// The median time of a piece of work, repeated as a policy says; what the benchmarks report.
// Several pieces of work compared with one another are timed in turns (InterleavedMedians), so
// that what the machine does meanwhile falls on all of them alike.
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

// One piece of work for InterleavedMedians: restore() before each run (not timed), then run();
// its median time goes to *pSeconds.
struct TimedWork {
    std::function<void()> restore;
    std::function<void()> run;
    double* pSeconds;
};

// The median times of the pieces of work, measured in rounds of one run of each in turn, every
// run preceded by its restore() and then prepare() (neither timed). Rounds go on up to the
// policy's minimum, unless every piece already took two seconds in all, and then while one of
// them has not yet taken the policy's time in all, up to its maximum.
inline void InterleavedMedians(const std::vector<TimedWork>& works, const Policy& policy,
                               const std::function<void()>& prepare)
{
    std::vector<std::vector<double>> times(works.size());
    std::vector<double> totals(works.size(), 0.0);
    const auto allAtLeast = [&](double dSeconds) {
        return std::all_of(totals.begin(), totals.end(), [&](double d) { return d >= dSeconds; });
    };
    for (int nRound = 0; (nRound < policy.nMinReps && !allAtLeast(2.0)) ||
                         (nRound < policy.nMaxReps && !allAtLeast(policy.dMinSeconds));
         ++nRound) {
        for (std::size_t i = 0; i < works.size(); ++i) {
            works[i].restore();
            prepare();
            const auto start = std::chrono::steady_clock::now();
            works[i].run();
            const double d =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            times[i].push_back(d);
            totals[i] += d;
        }
    }
    for (std::size_t i = 0; i < works.size(); ++i) {
        std::vector<double>& t = times[i];
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        *works[i].pSeconds = n % 2 != 0 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
}
