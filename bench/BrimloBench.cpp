// brimlo-bench: how fast the fill engine is, side by side with baselines, in one run.
//
// For every shape, size and depth it times (median of several runs, each on a fresh copy of the
// picture and from caches holding none of it, the copying and the flush not timed, the pieces
// compared with one another timed in turns): the engine's fill alone (CBrimlo::FillDib on an
// attached DIB), the whole CBrimlo::Fill on a DIB section (the copies in and out included), the
// classic scanline fill and the naive pixel-stack fill of BaselineFills.h, memcpy and memset of
// the picture's bytes, and cv::floodFill when built with OpenCV; and tracking-mode fills through
// a mask and through a pattern. Every baseline's result is checked against the engine's. Then, on
// the shapes drawn with gradients and noise, tolerance fills (4- and 8-connected) against a
// boundary fill that paints the same pixels and against cv::floodFill with a fixed range, whose
// painted set must be the engine's. Prints Markdown tables of ratios, the scaling of solid and
// tracking-mode fills, and their peak memory.
//
// Usage: brimlo-bench [--quick] [--memory] [--tolerance] [--scaling] [--shapes NAME,...]
#include "bench/BaselineFills.h"
#include "bench/BenchPictures.h"
#include "bench/CacheFlush.h"
#include "bench/ColumnWalk.h"
#include "bench/MedianTimer.h"
#include "bench/OpenCvBaseline.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/GlobalBlock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A second object holding a copy of the whole block.
std::unique_ptr<CDibData> CloneDib(const CDibData& dib)
{
    const SIZE_T nBytes = GlobalSize(dib.m_hDib);
    CGlobalBlock block = CGlobalBlock::AllocCopy(nBytes, dib.m_pInfoHeader, nBytes);
    if (!block)
        return nullptr;
    auto copy = std::make_unique<CDibData>();
    if (!copy->Attach(block.Get()))
        return nullptr;
    block.Release();
    return copy;
}

// Calls f with a CPixelRows of the depth.
template <class F>
long long WithRows(CDibData& dib, F f)
{
    const int w = dib.m_pInfoHeader->biWidth;
    const int h = std::abs(dib.m_pInfoHeader->biHeight);
    BYTE* const* rows = dib.m_ppRows.get();
    switch (dib.m_wBitCount) {
    case 1: {
        CPixelRows<1> px(rows, w, h);
        return f(px);
    }
    case 4: {
        CPixelRows<4> px(rows, w, h);
        return f(px);
    }
    case 8: {
        CPixelRows<8> px(rows, w, h);
        return f(px);
    }
    case 16: {
        CPixelRows<16> px(rows, w, h);
        return f(px);
    }
    case 24: {
        CPixelRows<24> px(rows, w, h);
        return f(px);
    }
    default: {
        CPixelRows<32> px(rows, w, h);
        return f(px);
    }
    }
}

// A FillAllocator from the C heap that keeps the bytes it has out now and at most.
struct CMeteredHeap {
    std::size_t nLive = 0;
    std::size_t nPeak = 0;

    FillAllocator Allocator()
    {
        return {[](void* pContext, std::size_t nBytes) -> void* {
                    auto* pHeap = static_cast<CMeteredHeap*>(pContext);
                    auto* pBlock = static_cast<std::size_t*>(std::calloc(1, nBytes + 16));
                    if (pBlock == nullptr)
                        return nullptr;
                    *pBlock = nBytes;
                    pHeap->nLive += nBytes;
                    pHeap->nPeak = std::max(pHeap->nPeak, pHeap->nLive);
                    return reinterpret_cast<BYTE*>(pBlock) + 16;
                },
                [](void* pContext, void* p) {
                    if (p == nullptr)
                        return;
                    auto* pBlock = reinterpret_cast<std::size_t*>(static_cast<BYTE*>(p) - 16);
                    static_cast<CMeteredHeap*>(pContext)->nLive -= *pBlock;
                    std::free(pBlock);
                },
                this};
    }
};

struct Row {
    std::string shape;
    int nSize = 0;
    WORD wBits = 0;
    long long nFilled = 0;
    double dEngine = 0, dWhole = 0, dMemcpy = 0, dMemset = 0, dSpan = 0, dNaive = 0;
    double dOpenCv = -1, dMask = -1, dPattern = -1; // -1: not measured
};

// A tolerance fill: its rule, the pixels it painted, and the times of the engine, of a boundary
// fill of the same pixels and of OpenCV.
struct ToleranceRow {
    std::string shape;
    int nSize = 0;
    WORD wBits = 0;
    int nTolerance = 0;
    int nConnectivity = 4;
    long long nFilled = 0;
    double dTolerance = 0, dBoundary = 0, dOpenCv = -1; // -1: not measured
};

class CBench {
public:
    explicit CBench(bool bQuick) : m_bQuick(bQuick) {}

    // Measures one shape at one size and depth; false when a baseline disagrees with the engine.
    // Every fill is run and checked once, then all are timed in turns from cold caches.
    bool Measure(BenchShape shape, const ShapeGrid& grid, WORD wBits, bool bTracking, Row& row)
    {
        const Policy policy = m_bQuick ? Policy{1, 5, 0.02} : Policy{3, 15, 0.25};
        std::unique_ptr<CDibData> original = RenderPicture(grid, wBits);
        std::unique_ptr<CDibData> work = original ? CloneDib(*original) : nullptr;
        if (!work) {
            std::fprintf(stderr, "brimlo-bench: out of memory\n");
            return false;
        }
        const std::size_t nBytes = ImageBytes(*original);
        const auto restore = [&] { std::memcpy(work->m_pBits, original->m_pBits, nBytes); };
        const int sx = grid.nSeedX, sy = grid.nSeedY;
        const DWORD dwFill = work->ColorToValue(kBenchFillColor);
        row.shape = ShapeName(shape);
        row.nSize = grid.nSize;
        row.wBits = wBits;

        CBrimlo engine;
        int nResult = CBrimlo::Filled;
        const auto runEngine = [&] {
            nResult = engine.FillDib(*work, nullptr, sx, sy, kBenchFillColor, 0xFFFFFFFF);
        };
        restore();
        runEngine();
        if (nResult != CBrimlo::Filled) {
            std::fprintf(stderr, "brimlo-bench: the engine returned %d on %s\n", nResult,
                         Describe(row).c_str());
            return false;
        }
        const std::vector<BYTE> expected(work->m_pBits, work->m_pBits + nBytes);
        const auto matches = [&](const BYTE* p, const char* what) {
            if (std::memcmp(p, expected.data(), nBytes) == 0)
                return true;
            std::fprintf(stderr, "brimlo-bench: %s differs from the engine on %s\n", what,
                         Describe(row).c_str());
            return false;
        };

        std::vector<TimedWork> works = {{restore, runEngine, &row.dEngine}};
        // A baseline is run once and compared with the engine's picture before it is timed.
        const auto checked = [&](const std::function<void()>& run, const char* what,
                                 double& dSeconds) {
            restore();
            run();
            if (!matches(work->m_pBits, what))
                return false;
            works.push_back({restore, run, &dSeconds});
            return true;
        };
        if (!checked(
                [&] {
                    row.nFilled = WithRows(
                        *work, [&](auto& px) { return SpanStackFill(px, sx, sy, dwFill); });
                },
                "the scanline fill", row.dSpan) ||
            !checked(
                [&] {
                    WithRows(*work, [&](auto& px) { return PixelStackFill(px, sx, sy, dwFill); });
                },
                "the pixel-stack fill", row.dNaive))
            return false;
        works.push_back(
            {[] {}, [&] { std::memcpy(work->m_pBits, original->m_pBits, nBytes); }, &row.dMemcpy});
        works.push_back({[] {}, [&] { std::memset(work->m_pBits, 0x5A, nBytes); }, &row.dMemset});

        // The whole Fill on a DIB section of the picture.
        CBitmap section;
        section.Attach(original->CreateSectionBitmap());
        DIBSECTION ds{};
        if (section.GetObject(sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) ||
            ds.dsBm.bmBits == nullptr) {
            std::fprintf(stderr, "brimlo-bench: cannot make a DIB section of %s\n",
                         Describe(row).c_str());
            return false;
        }
        auto* pSectionBits = static_cast<BYTE*>(ds.dsBm.bmBits);
        int nWholeResult = CBrimlo::Filled;
        const auto restoreSection = [&] { std::memcpy(pSectionBits, original->m_pBits, nBytes); };
        const auto runWhole = [&] {
            nWholeResult = engine.Fill(&section, nullptr, sx, sy, kBenchFillColor, 0xFFFFFFFF);
        };
        restoreSection();
        runWhole();
        if (nWholeResult != CBrimlo::Filled || !matches(pSectionBits, "the whole Fill"))
            return false;
        works.push_back({restoreSection, runWhole, &row.dWhole});

        std::unique_ptr<COpenCvFill> cv = MakeOpenCvFill(*original, sx, sy, dwFill);
        if (cv) {
            cv->Restore();
            const long long nPainted = cv->Fill();
            if (nPainted != row.nFilled) {
                std::fprintf(stderr,
                             "brimlo-bench: OpenCV painted %lld pixels, the engine %lld, on %s\n",
                             nPainted, row.nFilled, Describe(row).c_str());
                return false;
            }
            works.push_back({[&] { cv->Restore(); }, [&] { cv->Fill(); }, &row.dOpenCv});
        }

        CBrimlo tracked[2];
        CBitmap tileBitmaps[2];
        int trackedResults[2] = {CBrimlo::Filled, CBrimlo::Filled};
        for (int nMode = 1; bTracking && nMode <= 2; ++nMode) {
            CBrimlo& fill = tracked[nMode - 1];
            int& nTrackedResult = trackedResults[nMode - 1];
            if (!SetTrackingMode(fill, nMode, wBits, tileBitmaps[nMode - 1]))
                return false;
            works.push_back({restore,
                             [&] {
                                 nTrackedResult = fill.FillDib(*work, nullptr, sx, sy,
                                                               kBenchFillColor, 0xFFFFFFFF);
                             },
                             nMode == 1 ? &row.dMask : &row.dPattern});
        }

        InterleavedMedians(works, policy, m_flush);
        for (int nMode = 1; bTracking && nMode <= 2; ++nMode) {
            if (trackedResults[nMode - 1] != CBrimlo::Filled) {
                std::fprintf(stderr, "brimlo-bench: the %s fill returned %d on %s\n",
                             nMode == 1 ? "masked" : "pattern", trackedResults[nMode - 1],
                             Describe(row).c_str());
                return false;
            }
        }
        return nResult == CBrimlo::Filled && nWholeResult == CBrimlo::Filled;
    }

    // A tolerance fill of the gradient picture from the seed; then the picture with every pixel
    // it did not paint made black, and a boundary fill against black of the same connectivity,
    // which paints the same pixels (checked); then cv::floodFill with the same fixed range, whose
    // painted set must be the engine's. False, said on standard error, when one differs.
    bool MeasureTolerance(const CDibData& original, int sx, int sy, ToleranceRow& row)
    {
        const Policy policy = m_bQuick ? Policy{1, 3, 0.02} : Policy{3, 5, 0.1};
        std::unique_ptr<CDibData> work = CloneDib(original);
        std::unique_ptr<CDibData> fenced = CloneDib(original);
        std::unique_ptr<CDibData> fencedWork = CloneDib(original);
        if (!work || !fenced || !fencedWork) {
            std::fprintf(stderr, "brimlo-bench: out of memory\n");
            return false;
        }
        const std::size_t nBytes = ImageBytes(original);
        const int w = original.GetWidth(), h = original.GetHeight();
        CBrimlo engine;
        engine.SetTolerance(row.nTolerance);
        engine.SetConnectivity(row.nConnectivity);
        int nResult = CBrimlo::Filled;
        row.dTolerance = MedianSeconds(
            [&] {
                std::memcpy(work->m_pBits, original.m_pBits, nBytes);
                m_flush();
            },
            [&] { nResult = engine.FillDib(*work, nullptr, sx, sy, kBenchFillColor, 0xFFFFFFFF); },
            policy);
        if (nResult != CBrimlo::Filled) {
            std::fprintf(stderr, "brimlo-bench: the tolerance fill returned %d on %s\n", nResult,
                         Describe(row).c_str());
            return false;
        }
        std::vector<bool> painted(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        row.nFilled = 0;
        const DWORD dwBorder = original.ColorToValue(0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool bPainted =
                    work->GetPixelValueUnchecked(x, y) != original.GetPixelValueUnchecked(x, y);
                painted[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                        static_cast<std::size_t>(x)] = bPainted;
                row.nFilled += bPainted;
                if (!bPainted)
                    fenced->SetPixelValueUnchecked(x, y, dwBorder);
            }
        // Checks a painted set against the engine's: pixel (x, y) painted by the other fill.
        const auto samePainted = [&](const std::function<bool(int, int)>& isPainted,
                                     const char* what) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (isPainted(x, y) !=
                        painted[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(x)]) {
                        std::fprintf(stderr,
                                     "brimlo-bench: MISMATCH: %s and the tolerance fill differ "
                                     "at (%d, %d) on %s\n",
                                     what, x, y, Describe(row).c_str());
                        return false;
                    }
            return true;
        };

        CBrimlo boundary;
        boundary.SetConnectivity(row.nConnectivity);
        row.dBoundary = MedianSeconds(
            [&] {
                std::memcpy(fencedWork->m_pBits, fenced->m_pBits, nBytes);
                m_flush();
            },
            [&] { nResult = boundary.FillDib(*fencedWork, nullptr, sx, sy, kBenchFillColor, 0); },
            policy);
        if (nResult != CBrimlo::Filled || !samePainted(
                                              [&](int x, int y) {
                                                  return fencedWork->GetPixelValueUnchecked(x, y) !=
                                                         fenced->GetPixelValueUnchecked(x, y);
                                              },
                                              "the boundary fill"))
            return false;

        if (auto cv = MakeOpenCvRangeFill(original, sx, sy, row.nTolerance, row.nConnectivity)) {
            cv->Restore();
            const long long nPainted = cv->Fill();
            if (nPainted != row.nFilled ||
                !samePainted([&](int x, int y) { return cv->IsPainted(x, y); }, "OpenCV")) {
                std::fprintf(stderr,
                             "brimlo-bench: MISMATCH: OpenCV painted %lld pixels, the engine "
                             "%lld, on %s\n",
                             nPainted, row.nFilled, Describe(row).c_str());
                return false;
            }
            row.dOpenCv = MedianSeconds(
                [&] {
                    cv->Restore();
                    m_flush();
                },
                [&] { cv->Fill(); }, policy);
        }
        return true;
    }

    // The engine's times on the shape at 8 bits at each of the sizes, solid (nMode 0), through
    // the checker mask (1) or with the pattern tile (2), and the pixels of each region. The sizes
    // are timed in turns, one fill of each a round, every fill on a fresh copy of its picture and
    // from cold caches, so that what the machine does meanwhile falls on all sizes alike.
    bool MeasureScaling(BenchShape shape, int nMode, const std::vector<int>& sizes,
                        std::vector<double>& seconds, std::vector<long long>& filled)
    {
        // One size: its picture, a copy to fill, and an engine of its own, as a fill at that
        // size alone would have.
        struct SizeCase {
            int nSize = 0;
            int nSeedX = 0, nSeedY = 0;
            std::unique_ptr<CDibData> original, work;
            CBrimlo engine;
            CBitmap tileBitmap;
            int nResult = CBrimlo::Filled;
        };
        std::vector<std::unique_ptr<SizeCase>> cases;
        for (int nSize : sizes) {
            auto c = std::make_unique<SizeCase>();
            const ShapeGrid grid = MakeShape(shape, nSize);
            c->nSize = nSize;
            c->nSeedX = grid.nSeedX;
            c->nSeedY = grid.nSeedY;
            c->original = RenderPicture(grid, 8);
            c->work = c->original ? CloneDib(*c->original) : nullptr;
            if (!c->work) {
                std::fprintf(stderr, "brimlo-bench: out of memory\n");
                return false;
            }
            if (!SetTrackingMode(c->engine, nMode, 8, c->tileBitmap))
                return false;
            cases.push_back(std::move(c));
        }

        seconds.assign(sizes.size(), 0.0);
        std::vector<TimedWork> works;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SizeCase& c = *cases[i];
            works.push_back({[&c] {
                                 std::memcpy(c.work->m_pBits, c.original->m_pBits,
                                             ImageBytes(*c.original));
                             },
                             [&c] {
                                 c.nResult = c.engine.FillDib(*c.work, nullptr, c.nSeedX, c.nSeedY,
                                                              kBenchFillColor, 0xFFFFFFFF);
                             },
                             &seconds[i]});
        }
        InterleavedMedians(works, m_bQuick ? Policy{1, 5, 0.02} : Policy{3, 15, 0.2}, m_flush);

        filled.assign(sizes.size(), 0);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SizeCase& c = *cases[i];
            if (c.nResult != CBrimlo::Filled) {
                std::fprintf(stderr, "brimlo-bench: the engine returned %d on %s %d at 8 bits\n",
                             c.nResult, ShapeName(shape), c.nSize);
                return false;
            }
            const DWORD dwFill = c.work->ColorToValue(kBenchFillColor);
            std::memcpy(c.work->m_pBits, c.original->m_pBits, ImageBytes(*c.original));
            filled[i] = WithRows(
                *c.work, [&](auto& px) { return SpanStackFill(px, c.nSeedX, c.nSeedY, dwFill); });
        }
        return true;
    }

    // The time of the column walk of an 8-bit picture of each size, its rows as the picture's
    // lie (each size's own bytes apart) and, padded, 64 bytes further apart, and the bytes each
    // walk reads; timed in turns as the scaling of the fills is.
    void MeasureColumnWalks(const std::vector<int>& sizes, std::vector<double>& natural,
                            std::vector<double>& padded, std::vector<long long>& steps)
    {
        std::vector<CColumnWalk> walks;
        for (int nSize : sizes)
            walks.emplace_back(nSize, static_cast<std::size_t>(nSize));
        for (int nSize : sizes)
            walks.emplace_back(nSize, static_cast<std::size_t>(nSize) + 64);
        std::vector<double> seconds(walks.size(), 0.0);
        std::vector<TimedWork> works;
        for (std::size_t i = 0; i < walks.size(); ++i)
            works.push_back(
                {[] {}, [this, &walk = walks[i]] { m_nWalkSum += walk(); }, &seconds[i]});
        InterleavedMedians(works, m_bQuick ? Policy{1, 5, 0.02} : Policy{3, 15, 0.2}, m_flush);
        natural.assign(seconds.begin(),
                       seconds.begin() + static_cast<std::ptrdiff_t>(sizes.size()));
        padded.assign(seconds.begin() + static_cast<std::ptrdiff_t>(sizes.size()), seconds.end());
        steps.clear();
        for (std::size_t i = 0; i < sizes.size(); ++i)
            steps.push_back(walks[i].Steps());
    }

    // The most memory one FillDib of the shape at 8 bits takes from the engine's allocator
    // (solid, mask or pattern as above), and what the memory goal allows it: one bit per pixel,
    // 24 bytes per visit or revisit record and 64 per pending record at the busiest moment.
    bool MeasureMemory(BenchShape shape, int nSize, int nMode, std::size_t& nPeak,
                       std::size_t& nAllowed)
    {
        const ShapeGrid grid = MakeShape(shape, nSize);
        std::unique_ptr<CDibData> work = RenderPicture(grid, 8);
        if (!work)
            return false;
        CBrimlo engine;
        CBitmap tileBitmap;
        if (!SetTrackingMode(engine, nMode, 8, tileBitmap))
            return false;
        CMeteredHeap heap;
        engine.SetAllocator(heap.Allocator());
        const int nResult =
            engine.FillDib(*work, nullptr, grid.nSeedX, grid.nSeedY, kBenchFillColor, 0xFFFFFFFF);
        if (nResult != CBrimlo::Filled || heap.nLive != 0) {
            std::fprintf(stderr, "brimlo-bench: the metered fill returned %d, %zu bytes left\n",
                         nResult, heap.nLive);
            return false;
        }
        nPeak = heap.nPeak;
        const std::size_t nPixels =
            static_cast<std::size_t>(nSize) * static_cast<std::size_t>(nSize);
        nAllowed = nPixels / 8 + 24 * (std::size_t{engine.m_nVisitListSize} + engine.m_nRevisits) +
                   64 * std::size_t{engine.m_nMaxStackSize};
        return true;
    }

    // Puts the engine in tracking mode through the checker mask (nMode 1) or the pattern tile of
    // the depth (2, held by tileBitmap); nMode 0 leaves it as it is.
    static bool SetTrackingMode(CBrimlo& engine, int nMode, WORD wBits, CBitmap& tileBitmap)
    {
        if (nMode == 1) {
            const BYTE checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
            engine.SetMask(checker);
        } else if (nMode == 2) {
            std::unique_ptr<CDibData> tile = RenderPatternTile(wBits);
            if (!tile || !tileBitmap.Attach(tile->CreateSectionBitmap()) ||
                !engine.SetPattern(&tileBitmap, 0xFFFFFFFF)) {
                std::fprintf(stderr, "brimlo-bench: cannot set the pattern at %d bits\n", wBits);
                return false;
            }
        }
        return true;
    }

    static std::string Describe(const Row& row)
    {
        return row.shape + " " + std::to_string(row.nSize) + " at " + std::to_string(row.wBits) +
               " bits";
    }
    static std::string Describe(const ToleranceRow& row)
    {
        return row.shape + " " + std::to_string(row.nSize) + " at " + std::to_string(row.wBits) +
               " bits, tolerance " + std::to_string(row.nTolerance) + ", " +
               std::to_string(row.nConnectivity) + "-connected";
    }

private:
    bool m_bQuick;
    CCacheFlush m_flush;
    volatile std::uint64_t m_nWalkSum = 0; // what the column walks read, so that they are done
};

std::string Format(const char* pszFormat, double d)
{
    char text[32];
    std::snprintf(text, sizeof(text), pszFormat, d);
    return text;
}

std::string Ratio(double a, double b)
{
    if (a < 0 || b <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", a / b);
    return text;
}

// Geometric mean of a / b over the rows where both were measured, noise left out: its region
// is a pixel or a few, so its ratios measure a fill's fixed cost, not its speed.
template <class R>
std::string MeanRatio(const std::vector<R>& rows, double R::*a, double R::*b)
{
    double dLogSum = 0;
    int n = 0;
    for (const R& r : rows) {
        if (r.shape != ShapeName(BenchShape::Noise) && r.*a > 0 && r.*b > 0) {
            dLogSum += std::log((r.*a) / (r.*b));
            ++n;
        }
    }
    if (n == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "**%.2f**", std::exp(dLogSum / n));
    return text;
}

// The peak memory table at nSize; false when a fill could not be measured.
bool PrintMemoryTable(CBench& bench, const std::vector<BenchShape>& shapes, int nSize)
{
    const char* const modeNames[] = {"solid", "mask", "pattern"};
    std::printf("\n## Peak memory of one fill, %d x %d at 8 bits\n\n"
                "The most the engine holds from its allocator at once during FillDib (the picture\n"
                "is filled in place), against the goal: one bit per pixel, 24 bytes per visit or\n"
                "revisit record and 64 bytes per pending record at the busiest moment.\n\n"
                "| shape | fill | peak MB | allowed MB | peak / allowed |\n|---|---|---|---|---|\n",
                nSize, nSize);
    for (BenchShape shape : shapes) {
        for (int nMode = 0; nMode < 3; ++nMode) {
            std::size_t nPeak = 0, nAllowed = 0;
            if (!bench.MeasureMemory(shape, nSize, nMode, nPeak, nAllowed))
                return false;
            char ratio[32];
            std::snprintf(ratio, sizeof(ratio), "%.4f",
                          static_cast<double>(nPeak) / static_cast<double>(nAllowed));
            std::printf("| %s | %s | %.3f | %.3f | %s |\n", ShapeName(shape), modeNames[nMode],
                        static_cast<double>(nPeak) / 1e6, static_cast<double>(nAllowed) / 1e6,
                        ratio);
        }
    }
    return true;
}

// The sizes of the scaling table, smallest first.
std::vector<int> ScalingSizes(bool bQuick)
{
    return bQuick ? std::vector<int>{256, 512, 1024} : std::vector<int>{512, 1024, 2048, 4096};
}

// The scaling table of the shapes at the sizes (smallest first; the largest is compared with
// the size a quarter of it, which must be among them); false when a fill could not be measured.
bool PrintScalingTable(CBench& bench, const std::vector<BenchShape>& shapes,
                       const std::vector<int>& scales)
{
    const int nLargest = scales.back();
    std::printf("\n## Scaling: engine time per filled pixel, 8 bits, ns\n\n"
                "solid, and tracking mode through the checker mask and the pattern tile; the last\n"
                "column is the time at %d against the time at %d (16 times the pixels). Noise\n"
                "fills a region of one to a hundred pixels: its figure is a fill's fixed cost.\n"
                "The sizes of a row are timed in turns, one fill of each a round, every fill\n"
                "from caches that hold none of its picture. The column walk reads down every\n"
                "other column of an 8-bit picture of the size, one down and the next up, as a\n"
                "fill walks a winding one-pixel corridor (ns a byte read): with the rows as the\n"
                "picture's and, for comparison, 64 bytes further apart.\n\n"
                "| shape | fill |",
                nLargest, nLargest / 4);
    for (int n : scales)
        std::printf(" %d |", n);
    std::printf(" time %d / %d |\n|---|---|", nLargest, nLargest / 4);
    for (std::size_t i = 0; i <= scales.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    // A row: the time per unit (filled pixel or byte read) at each size, in ns, and the time at
    // the largest size against the time at a quarter of it.
    const auto printRow = [&](const char* pszWhat, const char* pszHow,
                              const std::vector<double>& seconds,
                              const std::vector<long long>& units) {
        std::printf("| %s | %s |", pszWhat, pszHow);
        double dQuarter = 0, dLargest = 0;
        for (std::size_t i = 0; i < scales.size(); ++i) {
            std::printf(" %.2f |",
                        units[i] > 0 ? seconds[i] * 1e9 / static_cast<double>(units[i]) : 0);
            if (scales[i] == nLargest / 4)
                dQuarter = seconds[i];
            if (scales[i] == nLargest)
                dLargest = seconds[i];
        }
        std::printf(" %s |\n", Ratio(dLargest, dQuarter).c_str());
    };
    const char* const modeNames[] = {"solid", "mask", "pattern"};
    for (BenchShape shape : shapes) {
        for (int nMode = 0; nMode < 3; ++nMode) {
            std::vector<double> seconds;
            std::vector<long long> filled;
            if (!bench.MeasureScaling(shape, nMode, scales, seconds, filled))
                return false;
            printRow(ShapeName(shape), modeNames[nMode], seconds, filled);
        }
    }

    // The floor under the corridors' fills at each size: the column walk, per byte read.
    std::vector<double> natural, padded;
    std::vector<long long> steps;
    bench.MeasureColumnWalks(scales, natural, padded, steps);
    printRow("column walk", "read, rows as the picture's", natural, steps);
    printRow("column walk", "read, rows 64 bytes longer", padded, steps);
    return true;
}

// Measures the tolerance fills on the shapes among shapes that have corridors or open space
// (not the holes and the noise), drawn with a gradient and noise, and prints their table; false
// when a fill fails or a painted set differs.
bool PrintToleranceTable(CBench& bench, const std::vector<BenchShape>& shapes, bool bQuick)
{
    const WORD depths[] = {1, 4, 8, 16, 24, 32};
    std::vector<BenchShape> toleranceShapes;
    for (BenchShape shape : shapes) {
        if (shape != BenchShape::Holes && shape != BenchShape::Noise)
            toleranceShapes.push_back(shape);
    }
    const int nToleranceSize = bQuick ? 256 : 2048;
    std::vector<ToleranceRow> toleranceRows;
    for (BenchShape shape : toleranceShapes) {
        const ShapeGrid grid = MakeShape(shape, nToleranceSize);
        for (WORD wBits : depths) {
            std::unique_ptr<CDibData> original = RenderGradientPicture(grid, wBits);
            if (!original) {
                std::fprintf(stderr, "brimlo-bench: out of memory\n");
                return false;
            }
            for (int nTolerance : {8, 32}) {
                for (int nConnectivity : {4, 8}) {
                    ToleranceRow row;
                    row.shape = ShapeName(shape);
                    row.nSize = nToleranceSize;
                    row.wBits = wBits;
                    row.nTolerance = nTolerance;
                    row.nConnectivity = nConnectivity;
                    if (!bench.MeasureTolerance(*original, grid.nSeedX, grid.nSeedY, row))
                        return false;
                    toleranceRows.push_back(row);
                    std::fprintf(stderr, "%-48s tolerance %.2f ms, boundary %.2f, OpenCV %.2f\n",
                                 CBench::Describe(row).c_str(), row.dTolerance * 1e3,
                                 row.dBoundary * 1e3, row.dOpenCv * 1e3);
                }
            }
        }
    }

    std::printf(
        "\n## Tolerance and 8-connected fills, %d x %d\n\n"
        "The shapes drawn with a diagonal gradient and noise (walls black). tolerance = "
        "CBrimlo::FillDib\n"
        "with the tolerance T and the connectivity; boundary = a boundary fill of the same\n"
        "connectivity that paints the same pixels (the picture with every other pixel made the\n"
        "border colour); OpenCV = cv::floodFill with FLOODFILL_FIXED_RANGE, loDiff = upDiff = T,\n"
        "on the picture as 8-bit BGR, whose painted set is checked to be the engine's. Goals:\n"
        "tolerance/boundary at most 1.5, tolerance/OpenCV at most 0.6.\n\n"
        "| shape | bpp | T | connectivity | filled px | tolerance ms | boundary ms | "
        "tolerance/boundary | OpenCV ms | tolerance/OpenCV |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n",
        nToleranceSize, nToleranceSize);
    double dWorstBoundary = 0, dWorstOpenCv = 0;
    for (const ToleranceRow& r : toleranceRows) {
        std::printf("| %s | %d | %d | %d | %lld | %.3f | %.3f | %s | %s | %s |\n", r.shape.c_str(),
                    r.wBits, r.nTolerance, r.nConnectivity, r.nFilled, r.dTolerance * 1e3,
                    r.dBoundary * 1e3, Ratio(r.dTolerance, r.dBoundary).c_str(),
                    r.dOpenCv > 0 ? Format("%.3f", r.dOpenCv * 1e3).c_str() : "-",
                    Ratio(r.dTolerance, r.dOpenCv).c_str());
        dWorstBoundary = std::max(dWorstBoundary, r.dTolerance / r.dBoundary);
        if (r.dOpenCv > 0)
            dWorstOpenCv = std::max(dWorstOpenCv, r.dTolerance / r.dOpenCv);
    }
    std::printf(
        "| **geometric mean** | | | | | | | %s | | %s |\n",
        MeanRatio(toleranceRows, &ToleranceRow::dTolerance, &ToleranceRow::dBoundary).c_str(),
        MeanRatio(toleranceRows, &ToleranceRow::dTolerance, &ToleranceRow::dOpenCv).c_str());
    std::printf("| **largest** | | | | | | | %.2f | | %s |\n", dWorstBoundary,
                dWorstOpenCv > 0 ? Format("%.2f", dWorstOpenCv).c_str() : "-");

    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool bQuick = false;
    bool bMemoryOnly = false;
    bool bToleranceOnly = false;
    bool bScalingOnly = false;
    const char* pszShapes = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            bQuick = true;
        } else if (arg == "--memory") {
            bMemoryOnly = true;
        } else if (arg == "--tolerance") {
            bToleranceOnly = true;
        } else if (arg == "--scaling") {
            bScalingOnly = true;
        } else if (arg == "--shapes" && i + 1 < argc) {
            pszShapes = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: brimlo-bench [--quick] [--memory] [--tolerance] [--scaling]\n"
                "                    [--shapes NAME,...]\n"
                "Times the fill engine against baselines on generated pictures and prints\n"
                "Markdown tables of ratios (below 1: the engine is faster), the scaling of\n"
                "solid and tracking-mode fills and their peak memory, and tolerance fills\n"
                "against boundary fills and OpenCV's fixed-range fill. Sizes 1024 and 4096,\n"
                "512 to 4096 for scaling, 2048 for tolerance fills; --quick measures 256 and\n"
                "1024, 256 to 1024 for scaling and 256 for tolerance fills, with fewer\n"
                "repetitions. --memory prints only the peak memory table, --tolerance only\n"
                "the tolerance table, --scaling only the scaling table.\n"
                "--shapes measures only the shapes named (open, maze, spiral, comb, holes,\n"
                "noise), for example --shapes open,maze; tolerance fills are measured on the\n"
                "first four.\n");
            return 0;
        } else {
            std::fprintf(stderr, "brimlo-bench: unknown argument %s (see --help)\n", arg.c_str());
            return 2;
        }
    }
    std::vector<BenchShape> shapes;
    for (BenchShape shape : {BenchShape::Open, BenchShape::Maze, BenchShape::Spiral,
                             BenchShape::Comb, BenchShape::Holes, BenchShape::Noise}) {
        // The first word of the name ("holes 3%": holes), as a whole item of the list.
        const std::string name = ShapeName(shape);
        const std::string word = name.substr(0, name.find(' '));
        if (pszShapes == nullptr ||
            ("," + std::string(pszShapes) + ",").find("," + word + ",") != std::string::npos)
            shapes.push_back(shape);
    }
    if (shapes.empty()) {
        std::fprintf(stderr, "brimlo-bench: no shape named in %s (see --help)\n", pszShapes);
        return 2;
    }
    const WORD depths[] = {1, 4, 8, 16, 24, 32};
    const std::vector<int> sizes =
        bQuick ? std::vector<int>{256, 1024} : std::vector<int>{1024, 4096};
    const auto start = std::chrono::steady_clock::now();

    CBench bench(bQuick);
    if (bMemoryOnly)
        return PrintMemoryTable(bench, shapes, bQuick ? 1024 : 4096) ? 0 : 1;
    if (bToleranceOnly)
        return PrintToleranceTable(bench, shapes, bQuick) ? 0 : 1;
    if (bScalingOnly)
        return PrintScalingTable(bench, shapes, ScalingSizes(bQuick)) ? 0 : 1;
    std::vector<Row> rows;
    for (int nSize : sizes) {
        for (BenchShape shape : shapes) {
            const ShapeGrid grid = MakeShape(shape, nSize);
            for (WORD wBits : depths) {
                Row row;
                if (!bench.Measure(shape, grid, wBits, true, row))
                    return 1;
                rows.push_back(row);
                std::fprintf(stderr,
                             "%-24s engine %.2f ms, Fill %.2f, span %.2f, naive %.2f, OpenCV %.2f, "
                             "mask %.2f, pattern %.2f\n",
                             CBench::Describe(row).c_str(), row.dEngine * 1e3, row.dWhole * 1e3,
                             row.dSpan * 1e3, row.dNaive * 1e3, row.dOpenCv * 1e3, row.dMask * 1e3,
                             row.dPattern * 1e3);
            }
        }
    }

    const char* pszOpenCv = OpenCvVersion();
    std::printf("## Fill engine against baselines%s\n\n", bQuick ? " (quick run)" : "");
    std::printf(
        "Median times; ratios below 1 mean the engine is faster. engine = CBrimlo::FillDib on an\n"
        "attached DIB (the fill alone); Fill = CBrimlo::Fill on a DIB section (copies in and out\n"
        "included); span = classic scanline fill with a segment stack; naive = pixel-stack fill;\n"
        "OpenCV = cv::floodFill, 4-connected, exact value (%s); mask and pattern = tracking-mode\n"
        "fills through an 8x8 checker mask and an 8x8 pattern tile, against the solid fill;\n"
        "(Fill-engine)/memcpy = what the whole Fill adds to the fill, in memcpys of the picture.\n"
        "Every timed run starts from caches that hold none of the picture (a 64 MB sweep), and\n"
        "the pieces of a row are timed in turns.\n\n",
        pszOpenCv != nullptr ? (std::string("OpenCV ") + pszOpenCv).c_str() : "not built in");
    std::printf("| shape | size | bpp | filled px | engine ms | Fill ms | engine/memcpy | "
                "engine/memset | engine/span | engine/naive | engine/OpenCV | Fill/engine | "
                "(Fill-engine)/memcpy | mask/solid | pattern/solid |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        // What the whole Fill adds; below zero when the two times lie within their noise.
        char added[32];
        std::snprintf(added, sizeof(added), "%.2f", (r.dWhole - r.dEngine) / r.dMemcpy);
        std::printf(
            "| %s | %d | %d | %lld | %.3f | %.3f | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
            r.shape.c_str(), r.nSize, r.wBits, r.nFilled, r.dEngine * 1e3, r.dWhole * 1e3,
            Ratio(r.dEngine, r.dMemcpy).c_str(), Ratio(r.dEngine, r.dMemset).c_str(),
            Ratio(r.dEngine, r.dSpan).c_str(), Ratio(r.dEngine, r.dNaive).c_str(),
            Ratio(r.dEngine, r.dOpenCv).c_str(), Ratio(r.dWhole, r.dEngine).c_str(), added,
            Ratio(r.dMask, r.dEngine).c_str(), Ratio(r.dPattern, r.dEngine).c_str());
    }
    std::printf(
        "| **geometric mean, noise left out** | | | | | | %s | %s | %s | %s | %s | %s | | %s "
        "| %s |\n",
        MeanRatio(rows, &Row::dEngine, &Row::dMemcpy).c_str(),
        MeanRatio(rows, &Row::dEngine, &Row::dMemset).c_str(),
        MeanRatio(rows, &Row::dEngine, &Row::dSpan).c_str(),
        MeanRatio(rows, &Row::dEngine, &Row::dNaive).c_str(),
        MeanRatio(rows, &Row::dEngine, &Row::dOpenCv).c_str(),
        MeanRatio(rows, &Row::dWhole, &Row::dEngine).c_str(),
        MeanRatio(rows, &Row::dMask, &Row::dEngine).c_str(),
        MeanRatio(rows, &Row::dPattern, &Row::dEngine).c_str());

    if (!PrintToleranceTable(bench, shapes, bQuick))
        return 1;

    const std::vector<int> scales = ScalingSizes(bQuick);
    if (!PrintScalingTable(bench, shapes, scales))
        return 1;
    const int nLargest = scales.back();
    if (!PrintMemoryTable(bench, shapes, nLargest))
        return 1;
    std::printf("\nTotal run: %.0f s.\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
