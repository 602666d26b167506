// CRegionTest: the tolerance test, per index below 9 bits and per channel above. The scans go
// several pixels per step: eight table lookups at 8 bits, and with SSE2 five pixels at 24 bits,
// eight at 16 and 32. A channel byte lies in its bounds when its distance above the lower bound,
// wrapped to a byte, does not exceed the bound's span: one subtraction and one saturating
// subtraction test 16 bytes (or eight 16-bit lanes) at once.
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

// The 24-bit bounds of five pixels in a 16-byte group, the free byte first or last.
void Fill24(BYTE (&bytes)[16], const BYTE (&channel)[3], BYTE bFree, bool bFreeFirst)
{
    const int nFirst = bFreeFirst ? 1 : 0;
    for (int k = 0; k < 15; ++k)
        bytes[nFirst + k] = channel[2 - k % 3]; // blue, green, red in memory
    bytes[bFreeFirst ? 0 : 15] = bFree;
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
        const DWORD nIndices = DWORD{1} << wBits;
        DWORD nInside = 0;
        for (DWORD i = 0; i < nIndices; ++i) {
            const COLORREF cr = dib.ValueToColor(i);
            m_inside[i] = IsNear(GetRValue(cr), GetGValue(cr), GetBValue(cr)) != bInvert;
            nInside += m_inside[i];
        }
        m_layout = wBits == 8 ? Layout::bytes8 : Layout::indices;
        if (nInside == 0 || nInside == nIndices) {
            m_layout = Layout::uniform;
            m_bUniformInside = nInside != 0;
        } else if (nInside == 1 || nInside == nIndices - 1) {
            m_layout = Layout::single;
            m_bSingleInside = nInside == 1;
            m_dwSingle = 0;
            while (m_inside[m_dwSingle] != m_bSingleInside)
                ++m_dwSingle;
        }
        return;
    }
    const bool b888 = dib.m_dwMask[0] == 0x00FF0000 && dib.m_dwMask[1] == 0x0000FF00 &&
                      dib.m_dwMask[2] == 0x000000FF;
    for (int nLeft = 0; nLeft < 2; ++nLeft) {
        Fill24(m_low24[nLeft], m_low, 0, nLeft != 0);
        Fill24(m_span24[nLeft], m_span, 0xFF, nLeft != 0);
    }
    if (wBits == 24)
        m_layout = Layout::rgb24;
    else if (wBits == 32 && (dib.m_pInfoHeader->biCompression == BI_RGB || b888))
        m_layout = Layout::rgb32; // the all-ones pixel reads as white either way
    else
        m_layout = Layout::masks;
    m_bAllOnesInside = IsNear(255, 255, 255) != bInvert;
}

bool CRegionTest::IsInside(DWORD dwValue) const
{
    switch (m_layout) {
    case Layout::uniform:
    case Layout::single:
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
    case Layout::uniform:
        if (beyond(x) || m_bUniformInside != bInside)
            return x;
        return nBound + nStep;
    case Layout::single: {
        // Inside pixels are those of the single index, or all others.
        const bool bEqual = bInside == m_bSingleInside;
        if constexpr (bRight)
            return bEqual ? m_pDib->ScanRightEqual(x, y, nBound, m_dwSingle)
                          : m_pDib->ScanRightNotEqual(x, y, nBound, m_dwSingle);
        else
            return bEqual ? m_pDib->ScanLeftEqual(x, y, nBound, m_dwSingle)
                          : m_pDib->ScanLeftNotEqual(x, y, nBound, m_dwSingle);
    }
    case Layout::indices: {
        const unsigned nBits = m_pDib->GetBitCount();
        return walk([&](int n) {
            return m_inside[ReadPixelValue(pRow, static_cast<std::size_t>(n), nBits)];
        });
    }
    case Layout::bytes8: {
        // Eight lookups per step, tested together.
        const auto groupStops = [&](const BYTE* p) {
            bool bAll = true, bAny = false;
            for (int k = 0; k < 8; ++k) {
                bAll &= m_inside[p[k]];
                bAny |= m_inside[p[k]];
            }
            return bInside ? !bAll : bAny;
        };
        for (; bRight ? x + 7 <= nBound : x - 7 >= nBound; x += 8 * nStep) {
            if (groupStops(pRow + x + (bRight ? 0 : -7)))
                break;
        }
        return walk([&](int n) { return m_inside[pRow[n]]; });
    }
    case Layout::rgb24: {
        // Groups of five pixels, read with one byte of the pixel beyond the group's far end,
        // which lies in the bounds too.
        const __m128i low =
            _mm_load_si128(reinterpret_cast<const __m128i*>(m_low24[bRight ? 0 : 1]));
        const __m128i span =
            _mm_load_si128(reinterpret_cast<const __m128i*>(m_span24[bRight ? 0 : 1]));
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
        return walk([&](int n) { return IsRgbInside(pRow, n, 3); });
    }
    case Layout::rgb32: {
        const __m128i low = _mm_set1_epi32(
            static_cast<int>((DWORD{m_low[0]} << 16) | (DWORD{m_low[1]} << 8) | DWORD{m_low[2]}));
        const __m128i span = _mm_set1_epi32(static_cast<int>(
            0xFF000000u | (DWORD{m_span[0]} << 16) | (DWORD{m_span[1]} << 8) | m_span[2]));
        // Eight pixels per step, from x on (right) or up to x (left).
        const int nOffset = bRight ? 0 : -7;
        for (; bRight ? x + 7 <= nBound : x - 7 >= nBound; x += 8 * nStep) {
            const BYTE* p = pRow + 4 * static_cast<std::size_t>(x + nOffset);
            const unsigned nStop = stops(NearBits<4>(p, low, span), 0xF) |
                                   stops(NearBits<4>(p + 16, low, span), 0xF) << 4;
            if (nStop != 0)
                return bRight ? x + __builtin_ctz(nStop) : x - 7 + (31 - __builtin_clz(nStop));
        }
        return walk([&](int n) { return IsRgbInside(pRow, n, 4); });
    }
    case Layout::masks: break;
    }
    const unsigned nBits = m_pDib->GetBitCount();
    if (nBits == 16) {
        // Eight pixels per step, each channel taken out of its mask as ChannelToByte does.
        const CDibData& dib = *m_pDib;
        __m128i masks[3], lows[3], spans[3], shifts[3], losses[3];
        for (int i = 0; i < 3; ++i) {
            masks[i] = _mm_set1_epi16(static_cast<short>(dib.m_dwMask[i]));
            lows[i] = _mm_set1_epi16(m_low[i]);
            spans[i] = _mm_set1_epi16(m_span[i]);
            shifts[i] = _mm_cvtsi32_si128(dib.GetChannelShift(i));
            losses[i] = _mm_cvtsi32_si128(dib.GetChannelLoss(i));
        }
        const __m128i byteBits = _mm_set1_epi16(0xFF);
        const auto nearBits = [&](const BYTE* p) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i near = _mm_cmpeq_epi16(v, v);
            for (int i = 0; i < 3; ++i) {
                const __m128i channel = _mm_and_si128(
                    _mm_sll_epi16(_mm_srl_epi16(_mm_and_si128(v, masks[i]), shifts[i]), losses[i]),
                    byteBits);
                const __m128i distance = _mm_and_si128(_mm_sub_epi16(channel, lows[i]), byteBits);
                near = _mm_and_si128(
                    near, _mm_cmpeq_epi16(_mm_subs_epu16(distance, spans[i]), _mm_setzero_si128()));
            }
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(near, _mm_setzero_si128())));
        };
        if constexpr (bRight) {
            for (; x + 7 <= nBound; x += 8) {
                const unsigned nStop =
                    stops(nearBits(pRow + 2 * static_cast<std::size_t>(x)), 0xFF);
                if (nStop != 0)
                    return x + __builtin_ctz(nStop);
            }
        } else {
            for (; x - 7 >= nBound; x -= 8) {
                const unsigned nStop =
                    stops(nearBits(pRow + 2 * static_cast<std::size_t>(x - 7)), 0xFF);
                if (nStop != 0)
                    return x - 7 + (31 - __builtin_clz(nStop));
            }
        }
    }
    return walk(
        [&](int n) { return IsInside(ReadPixelValue(pRow, static_cast<std::size_t>(n), nBits)); });
}

template int CRegionTest::Scan<true>(int, int, int, bool) const;
template int CRegionTest::Scan<false>(int, int, int, bool) const;
