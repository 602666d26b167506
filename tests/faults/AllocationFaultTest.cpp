// Fault injection: every allocation along loading a picture, filling it and writing it back is
// made to fail in turn (operator new, the platform's own memory, the engine's records), and each
// failure must give the documented result, throw nothing, leak nothing and leave the picture
// untouched or holding the partial fill.
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The program's operator new counts its calls and fails the chosen one (0: none).
std::atomic<std::size_t> s_nNewCalls{0};
std::atomic<std::size_t> s_nFailingNew{0};

void* CountedNew(std::size_t nBytes)
{
    const std::size_t nCall = ++s_nNewCalls;
    if (nCall == s_nFailingNew)
        return nullptr;
    return std::malloc(nBytes == 0 ? 1 : nBytes);
}

} // namespace

void* operator new(std::size_t nBytes)
{
    if (void* p = CountedNew(nBytes))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t nBytes) { return operator new(nBytes); }
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return CountedNew(nBytes);
}
void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return CountedNew(nBytes);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kSamples = std::string(BRIMLO_SOURCE_DIR) + "/samples/";

// The engine's records from calloc, failing the chosen one (0: none).
struct SRecordFault {
    std::size_t nCalls = 0;
    std::size_t nFailing = 0;
};

void* FaultyAllocate(void* pContext, std::size_t nBytes)
{
    auto& fault = *static_cast<SRecordFault*>(pContext);
    return ++fault.nCalls == fault.nFailing ? nullptr : std::calloc(1, nBytes);
}
void FaultyFree(void*, void* pBlock) { std::free(pBlock); }

struct SCounts {
    SIZE_T nBlocks = GlobalBlockCount();
    SIZE_T nObjects = GdiObjectCount();
    SIZE_T nContexts = DeviceContextCount();
};

// The pixels of a bitmap as colours, top row first.
std::vector<COLORREF> Colors(CBitmap& bitmap)
{
    CDibData dib;
    std::vector<COLORREF> colors;
    if (!dib.CreateFromBitmap(&bitmap))
        return colors;
    for (int y = 0; y < dib.GetHeight(); ++y)
        for (int x = 0; x < dib.GetWidth(); ++x)
            colors.push_back(dib.GetPixel(x, y));
    return colors;
}

enum class Injected { newCall, platformMemory, record };

// Runs step with the nth allocation of the kind failing, for n = 1, 2, ... until a run makes no
// more than n - 1 of them; check judges each run (it gets the step's result and whether an
// exception escaped) and must release what the step left, so that the counts are back where
// they were. Returns how many failure points were tried.
int ForEachFailurePoint(Injected kind, SRecordFault& records, const std::function<int()>& step,
                        const std::function<void(int nResult, std::size_t nAt)>& check)
{
    int nTried = 0;
    for (std::size_t n = 1;; ++n) {
        const SCounts counts;
        std::size_t nMade = 0;
        int nResult = 0;
        bool bThrew = false;
        s_nNewCalls = 0;
        FailPlatformAllocation(0);
        records = SRecordFault{0, kind == Injected::record ? n : 0};
        if (kind == Injected::newCall)
            s_nFailingNew = n;
        if (kind == Injected::platformMemory)
            FailPlatformAllocation(n);
        try {
            nResult = step();
        } catch (...) {
            bThrew = true;
        }
        s_nFailingNew = 0;
        const std::size_t nPlatform = FailPlatformAllocation(0);
        nMade = kind == Injected::newCall          ? s_nNewCalls.load()
                : kind == Injected::platformMemory ? nPlatform
                                                   : records.nCalls;
        if (nMade < n)
            return nTried;
        ++nTried;
        SCOPED_TRACE(testing::Message() << "allocation " << n << " failing");
        EXPECT_FALSE(bThrew) << "an exception escaped";
        if (!bThrew)
            check(nResult, n);
        EXPECT_EQ(GlobalBlockCount(), counts.nBlocks) << "a block leaked";
        EXPECT_EQ(GdiObjectCount(), counts.nObjects) << "a GDI object leaked";
        EXPECT_EQ(DeviceContextCount(), counts.nContexts) << "a device context leaked";
    }
}

class AllocationFault : public testing::TestWithParam<Injected> {
protected:
    void SetUp() override
    {
        // The stock objects and the loader's first use are made before any failure is injected.
        CBitmap warm;
        warm.Attach(LoadImageA(nullptr, (kSamples + "combs-4bit.bmp").c_str(), IMAGE_BITMAP, 0, 0,
                               LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(warm.GetSafeHandle(), nullptr);
    }
    SRecordFault m_records;
};

} // namespace

TEST_P(AllocationFault, LoadingAPictureGivesAPictureOrNothing)
{
    for (const char* pszName : {"stained-glass-8bit.bmp", "shapes-rle8.bmp", "contours-2bit.bmp"}) {
        SCOPED_TRACE(pszName);
        const std::string path = kSamples + pszName;
        CDibData dib;
        const int nTried = ForEachFailurePoint(
            GetParam(), m_records,
            [&] {
                const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
                const int nLoaded = hSection != nullptr ? 1 : 0;
                DeleteObject(hSection);
                return nLoaded;
            },
            [&](int nLoaded, std::size_t) {
                EXPECT_EQ(dib.m_hDib != nullptr, nLoaded == 1) << "the object holds what loaded";
                dib.Destroy();
            });
        RecordProperty(std::string("failure_points_") + pszName, nTried);
        if (GetParam() != Injected::record) {
            EXPECT_GT(nTried, 0);
        }
    }
}

TEST_P(AllocationFault, AFillGivesItsDocumentedResultAndAPictureItDescribes)
{
    CBrimlo engine;
    engine.SetAllocator({FaultyAllocate, FaultyFree, &m_records});
    const BYTE checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    engine.SetMask(checker);
    ASSERT_TRUE(engine.LoadPattern((kSamples + "patterns/bricks-24bit.bmp").c_str(), 0xFFFFFFFF));
    const std::string path = kSamples + "stained-glass-8bit.bmp";
    const COLORREF crFill = RGB(255, 0, 0);

    // The picture and the fill as they are without a failure.
    const auto load = [&](CBitmap& bitmap) {
        bitmap.Attach(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                 LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    };
    CBitmap original, reference;
    load(original);
    load(reference);
    ASSERT_EQ(engine.Fill(&reference, nullptr, 160, 100, crFill, 0xFFFFFFFF), CBrimlo::Filled);
    const std::vector<COLORREF> before = Colors(original);
    const std::vector<COLORREF> filled = Colors(reference);
    ASSERT_NE(before, filled);

    CBitmap work;
    load(work);
    const int nTried = ForEachFailurePoint(
        GetParam(), m_records,
        [&] { return engine.Fill(&work, nullptr, 160, 100, crFill, 0xFFFFFFFF); },
        [&](int nResult, std::size_t) {
            s_nFailingNew = 0;
            const std::vector<COLORREF> after = Colors(work);
            if (nResult == CBrimlo::Filled) {
                EXPECT_EQ(after, filled);
            } else {
                EXPECT_TRUE(nResult == CBrimlo::OutOfMemory || nResult == CBrimlo::Unreadable)
                    << "result " << nResult;
                // Untouched, or the part painted before the memory ran out: every pixel is the
                // original's or the finished fill's.
                for (std::size_t i = 0; i < after.size(); ++i) {
                    if (after[i] != before[i] && after[i] != filled[i]) {
                        ADD_FAILURE() << "pixel " << i << " is neither the original nor the fill";
                        break;
                    }
                }
            }
            // The next run starts from the picture as it was.
            CDibData copy;
            ASSERT_TRUE(copy.CreateFromBitmap(&original));
            ASSERT_TRUE(copy.CopyToBitmap(&work));
        });
    RecordProperty("failure_points", nTried);
    EXPECT_GT(nTried, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AllocationFault,
                         testing::Values(Injected::newCall, Injected::platformMemory,
                                         Injected::record),
                         [](const testing::TestParamInfo<Injected>& info) {
                             switch (info.param) {
                             case Injected::newCall: return std::string("OperatorNew");
                             case Injected::platformMemory: return std::string("PlatformMemory");
                             default: return std::string("EngineRecords");
                             }
                         });
