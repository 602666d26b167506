// Baseline flood fills for the benchmark, on the same rows as the engine (row 0 at the top): the
// classic scanline seed fill with a segment stack, and a naive fill with a stack of pixels. Both
// are 4-connected same-value fills that read and write one pixel at a time through an inlined
// accessor of the depth, as textbook fills do.
#pragma once

#include "platform/win32/Types.h"

#include <utility>
#include <vector>

template <int Bits>
class CPixelRows {
public:
    CPixelRows(BYTE* const* ppRows, int nWidth, int nHeight)
        : m_ppRows(ppRows), m_nWidth(nWidth), m_nHeight(nHeight)
    {}

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    DWORD Get(int x, int y) const
    {
        const BYTE* pRow = m_ppRows[y];
        if constexpr (Bits < 8) {
            const int nBit = x * Bits;
            return (pRow[nBit >> 3] >> (8 - Bits - (nBit & 7))) & ((1u << Bits) - 1);
        } else if constexpr (Bits == 8) {
            return pRow[x];
        } else if constexpr (Bits == 16) {
            const BYTE* p = pRow + 2 * x;
            return static_cast<DWORD>(p[0] | (p[1] << 8));
        } else if constexpr (Bits == 24) {
            const BYTE* p = pRow + 3 * x;
            return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16));
        } else {
            const BYTE* p = pRow + 4 * x;
            return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                   (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
        }
    }

    void Set(int x, int y, DWORD v)
    {
        BYTE* pRow = m_ppRows[y];
        if constexpr (Bits < 8) {
            const int nBit = x * Bits;
            const int nShift = 8 - Bits - (nBit & 7);
            const BYTE mask = static_cast<BYTE>(((1u << Bits) - 1) << nShift);
            pRow[nBit >> 3] = static_cast<BYTE>((pRow[nBit >> 3] & ~mask) | ((v << nShift) & mask));
        } else {
            BYTE* p = pRow + (Bits / 8) * x;
            for (int i = 0; i < Bits / 8; ++i)
                p[i] = static_cast<BYTE>(v >> (8 * i));
        }
    }

private:
    BYTE* const* m_ppRows;
    int m_nWidth;
    int m_nHeight;
};

// The classic scanline seed fill (after Heckbert's in Graphics Gems): a stack of segments, each
// a run of a line to search below or above its parent, with leak segments pushed back the
// other way where a run overhangs its parent. Returns the number of pixels painted.
template <int Bits>
long long SpanStackFill(CPixelRows<Bits>& px, int nSeedX, int nSeedY, DWORD dwFill)
{
    struct Segment {
        int y, xl, xr, dy;
    };
    const DWORD dwOld = px.Get(nSeedX, nSeedY);
    if (dwOld == dwFill)
        return 0;
    const int w = px.Width(), h = px.Height();
    std::vector<Segment> stack;
    const auto push = [&stack, h](int y, int xl, int xr, int dy) {
        if (y + dy >= 0 && y + dy < h)
            stack.push_back({y, xl, xr, dy});
    };
    long long nPainted = 0;
    push(nSeedY, nSeedX, nSeedX, 1);
    push(nSeedY + 1, nSeedX, nSeedX, -1);
    while (!stack.empty()) {
        const Segment s = stack.back();
        stack.pop_back();
        const int y = s.y + s.dy;
        int x = s.xl;
        while (x >= 0 && px.Get(x, y) == dwOld) {
            px.Set(x, y, dwFill);
            ++nPainted;
            --x;
        }
        // When pixel xl was inside, the run through it continues to the right from xl + 1;
        // otherwise the search starts by skipping outside pixels.
        bool bInRun = x < s.xl;
        int l = x + 1;
        if (bInRun && l < s.xl)
            push(y, l, s.xl - 1, -s.dy); // leak on the left
        x = s.xl + 1;
        if (!bInRun)
            x = s.xl;
        do {
            if (bInRun) {
                while (x < w && px.Get(x, y) == dwOld) {
                    px.Set(x, y, dwFill);
                    ++nPainted;
                    ++x;
                }
                push(y, l, x - 1, s.dy);
                if (x > s.xr + 1)
                    push(y, s.xr + 1, x - 1, -s.dy); // leak on the right
            }
            for (++x; x <= s.xr && px.Get(x, y) != dwOld; ++x) {
            }
            l = x;
            bInRun = true;
        } while (x <= s.xr);
    }
    return nPainted;
}

// The naive fill: a stack of pixels, each painted when popped with the old value, its four
// neighbours pushed. Returns the number of pixels painted.
template <int Bits>
long long PixelStackFill(CPixelRows<Bits>& px, int nSeedX, int nSeedY, DWORD dwFill)
{
    const DWORD dwOld = px.Get(nSeedX, nSeedY);
    if (dwOld == dwFill)
        return 0;
    const int w = px.Width(), h = px.Height();
    std::vector<std::pair<int, int>> stack{{nSeedX, nSeedY}};
    long long nPainted = 0;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (px.Get(x, y) != dwOld)
            continue;
        px.Set(x, y, dwFill);
        ++nPainted;
        if (x > 0)
            stack.emplace_back(x - 1, y);
        if (x + 1 < w)
            stack.emplace_back(x + 1, y);
        if (y > 0)
            stack.emplace_back(x, y - 1);
        if (y + 1 < h)
            stack.emplace_back(x, y + 1);
    }
    return nPainted;
}
