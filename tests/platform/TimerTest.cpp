// The multimedia timer: device capabilities, period requests, and the 32-bit millisecond
// counter's arithmetic (no time is measured).
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

TEST(Timer, DevCapsReportsTheRangeAndRefusesASmallBuffer)
{
    // The struct starts at zero so that a minimum of 1 afterwards can only have been written by
    // the call.
    TIMECAPS tc{0, 0};
    EXPECT_EQ(timeGetDevCaps(&tc, sizeof(tc)), TIMERR_NOERROR);
    EXPECT_EQ(tc.wPeriodMin, 1u);
    EXPECT_GE(tc.wPeriodMax, tc.wPeriodMin);
    TIMECAPS untouched{0, 0};
    // Being one byte short is enough for a refusal, and the refused call must leave the struct
    // alone, since a caller then goes on with the zero minimum it started from.
    EXPECT_EQ(timeGetDevCaps(&untouched, sizeof(untouched) - 1), TIMERR_NOCANDO);
    EXPECT_EQ(untouched.wPeriodMin, 0u) << "a caller whose query failed keeps 0";
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof(TIMECAPS)), TIMERR_NOCANDO);
}

// Requests are counted per period value. For period 7 the count goes 0, 1, 2, 1, 0, and ending at
// 0 is refused, so the test also leaves no request open behind it.
TEST(Timer, EveryBeginPeriodNeedsItsOwnEndPeriod)
{
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO) << "the period of a failed caps query";
    EXPECT_EQ(timeEndPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(kTimerPeriodMax + 1), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOCANDO) << "nothing begun";
    EXPECT_EQ(timeBeginPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(8), TIMERR_NOCANDO) << "another period";
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOCANDO) << "both requests ended";
}

TEST(Timer, TheCounterIsTheClocksLow32BitsAndDifferencesSurviveTheWrap)
{
    struct Case {
        std::uint64_t ms;
        DWORD counter;
    };
    const Case cases[] = {
        {0, 0},
        {0xFFFFFFFFull, 0xFFFFFFFFu},
        {0x100000000ull, 0},
        {0x100000005ull, 5},
        {0x3123456789ull, 0x23456789u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(MillisecondCounter(c.ms), c.counter);
    }
    // An interval measured across the wrap, as the view computes it: t1 - t0 in DWORDs.
    const std::uint64_t starts[] = {0xFFFFFFFFull - 3, 0x1FFFFFFFFull, 0x100000000ull - 1000};
    // Each start lies less than 1500 ms before a multiple of 2^32. With 2^32 - 1000, t0 is
    // 0xFFFFFC18 and t1 is 500, and 500 - 0xFFFFFC18 is 1500 modulo 2^32.
    for (const std::uint64_t start : starts) {
        SCOPED_TRACE(start);
        const DWORD t0 = MillisecondCounter(start);
        const DWORD t1 = MillisecondCounter(start + 1500);
        EXPECT_LT(t1, t0) << "the counter wrapped";
        EXPECT_EQ(static_cast<DWORD>(t1 - t0), 1500u);
    }
}

TEST(Timer, TimeGetTimeReadsTheMonotonicClock)
{
    // The counter lies between two clock readings taken around it (modulo the wrap).
    const std::uint64_t before = MonotonicMilliseconds();
    const DWORD t = timeGetTime();
    const std::uint64_t after = MonotonicMilliseconds();
    // One comparison checks both bounds: a counter read as earlier than the first clock reading
    // would make the unsigned difference huge, so it would fail as well as one that is too late.
    EXPECT_LE(static_cast<DWORD>(t - MillisecondCounter(before)),
              static_cast<DWORD>(after - before));
}
