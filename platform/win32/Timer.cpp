/*
 * Reads a millisecond counter from the steady clock and tallies the open period requests. The
 * tally is one process-wide record behind a mutex, so begin and end calls may come from several
 * threads; the clock functions do not consult it.
 */
#include "platform/win32/Timer.h"

#include <chrono>
#include <map>
#include <mutex>

namespace {

// The open period requests, by period: the platform's record of timeBeginPeriod calls.
struct CPeriodRequests {
    std::mutex mutex;
    std::map<UINT, unsigned long> counts;
};

CPeriodRequests& PeriodRequests()
{
    static CPeriodRequests requests;
    return requests;
}

} // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc)
{
    if (ptc == nullptr || cbtc < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    ptc->wPeriodMin = kTimerPeriodMin;
    ptc->wPeriodMax = kTimerPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    if (uPeriod < kTimerPeriodMin || uPeriod > kTimerPeriodMax)
        return TIMERR_NOCANDO;
    CPeriodRequests& requests = PeriodRequests();
    const std::lock_guard<std::mutex> guard(requests.mutex);
    // A period not yet in the map starts at 0, so its first request makes the count 1.
    ++requests.counts[uPeriod];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    CPeriodRequests& requests = PeriodRequests();
    const std::lock_guard<std::mutex> guard(requests.mutex);
    const auto it = requests.counts.find(uPeriod);
    if (it == requests.counts.end())
        return TIMERR_NOCANDO;
    // Dropping the entry at 0 keeps stored counts at 1 or more, so an unmatched end finds no entry
    // and the decrement cannot wrap.
    if (--it->second == 0)
        requests.counts.erase(it);
    return TIMERR_NOERROR;
}

std::uint64_t MonotonicMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    // The cast truncates: 1999 microseconds read as 1 ms.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

DWORD timeGetTime() { return MillisecondCounter(MonotonicMilliseconds()); }
