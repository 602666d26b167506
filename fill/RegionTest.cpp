// CRegionTest: the tolerance test, per index below 9 bits and per channel above. At 24 and 32
// bits (8-8-8 channels) the scans compare several pixels per step with SSE2: a byte is inside
// its bounds when its distance above the lower bound, wrapped to a byte, does not exceed the
// bound's span, which one subtraction and one saturating subtraction test for 16 bytes at once.
#include "fill/RegionTest.h"

#include "platform/win32/PixelFormat.h"

#include <emmintrin.h>

#include <algorithm>

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;

// The bits, one per pixel, of the pixels whose channel bytes all lie in their bounds, for the
// 16 bytes at p: four 32-bit pixels (the fourth byte's span is 255, so it always passes), or at
// 24 bits five pixels after nLead bytes of no interest (whose span is 255 too).
template <int nBytes, int nLead = 0>
unsigned NearBits(const BYTE* p, __m128i low, __m128i span)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i over = _mm_subs_epu8(_mm_sub_epi8(bytes, low), span);
    const unsigned nZero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128()))) >>
        nLead;
    if constexpr (nBytes == 4) {
        // A pixel is near when all four of its bytes are.
        const unsigned nAll = nZero & (nZero >> 1) & (nZero >> 2) & (nZero >> 3);
        return (nAll & 1) | ((nAll >> 3) & 2) | ((nAll >> 6) & 4) | ((nAll >> 9) & 8);
    } else {
        const unsigned nAll = nZero & (nZero >> 1) & (nZero >> 2);
        return (nAll & 1) | ((nAll >> 2) & 2) | ((nAll >> 4) & 4) | ((nAll >> 6) & 8) |
               ((nAll >> 8) & 16);
    }
}

// The 24-bit bounds of five pixels in a 16-byte group, the free byte (span 255) first or last.
__m128i Pattern24(const BYTE (&channel)[3], BYTE bFree, bool bFreeFirst)
{
    alignas(16) BYTE bytes[16];
    const int nFirst = bFreeFirst ? 1 : 0;
    for (int k = 0; k < 15; ++k)
        bytes[nFirst + k] = channel[2 - k % 3]; // blue, green, red in memory
    bytes[bFreeFirst ? 0 : 15] = bFree;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

} // namespace

void CRegionTest::Prepare(const CDibData& dib, COLORREF crReference, int nTolerance, bool bInvert)
{
    m_pDib = &dib;
    m_bInvert = bInvert;
    const BYTE reference[3] = {GetRValue(crReference), GetGValue(crReference),
                               GetBValue(crReference)};
    for (int i = 0; i < 3; ++i) {
        const int nLow = std::max(0, reference[i] - nTolerance);
        const int nHigh = std::min(255, reference[i] + nTolerance);
        m_low[i] = static_cast<BYTE>(nLow);
        m_span[i] = static_cast<BYTE>(nHigh - nLow);
    }
    const WORD wBits = dib.GetBitCount();
    if (wBits <= 8) {
        m_layout = wBits == 8 ? Layout::bytes8 : Layout::indices;
        for (DWORD i = 0; i < (DWORD{1} << wBits); ++i) {
            const COLORREF cr = dib.ValueToColor(i);
            m_inside[i] = IsNear(GetRValue(cr), GetGValue(cr), GetBValue(cr)) != bInvert;
        }
        return;
    }
    const bool b888 = dib.m_dwMask[0] == 0x00FF0000 && dib.m_dwMask[1] == 0x0000FF00 &&
                      dib.m_dwMask[2] == 0x000000FF;
    if (wBits == 24)
        m_layout = Layout::rgb24;
    else if (wBits == 32 && (dib.m_pInfoHeader->biCompression == BI_RGB || b888))
        m_layout = Layout::rgb32; // the all-ones pixel reads as white either way
    else
        m_layout = Layout::masks;
    m_bAllOnesInside = IsNear(255, 255, 255) != bInvert;
}

inline bool CRegionTest::IsNear(BYTE bRed, BYTE bGreen, BYTE bBlue) const
{
    return BYTE(bRed - m_low[0]) <= m_span[0] && BYTE(bGreen - m_low[1]) <= m_span[1] &&
           BYTE(bBlue - m_low[2]) <= m_span[2];
}

bool CRegionTest::IsInside(DWORD dwValue) const
{
    switch (m_layout) {
    case Layout::indices:
    case Layout::bytes8: return dwValue < 256 && m_inside[dwValue];
    case Layout::rgb24:
    case Layout::rgb32:
        return IsNear(BYTE(dwValue >> 16), BYTE(dwValue >> 8), BYTE(dwValue)) != m_bInvert;
    case Layout::masks: break;
    }
    if (dwValue == kNoValue)
        return m_bAllOnesInside;
    const CDibData& dib = *m_pDib;
    BYTE channels[3];
    for (int i = 0; i < 3; ++i)
        channels[i] = ChannelToByte(dwValue, dib.m_dwMask[i],
                                    {dib.GetChannelShift(i), dib.GetChannelLoss(i)});
    return IsNear(channels[0], channels[1], channels[2]) != m_bInvert;
}

int CRegionTest::ScanRight(int x, int y, int xMax, bool bInside) const
{
    return Scan<true>(x, y, xMax, bInside);
}

int CRegionTest::ScanLeft(int x, int y, int xMin, bool bInside) const
{
    return Scan<false>(x, y, xMin, bInside);
}

// Walks from x towards nBound while the pixels' answer is bInside; the per-pixel answer is read
// inline for each layout, and the 8-8-8 layouts first go several pixels per step.
template <bool bRight>
int CRegionTest::Scan(int x, int y, int nBound, bool bInside) const
{
    constexpr int nStep = bRight ? 1 : -1;
    const auto beyond = [nBound](int n) { return bRight ? n > nBound : n < nBound; };
    const BYTE* pRow = m_pDib->GetRow(y);
    const auto walk = [&](auto inside) {
        for (; !beyond(x); x += nStep) {
            if (inside(x) != bInside)
                return x;
        }
        return x;
    };
    // The near answer that keeps the scan going, and the bits of a group that stop it.
    const bool bNear = bInside != m_bInvert;
    const auto stops = [bNear](unsigned nNear, unsigned nAll) {
        return bNear ? ~nNear & nAll : nNear;
    };
    switch (m_layout) {
    case Layout::indices: {
        const unsigned nBits = m_pDib->GetBitCount();
        return walk([&](int n) {
            return m_inside[ReadPixelValue(pRow, static_cast<std::size_t>(n), nBits)];
        });
    }
    case Layout::bytes8: return walk([&](int n) { return m_inside[pRow[n]]; });
    case Layout::rgb24: {
        const auto inside24 = [&](int n) {
            const BYTE* p = pRow + 3 * static_cast<std::size_t>(n);
            return IsNear(p[2], p[1], p[0]) != m_bInvert;
        };
        // Groups of five pixels, read with one byte of the pixel beyond the group's far end,
        // which lies in the bounds too.
        const __m128i low = Pattern24(m_low, 0, !bRight);
        const __m128i span = Pattern24(m_span, 0xFF, !bRight);
        if constexpr (bRight) {
            for (; x + 5 <= nBound; x += 5) {
                const unsigned nStop =
                    stops(NearBits<3>(pRow + 3 * static_cast<std::size_t>(x), low, span), 0x1F);
                if (nStop != 0)
                    return x + __builtin_ctz(nStop);
            }
        } else {
            for (; x - 5 >= nBound; x -= 5) {
                const unsigned nStop =
                    stops(NearBits<3, 1>(pRow + 3 * static_cast<std::size_t>(x - 4) - 1, low, span),
                          0x1F);
                if (nStop != 0)
                    return x - 4 + (31 - __builtin_clz(nStop));
            }
        }
        return walk(inside24);
    }
    case Layout::rgb32: {
        const __m128i low = _mm_set1_epi32(
            static_cast<int>((DWORD{m_low[0]} << 16) | (DWORD{m_low[1]} << 8) | DWORD{m_low[2]}));
        const __m128i span = _mm_set1_epi32(static_cast<int>(
            0xFF000000u | (DWORD{m_span[0]} << 16) | (DWORD{m_span[1]} << 8) | m_span[2]));
        const int nOffset = bRight ? 0 : -3;
        for (; bRight ? x + 3 <= nBound : x - 3 >= nBound; x += 4 * nStep) {
            const unsigned nStop = stops(
                NearBits<4>(pRow + 4 * static_cast<std::size_t>(x + nOffset), low, span), 0xF);
            if (nStop != 0)
                return bRight ? x + __builtin_ctz(nStop) : x - 3 + (31 - __builtin_clz(nStop));
        }
        return walk([&](int n) {
            const BYTE* p = pRow + 4 * static_cast<std::size_t>(n);
            return IsNear(p[2], p[1], p[0]) != m_bInvert;
        });
    }
    case Layout::masks: break;
    }
    const unsigned nBits = m_pDib->GetBitCount();
    return walk(
        [&](int n) { return IsInside(ReadPixelValue(pRow, static_cast<std::size_t>(n), nBits)); });
}
