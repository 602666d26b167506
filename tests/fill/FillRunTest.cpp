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

TEST(FillRunHandled, MarkedPixelsAloneReadAsHandled)
{
    const SHandledCase cases[] = {
        {"one pixel", {0, 0, 129, 39}, {{64, 64, 20}}},
        {"lines reached downwards, then upwards past the first",
         {0, 0, 129, 39},
         {{3, 70, 10}, {0, 129, 11}, {63, 64, 14}, {5, 6, 9}, {127, 128, 2}}},
        {"the first and last lines of offset limits",
         {5, 3, 134, 30},
         {{5, 134, 3}, {70, 71, 30}, {5, 5, 17}, {134, 134, 16}}},
        {"a line reached again after lines beyond it",
         {0, 0, 129, 39},
         {{0, 9, 5}, {1, 1, 38}, {10, 20, 5}}},
    };
    for (const SHandledCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CDibData dib;
        MakeDib(dib, 8, 140, 40);
        CFillRun run(dib, DirtyHeapAllocator());
        ASSERT_TRUE(run.SetLimits(&c.limits));
        ASSERT_TRUE(run.Prepare(true));
        SGrid model(140, 40, 0);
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
