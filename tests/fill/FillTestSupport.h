// Pictures for the fill engine's tests: in-memory DIBs at every depth, pictures written as rows of
// characters, random and structured pictures, a breadth-first-search model of the region, and a
// picture comparison that names the first differing pixel. Nothing here uses the engine.
#pragma once

#include "dib/BlankDib.h"
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fillcheck {

constexpr DWORD kAllOnes = 0xFFFFFFFF;
constexpr COLORREF kNone = 0xFFFFFFFF;
constexpr WORD kDepths[] = {1, 2, 4, 8, 16, 24, 32};

// A picture as plain pixel values, row 0 at the top.
struct SGrid {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<DWORD> values;

    SGrid() = default;
    SGrid(int w, int h, DWORD dwFill = 0)
        : nWidth(w), nHeight(h), values(std::size_t(w) * std::size_t(h), dwFill)
    {}
    DWORD& At(int x, int y)
    {
        return values[std::size_t(y) * std::size_t(nWidth) + std::size_t(x)];
    }
    DWORD At(int x, int y) const
    {
        return values[std::size_t(y) * std::size_t(nWidth) + std::size_t(x)];
    }
};

// Colour-table entry i of the test pictures: distinct for every i below 256.
constexpr COLORREF TableColor(unsigned i)
{
    return RGB(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i ^ 0x5A));
}

// The largest pixel value plus one at a depth (0: all 32 bits).
inline std::uint64_t ValueRange(WORD wBits)
{
    return wBits == 16 ? 0x8000 : std::uint64_t{1} << wBits; // 16 bits: the 5-5-5 layout
}

// An attached DIB of the given depth and size, zero pixels; at 8 bits or less its colour table
// holds TableColor(i). pMasks: BI_BITFIELDS with these masks (16 and 32 bits).
inline void MakeDib(CDibData& dib, WORD wBits, int nWidth, int nHeight, bool bTopDown = false,
                    const DWORD* pMasks = nullptr)
{
    std::vector<RGBQUAD> table;
    for (unsigned i = 0; wBits <= 8 && i < (1u << wBits); ++i) {
        const COLORREF cr = TableColor(i);
        table.push_back(RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 0});
    }
    CGlobalBlock block =
        CreateBlankDib(BlankDibHeader(nWidth, nHeight, wBits, bTopDown, pMasks != nullptr),
                       table.data(), UINT(table.size()), pMasks);
    ASSERT_TRUE(block);
    ASSERT_TRUE(dib.Attach(block.Get()));
    block.Release();
}

inline void Store(CDibData& dib, const SGrid& grid)
{
    for (int y = 0; y < grid.nHeight; ++y)
        for (int x = 0; x < grid.nWidth; ++x)
            ASSERT_TRUE(dib.SetPixelValue(x, y, grid.At(x, y))) << x << "," << y;
}

inline SGrid Read(const CDibData& dib)
{
    const int h = dib.m_pInfoHeader->biHeight < 0 ? -dib.m_pInfoHeader->biHeight
                                                  : dib.m_pInfoHeader->biHeight;
    SGrid grid(dib.m_pInfoHeader->biWidth, h);
    for (int y = 0; y < grid.nHeight; ++y)
        for (int x = 0; x < grid.nWidth; ++x)
            grid.At(x, y) = dib.GetPixelValue(x, y);
    return grid;
}

// A DIB holding the grid.
inline void MakeDib(CDibData& dib, WORD wBits, const SGrid& grid, bool bTopDown = false,
                    const DWORD* pMasks = nullptr)
{
    MakeDib(dib, wBits, grid.nWidth, grid.nHeight, bTopDown, pMasks);
    Store(dib, grid);
}

// A picture written as rows of characters; legend maps each character to its value.
inline SGrid Picture(const std::vector<std::string>& rows, const std::function<DWORD(char)>& legend)
{
    SGrid grid(int(rows.front().size()), int(rows.size()));
    for (int y = 0; y < grid.nHeight; ++y)
        for (int x = 0; x < grid.nWidth; ++x)
            grid.At(x, y) = legend(rows[std::size_t(y)][std::size_t(x)]);
    return grid;
}

// The picture rectangle left..right, top..bottom, inclusive.
struct SBox {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline SBox Intersect(const SGrid& grid, const RECT* pLimits)
{
    SBox box{0, 0, grid.nWidth - 1, grid.nHeight - 1};
    if (pLimits != nullptr) {
        box.left = std::max<int>(box.left, pLimits->left);
        box.top = std::max<int>(box.top, pLimits->top);
        box.right = std::min<int>(box.right, pLimits->right);
        box.bottom = std::min<int>(box.bottom, pLimits->bottom);
    }
    return box;
}

// The 4-connected (or 8-connected) component of (x, y) among the pixels inside the box for which
// bInside holds; empty when the seed itself is not one of them.
inline std::vector<bool> Component(const SGrid& grid, const SBox& box, int x, int y,
                                   const std::function<bool(DWORD)>& bInside, int nConnectivity = 4)
{
    std::vector<bool> in(grid.values.size(), false);
    const auto accept = [&](int px, int py) {
        return box.Contains(px, py) &&
               !in[std::size_t(py) * std::size_t(grid.nWidth) + std::size_t(px)] &&
               bInside(grid.At(px, py));
    };
    if (!accept(x, y))
        return in;
    std::deque<std::pair<int, int>> queue{{x, y}};
    in[std::size_t(y) * std::size_t(grid.nWidth) + std::size_t(x)] = true;
    while (!queue.empty()) {
        const auto [px, py] = queue.front();
        queue.pop_front();
        const int neighbours[8][2] = {{px - 1, py},     {px + 1, py},     {px, py - 1},
                                      {px, py + 1},     {px - 1, py - 1}, {px + 1, py - 1},
                                      {px - 1, py + 1}, {px + 1, py + 1}};
        for (int k = 0; k < nConnectivity; ++k) {
            const auto& n = neighbours[k];
            if (accept(n[0], n[1])) {
                in[std::size_t(n[1]) * std::size_t(grid.nWidth) + std::size_t(n[0])] = true;
                queue.emplace_back(n[0], n[1]);
            }
        }
    }
    return in;
}

inline std::size_t Count(const std::vector<bool>& in)
{
    std::size_t n = 0;
    for (bool b : in)
        n += b;
    return n;
}

inline std::string Hex(DWORD dw)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", dw);
    return text;
}

// Equal pictures, or the first differing pixel with both values.
inline ::testing::AssertionResult SamePicture(const SGrid& expected, const SGrid& actual)
{
    if (expected.nWidth != actual.nWidth || expected.nHeight != actual.nHeight)
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < expected.nHeight; ++y)
        for (int x = 0; x < expected.nWidth; ++x)
            if (expected.At(x, y) != actual.At(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << Hex(actual.At(x, y))
                       << ", expected " << Hex(expected.At(x, y));
    return ::testing::AssertionSuccess();
}

// The picture printed as rows of hex values, for failure messages.
inline std::string Dump(const SGrid& grid)
{
    std::string text;
    for (int y = 0; y < grid.nHeight; ++y) {
        for (int x = 0; x < grid.nWidth; ++x)
            text += Hex(grid.At(x, y)) + " ";
        text += "\n";
    }
    return text;
}

// ---- Picture makers: maps of 0 (wall) and 1 (open), or random values ----

// Values drawn from nColors distinct values valid at the depth; at 32 bits one of them is the
// all-ones value when bAllOnes.
inline std::vector<DWORD> Palette(std::mt19937& rng, WORD wBits, int nColors, bool bAllOnes = false)
{
    // At 32 bits mostly values that a colour converts to (top byte 0), some with a top byte.
    const std::uint64_t nRange = wBits == 32 ? 0x1000000ull : ValueRange(wBits);
    std::vector<DWORD> colors;
    if (bAllOnes && wBits == 32)
        colors.push_back(kAllOnes);
    while (int(colors.size()) < nColors && colors.size() < nRange) {
        DWORD dw = DWORD(std::uniform_int_distribution<std::uint64_t>(0, nRange - 1)(rng));
        if (wBits == 32 && rng() % 4 == 0)
            dw |= DWORD(rng() % 255) << 24;
        if (std::find(colors.begin(), colors.end(), dw) == colors.end())
            colors.push_back(dw);
    }
    return colors;
}

inline SGrid Noise(std::mt19937& rng, int w, int h, const std::vector<DWORD>& colors)
{
    SGrid grid(w, h);
    std::uniform_int_distribution<std::size_t> pick(0, colors.size() - 1);
    for (DWORD& dw : grid.values)
        dw = colors[pick(rng)];
    return grid;
}

// A perfect maze of cells on the even coordinates, walls 0 and passages 1.
inline SGrid Maze(std::mt19937& rng, int w, int h)
{
    SGrid grid(w, h, 0);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    grid.At(0, 0) = 1;
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        std::vector<std::pair<int, int>> next;
        const int steps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        for (const auto& s : steps) {
            const int nx = cx + s[0], ny = cy + s[1];
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && grid.At(nx, ny) == 0)
                next.emplace_back(nx, ny);
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] =
            next[std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(rng)];
        grid.At((cx + nx) / 2, (cy + ny) / 2) = 1;
        grid.At(nx, ny) = 1;
        stack.emplace_back(nx, ny);
    }
    return grid;
}

// Teeth of open columns hanging from an open top row, alternately from the bottom row.
inline SGrid Comb(int w, int h)
{
    SGrid grid(w, h, 0);
    for (int x = 0; x < w; ++x)
        grid.At(x, 0) = grid.At(x, h - 1) = 1;
    for (int x = 0; x < w; x += 2)
        for (int y = 0; y < h; ++y)
            if ((x / 2) % 2 == 0 ? y < h - 2 : y > 1)
                grid.At(x, y) = 1;
    return grid;
}

// A square spiral wall of 0s on open 1s, its turns two pixels apart: the open pixels form a
// one-pixel corridor that winds to the centre.
inline SGrid Spiral(int w, int h)
{
    SGrid grid(w, h, 1);
    if (w < 3 || h < 3)
        return grid;
    const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    int x = 1, y = 1;
    grid.At(x, y) = 0;
    for (int i = 0;; ++i) {
        const int nLength = i == 0 ? w - 3 : (i % 2 == 1 ? h - 3 : w - 3) - 2 * ((i - 1) / 2);
        if (nLength <= 0)
            break;
        for (int k = 0; k < nLength; ++k) {
            x += steps[i % 4][0];
            y += steps[i % 4][1];
            grid.At(x, y) = 0;
        }
    }
    return grid;
}

// Nested U shapes open at the top: walls 0, the space between them 1.
inline SGrid Cups(int w, int h)
{
    SGrid grid(w, h, 1);
    for (int k = 1; 2 * k < w && k < h; k += 2) {
        for (int y = k; y < h - k; ++y)
            grid.At(k, y) = grid.At(w - 1 - k, y) = 0;
        for (int x = k; x <= w - 1 - k; ++x)
            grid.At(x, h - 1 - k) = 0;
    }
    return grid;
}

// The map with 0 and 1 replaced by the given values.
inline SGrid Paint(const SGrid& map, DWORD dwWall, DWORD dwOpen)
{
    SGrid grid = map;
    for (DWORD& dw : grid.values)
        dw = dw != 0 ? dwOpen : dwWall;
    return grid;
}

// ---- An allocator that fails after a number of blocks and counts what is still out ----

struct SCountingHeap {
    std::size_t nLimit = SIZE_MAX;   // blocks that may still be handed out
    std::size_t nRefused = SIZE_MAX; // the one request (counted from 0) refused, the rest had
    std::size_t nRequests = 0;
    std::size_t nAllocated = 0;
    std::size_t nLive = 0;

    FillAllocator Allocator()
    {
        return {[](void* pContext, std::size_t nBytes) -> void* {
                    auto* pHeap = static_cast<SCountingHeap*>(pContext);
                    if (pHeap->nAllocated >= pHeap->nLimit || pHeap->nRequests++ == pHeap->nRefused)
                        return nullptr;
                    void* p = std::calloc(1, nBytes);
                    if (p != nullptr) {
                        ++pHeap->nAllocated;
                        ++pHeap->nLive;
                    }
                    return p;
                },
                [](void* pContext, void* pBlock) {
                    if (pBlock == nullptr)
                        return;
                    --static_cast<SCountingHeap*>(pContext)->nLive;
                    std::free(pBlock);
                },
                this};
    }
};

// The C heap, with every block that may hold anything handed out full of set bits: a reader of
// bytes it never set sees what no zero-filled block would show.
inline FillAllocator DirtyHeapAllocator()
{
    return {[](void*, std::size_t nBytes) { return std::calloc(1, nBytes); },
            [](void*, void* pBlock) { std::free(pBlock); }, nullptr,
            [](void*, std::size_t nBytes) {
                void* p = std::malloc(nBytes);
                if (p != nullptr)
                    std::memset(p, 0xFF, nBytes);
                return p;
            }};
}

} // namespace fillcheck

namespace fillcheck {

// What a fill paints, as the model sees it.
struct SModelFill {
    DWORD dwFill = 0;            // the value painted where no pattern is set
    DWORD dwBorder = kAllOnes;   // kAllOnes: same-value fill
    const BYTE* pMask = nullptr; // null: no mask
    // With a pattern: the colour pixel (x, y) is painted with, kNone where it stays as it is.
    std::function<COLORREF(int, int)> pattern;
};

// Paints the region's pixels of after through the mask and the pattern, as a fill would.
inline void PaintRegion(const std::vector<bool>& region, const SModelFill& f,
                        const std::function<DWORD(COLORREF)>& toValue, SGrid& after)
{
    for (int py = 0; py < after.nHeight; ++py) {
        for (int px = 0; px < after.nWidth; ++px) {
            if (!region[std::size_t(py) * std::size_t(after.nWidth) + std::size_t(px)])
                continue;
            if (f.pMask != nullptr && (f.pMask[py & 7] & (0x80 >> (px & 7))) == 0)
                continue;
            const DWORD dw = f.pattern ? toValue(f.pattern(px, py)) : f.dwFill;
            if (dw != kAllOnes)
                after.At(px, py) = dw;
        }
    }
}

// The fill's result code and the picture after it: the 4-connected region of the seed inside
// the limits, painted through the mask and the pattern; nothing else changes.
// toValue converts a pattern colour to the picture's value.
inline int ModelFill(const SGrid& grid, const RECT* pLimits, int x, int y, const SModelFill& f,
                     const std::function<DWORD(COLORREF)>& toValue, SGrid& after)
{
    after = grid;
    const SBox box = Intersect(grid, pLimits);
    if (!box.Contains(x, y))
        return CBrimlo::NothingToFill;
    const DWORD dwSeed = grid.At(x, y);
    const bool bBoundary = f.dwBorder != kAllOnes;
    if (bBoundary ? dwSeed == f.dwBorder : (dwSeed == f.dwFill && !f.pattern))
        return CBrimlo::NothingToFill;
    if (f.dwFill == kAllOnes && !f.pattern)
        return CBrimlo::NothingToFill;
    const std::vector<bool> region = Component(
        grid, box, x, y, [&](DWORD dw) { return bBoundary ? dw != f.dwBorder : dw == dwSeed; });
    PaintRegion(region, f, toValue, after);
    return CBrimlo::Filled;
}

// A fill of the grid at a depth with FillDib, checked against the model: result, picture, and
// an empty stack after every fill that started.
struct SFillCase {
    WORD wBits = 8;
    bool bTopDown = false;
    const DWORD* pMasks = nullptr;
    int x = 0;
    int y = 0;
    COLORREF crFill = 0;
    COLORREF crBorder = kNone;
    const RECT* pLimits = nullptr;
};

inline std::string Describe(const SFillCase& c, const SGrid& grid)
{
    std::string text = "depth " + std::to_string(c.wBits) + (c.bTopDown ? " top-down" : "") + ", " +
                       std::to_string(grid.nWidth) + "x" + std::to_string(grid.nHeight) +
                       ", seed (" + std::to_string(c.x) + ", " + std::to_string(c.y) + "), fill " +
                       Hex(c.crFill) + ", border " + Hex(c.crBorder);
    if (c.pLimits != nullptr)
        text += ", limits " + std::to_string(c.pLimits->left) + "," +
                std::to_string(c.pLimits->top) + "-" + std::to_string(c.pLimits->right) + "," +
                std::to_string(c.pLimits->bottom);
    return text + "\n" + Dump(grid);
}

// Fills a DIB of the grid with FillDib and compares result, picture and stack with the model.
// Mask and pattern are the engine's own (set by the caller); model names them for the model.
inline ::testing::AssertionResult FillMatchesModel(CBrimlo& fill, const SFillCase& c,
                                                   const SGrid& grid, SModelFill model = {})
{
    CDibData dib;
    MakeDib(dib, c.wBits, grid, c.bTopDown, c.pMasks);
    model.dwFill = dib.ColorToValue(c.crFill);
    model.dwBorder = dib.ColorToValue(c.crBorder);
    SGrid expected;
    const int nExpected = ModelFill(
        grid, c.pLimits, c.x, c.y, model, [&dib](COLORREF cr) { return dib.ColorToValue(cr); },
        expected);
    const int nResult = fill.FillDib(dib, c.pLimits, c.x, c.y, c.crFill, c.crBorder);
    if (nResult != nExpected)
        return ::testing::AssertionFailure()
               << "result " << nResult << ", expected " << nExpected << "; " << Describe(c, grid);
    const ::testing::AssertionResult same = SamePicture(expected, Read(dib));
    if (!same)
        return ::testing::AssertionFailure() << same.message() << "; " << Describe(c, grid);
    if (fill.m_nStackSize != 0)
        return ::testing::AssertionFailure()
               << "stack " << fill.m_nStackSize << " after the fill; " << Describe(c, grid);
    return ::testing::AssertionSuccess();
}

} // namespace fillcheck

namespace fillcheck {

// A DIB section of the DIB's format holding its picture, owned by bitmap.
inline void MakeSection(CBitmap& bitmap, const CDibData& dib)
{
    std::vector<BYTE> info(40 + 12 + 4 * 256, 0);
    std::memcpy(info.data(), dib.m_pInfoHeader, 40);
    std::size_t nOffset = 40;
    if (dib.m_pInfoHeader->biCompression == BI_BITFIELDS) {
        std::memcpy(info.data() + 40, dib.m_dwMask, 12);
        nOffset += 12;
    }
    if (dib.m_nColors != 0)
        std::memcpy(info.data() + nOffset, dib.m_pColorTable, 4 * std::size_t(dib.m_nColors));
    void* pBits = nullptr;
    const HBITMAP hSection =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                         &pBits, nullptr, 0);
    ASSERT_NE(hSection, nullptr);
    ASSERT_TRUE(bitmap.Attach(hSection));
    ASSERT_TRUE(dib.CopyToBitmap(&bitmap));
}

// A DIB section of the grid at a depth (no 2 bits: sections cannot have it).
inline void MakeSection(CBitmap& bitmap, WORD wBits, const SGrid& grid, bool bTopDown = false)
{
    CDibData dib;
    MakeDib(dib, wBits, grid, bTopDown);
    MakeSection(bitmap, dib);
}

// The picture a bitmap holds now.
inline SGrid ReadBitmap(CBitmap& bitmap)
{
    CDibData dib;
    if (!dib.CreateFromBitmap(&bitmap))
        return SGrid();
    return Read(dib);
}

// The colour a pattern paints at picture pixel (x, y): its pixel (x mod width, y mod height),
// a 32-bit pixel with all bits set read as white.
inline COLORREF PatternColorAt(const CDibData& pattern, int x, int y)
{
    const int w = pattern.m_pInfoHeader->biWidth;
    const int h = std::abs(pattern.m_pInfoHeader->biHeight);
    if (pattern.m_wBitCount == 32 && pattern.GetPixelValue(x % w, y % h) == kAllOnes)
        return RGB(255, 255, 255);
    return pattern.GetPixel(x % w, y % h);
}

// The engine given a pattern of the grid at a depth; returns the pattern DIB for the model.
inline void LoadGridPattern(CBrimlo& fill, CDibData& pattern, WORD wBits, const SGrid& grid,
                            COLORREF crClear)
{
    MakeDib(pattern, wBits, grid);
    CBitmap bitmap;
    MakeSection(bitmap, pattern);
    ASSERT_TRUE(fill.SetPattern(&bitmap, crClear));
    ASSERT_TRUE(fill.HasPattern());
}

// The model of a pattern fill: the pattern's colour, or no change under the transparent colour.
inline SModelFill PatternModel(const CDibData& pattern, COLORREF crClear,
                               const BYTE* pMask = nullptr)
{
    SModelFill model;
    model.pMask = pMask;
    model.pattern = [&pattern, crClear](int x, int y) {
        const COLORREF cr = PatternColorAt(pattern, x, y);
        return crClear != kNone && cr == crClear ? kNone : cr;
    };
    return model;
}

} // namespace fillcheck
