// The multimedia timer: a 32-bit millisecond counter read from the monotonic clock, and the
// period requests that programs make around the intervals they measure.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

// The shortest and longest timer periods, in milliseconds, this platform reports.
constexpr UINT kTimerPeriodMin = 1;
constexpr UINT kTimerPeriodMax = 1000000;

// Fills *ptc with kTimerPeriodMin and kTimerPeriodMax. TIMERR_NOCANDO for a null pointer or a
// cbtc smaller than TIMECAPS.
MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);

// Requests a timer resolution of uPeriod ms; every request must be ended by timeEndPeriod with
// the same period. TIMERR_NOCANDO for a period outside the reported range. The counter always
// has a 1 ms resolution here, so a request changes nothing else.
MMRESULT timeBeginPeriod(UINT uPeriod);
// Ends one request of uPeriod; TIMERR_NOCANDO when there is none.
MMRESULT timeEndPeriod(UINT uPeriod);

// Milliseconds of the monotonic clock (since the machine started), as a 32-bit counter that
// wraps to 0 after 2^32 - 1 (about 49.7 days). Differences taken in DWORD arithmetic are right
// across the wrap for intervals shorter than that.
DWORD timeGetTime();

// The counter value timeGetTime gives when the monotonic clock reads nMilliseconds: the low
// 32 bits.
constexpr DWORD MillisecondCounter(std::uint64_t nMilliseconds)
{
    return static_cast<DWORD>(nMilliseconds & 0xFFFFFFFFu);
}

// The monotonic clock in whole milliseconds, the source of timeGetTime.
std::uint64_t MonotonicMilliseconds();
