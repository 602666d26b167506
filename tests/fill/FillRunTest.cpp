// CFillRun's handled-pixel record: the pixels marked read as handled and no others, whatever
// order the lines are first reached in and whatever its block held before.
#include "FillTestSupport.h"

#include "fill/FillRun.h"

using namespace fillcheck;

namespace {

struct SMark {
    int xl, xr, y;
};

struct SHandledCase {
    const char* pszName;
    RECT limits; // inclusive
    std::vector<SMark> marks;
};

// Wide enough that the record is cleared a stretch of lines at a time, not all at once.
TEST(FillRunHandled, MarkedPixelsAloneReadAsHandled)
{
    constexpr int kWidth = 8200, kHeight = 100;
    const SHandledCase cases[] = {
        {"one pixel", {0, 0, kWidth - 1, kHeight - 1}, {{4100, 4100, 50}}},
        {"lines reached downwards, then upwards past the first",
         {0, 0, kWidth - 1, kHeight - 1},
         {{3, 70, 10},
          {0, kWidth - 1, 11},
          {63, 64, 60},
          {5, 6, 9},
          {8190, 8191, 95},
          {127, 128, 0}}},
        {"the first and last lines of offset limits",
         {5, 3, kWidth - 6, kHeight - 3},
         {{5, kWidth - 6, 3}, {70, 71, kHeight - 3}, {5, 5, 50}, {kWidth - 6, kWidth - 6, 49}}},
        {"a line reached again after lines beyond it",
         {0, 0, kWidth - 1, kHeight - 1},
         {{0, 9, 50}, {1, 1, 99}, {10, 20, 50}, {4000, 4100, 0}}},
    };
    for (const SHandledCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CDibData dib;
        MakeDib(dib, 8, kWidth, kHeight);
        CFillRun run(dib, DirtyHeapAllocator());
        ASSERT_TRUE(run.SetLimits(&c.limits));
        ASSERT_TRUE(run.Prepare(true));
        SGrid model(kWidth, kHeight, 0);
        for (const SMark& m : c.marks) {
            run.MarkHandled(m.xl, m.xr, m.y);
            for (int x = m.xl; x <= m.xr; ++x)
                model.At(x, m.y) = 1;
        }
        for (int y = c.limits.top; y <= c.limits.bottom; ++y) {
            for (int x = c.limits.left; x <= c.limits.right; ++x)
                ASSERT_EQ(run.IsHandled(x, x, y), model.At(x, y) != 0) << "x " << x << ", y " << y;
        }
        for (const SMark& m : c.marks) {
            EXPECT_TRUE(run.IsHandled(m.xl, m.xr, m.y)) << "line " << m.y;
            if (m.xr < c.limits.right && model.At(m.xr + 1, m.y) == 0) {
                EXPECT_FALSE(run.IsHandled(m.xl, m.xr + 1, m.y)) << "line " << m.y;
            }
        }
    }
}

} // namespace
