// CRegionTest: the tolerance test, per index below 9 bits and per channel above. The scans go
// several pixels per step: eight table lookups at 8 bits, and with SSE2 five pixels at 24 bits,
// eight at 16 and 32. A channel byte lies in its bounds when its distance above the lower bound,
// wrapped to a byte, does not exceed the bound's span: one subtraction and one saturating
// subtraction test 16 bytes (or eight 16-bit lanes) at once.
#include "fill/RegionTest.h"

#include "platform/win32/PixelFormat.h"

#include <immintrin.h>

#include <algorithm>

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;

// The bits, one per pixel, of the pixels whose channel bytes all lie in their bounds, for the
// 16 bytes at p: four 32-bit pixels (the fourth byte's span is 255, so it always passes), or at
// 24 bits five pixels after nLead bytes of no interest (whose span is 255 too).
// The bytes at p by how far each lies above its bound (0: in it).
__m128i Over(const BYTE* p, __m128i low, __m128i span)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_subs_epu8(_mm_sub_epi8(bytes, low), span);
}

// Whether every byte of over that nMask names lies in its bound: a group the scan passes.
bool NoneOver(__m128i over, unsigned nMask)
{
    const auto nZero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())));
    return (nZero & nMask) == nMask;
}

template <int nBytes, int nLead = 0>
unsigned NearBits(const BYTE* p, __m128i low, __m128i span)
{
    const __m128i over = Over(p, low, span);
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

// The bits, one per pixel, of the 16 pixels at p (8 bits) that are inside, by two byte
// shuffles of the answer tables and one of the bit each high nibble selects.
[[gnu::target("ssse3")]] unsigned InsideBits8(const BYTE* p, const BYTE* pLow, const BYTE* pHigh)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i lo = _mm_and_si128(v, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    const __m128i low =
        _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(pLow)), lo);
    const __m128i high =
        _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(pHigh)), lo);
    const __m128i bit = _mm_shuffle_epi8(
        _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128), hi);
    const __m128i upper = _mm_cmpgt_epi8(hi, _mm_set1_epi8(7));
    const __m128i answers = _mm_or_si128(_mm_andnot_si128(upper, low), _mm_and_si128(upper, high));
    const __m128i outside = _mm_cmpeq_epi8(_mm_and_si128(answers, bit), _mm_setzero_si128());
    return ~static_cast<unsigned>(_mm_movemask_epi8(outside)) & 0xFFFF;
}

// The same for the 32 pixels of the 16 bytes at p (4 bits), pixel 0 in the first byte's high
// nibble.
[[gnu::target("ssse3")]] unsigned InsideBits4(const BYTE* p, const BYTE* pTable)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i table = _mm_load_si128(reinterpret_cast<const __m128i*>(pTable));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i first = _mm_shuffle_epi8(table, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i second = _mm_shuffle_epi8(table, _mm_and_si128(v, nibble));
    const auto nLow = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpacklo_epi8(first, second)));
    const auto nHigh = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpackhi_epi8(first, second)));
    return (nLow & 0xFFFF) | (nHigh << 16);
}

// Where the processor has AVX2, whether all 32 pixels at p (8 bits) answer bInside, by the
// byte shuffles of InsideBits8 on both halves of a 32-byte register.
[[gnu::target("avx2")]] bool AllAnswer8Avx2(const BYTE* p, const BYTE* pLow, const BYTE* pHigh,
                                            bool bInside)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_and_si256(v, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    const __m256i low = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pLow))), lo);
    const __m256i high = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pHigh))), lo);
    const __m256i bit =
        _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_setr_epi8(
                                1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128)),
                            hi);
    const __m256i upper = _mm256_cmpgt_epi8(hi, _mm256_set1_epi8(7));
    const __m256i answers = _mm256_blendv_epi8(low, high, upper);
    const __m256i outside =
        _mm256_cmpeq_epi8(_mm256_and_si256(answers, bit), _mm256_setzero_si256());
    return static_cast<unsigned>(_mm256_movemask_epi8(outside)) == (bInside ? 0u : 0xFFFFFFFFu);
}

// Where the processor has AVX2, whether every channel of the 16 pixels at p (16 bits) lies in
// its bounds (masks, lows and spans as in the SSE2 scan).
[[gnu::target("avx2")]] bool AllNear16Avx2(const BYTE* p, const WORD* pMasks, const WORD* pLows,
                                           const WORD* pSpans)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i over = _mm256_setzero_si256();
    for (int i = 0; i < 3; ++i) {
        const __m256i field = _mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(pMasks[i])));
        over = _mm256_or_si256(
            over, _mm256_subs_epu16(
                      _mm256_sub_epi16(field, _mm256_set1_epi16(static_cast<short>(pLows[i]))),
                      _mm256_set1_epi16(static_cast<short>(pSpans[i]))));
    }
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(over, _mm256_setzero_si256())) == -1;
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
        m_bShuffle = (wBits == 8 || wBits == 4) && __builtin_cpu_supports("ssse3");
        m_bAvx2 = wBits == 8 && __builtin_cpu_supports("avx2");
        for (DWORD i = 0; i < 16; ++i) {
            m_shuffle4[i] = m_inside[i] ? 0xFF : 0;
            m_shuffleLow[i] = m_shuffleHigh[i] = 0;
            for (DWORD h = 0; h < 8 && wBits == 8; ++h) {
                m_shuffleLow[i] |= static_cast<BYTE>(m_inside[16 * h + i] << h);
                m_shuffleHigh[i] |= static_cast<BYTE>(m_inside[16 * (h + 8) + i] << h);
            }
        }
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
    // At 16 bits, when every channel's bits widen to a byte without loss of their top bits, a
    // channel byte lies in [low, high] exactly when its masked bits lie in the bounds of the
    // field values whose bytes do.
    m_bFields16 = wBits == 16;
    m_bAvx2 = wBits == 16 && __builtin_cpu_supports("avx2");
    for (int i = 0; i < 3 && m_bFields16; ++i) {
        const DWORD dwMask = dib.m_dwMask[i];
        const unsigned nShift = dib.GetChannelShift(i), nLoss = dib.GetChannelLoss(i);
        if (dwMask == 0 || dwMask > 0xFFFF || nShift >= 16 || nLoss >= 8 ||
            ((dwMask >> nShift) << nLoss) > 0xFF) {
            m_bFields16 = false;
            break;
        }
        const DWORD dwStep = DWORD{1} << nLoss;
        const DWORD dwFirst = (m_low[i] + dwStep - 1) / dwStep;
        const DWORD dwLast = (DWORD{m_low[i]} + m_span[i]) / dwStep;
        if (dwFirst > dwLast) {
            m_bFields16 = false;
            break;
        }
        m_fieldLow16[i] = static_cast<WORD>(dwFirst << nShift);
        m_fieldSpan16[i] = static_cast<WORD>((((dwLast + 1) << nShift) - 1) - (dwFirst << nShift));
    }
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
        // At 4 bits 32 pixels per step from an even column (right) or up to an odd one (left).
        const auto insideStops = [&](unsigned nInsideBits, unsigned nAll) {
            return bInside ? ~nInsideBits & nAll : nInsideBits;
        };
        if (nBits == 4 && m_bShuffle) {
            if (!beyond(x) && (x & 1) == (bRight ? 1 : 0)) {
                if (m_inside[ReadPixelValue(pRow, static_cast<std::size_t>(x), 4)] != bInside)
                    return x;
                x += nStep;
            }
            for (; bRight ? x + 31 <= nBound : x - 31 >= nBound; x += 32 * nStep) {
                const int nFirst = bRight ? x : x - 31;
                const unsigned nStop = insideStops(
                    InsideBits4(pRow + static_cast<std::size_t>(nFirst) / 2, m_shuffle4),
                    0xFFFFFFFF);
                if (nStop != 0)
                    return bRight ? x + __builtin_ctz(nStop) : x - 31 + (31 - __builtin_clz(nStop));
            }
        }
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
        if (m_bAvx2) {
            // 32 pixels per step while they all answer bInside; the step that does not is
            // looked into below.
            while (bRight ? x + 31 <= nBound : x - 31 >= nBound) {
                if (!AllAnswer8Avx2(pRow + x + (bRight ? 0 : -31), m_shuffleLow, m_shuffleHigh,
                                    bInside))
                    break;
                x += 32 * nStep;
            }
        }
        if (m_bShuffle) {
            for (; bRight ? x + 15 <= nBound : x - 15 >= nBound; x += 16 * nStep) {
                const unsigned nInsideBits =
                    InsideBits8(pRow + x + (bRight ? 0 : -15), m_shuffleLow, m_shuffleHigh);
                const unsigned nStop = bInside ? ~nInsideBits & 0xFFFF : nInsideBits;
                if (nStop != 0)
                    return bRight ? x + __builtin_ctz(nStop) : x - 15 + (31 - __builtin_clz(nStop));
            }
        }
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
                if (bNear &&
                    NoneOver(Over(pRow + 3 * static_cast<std::size_t>(x), low, span), 0x7FFF))
                    continue;
                const unsigned nStop =
                    stops(NearBits<3>(pRow + 3 * static_cast<std::size_t>(x), low, span), 0x1F);
                if (nStop != 0)
                    return x + __builtin_ctz(nStop);
            }
        } else {
            for (; x - 5 >= nBound; x -= 5) {
                if (bNear &&
                    NoneOver(Over(pRow + 3 * static_cast<std::size_t>(x - 4) - 1, low, span),
                             0xFFFE))
                    continue;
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
            if (bNear &&
                NoneOver(_mm_or_si128(Over(p, low, span), Over(p + 16, low, span)), 0xFFFF))
                continue;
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
    if (nBits == 16 && m_bFields16) {
        if (m_bAvx2 && bNear) {
            WORD masks16[3];
            for (int i = 0; i < 3; ++i)
                masks16[i] = static_cast<WORD>(m_pDib->m_dwMask[i]);
            while (bRight ? x + 15 <= nBound : x - 15 >= nBound) {
                if (!AllNear16Avx2(pRow + 2 * static_cast<std::size_t>(x + (bRight ? 0 : -15)),
                                   masks16, m_fieldLow16, m_fieldSpan16))
                    break;
                x += 16 * nStep;
            }
        }
        // Eight pixels per step: each channel's masked bits against their bounds.
        __m128i masks[3], lows[3], spans[3];
        for (int i = 0; i < 3; ++i) {
            masks[i] = _mm_set1_epi16(static_cast<short>(m_pDib->m_dwMask[i]));
            lows[i] = _mm_set1_epi16(static_cast<short>(m_fieldLow16[i]));
            spans[i] = _mm_set1_epi16(static_cast<short>(m_fieldSpan16[i]));
        }
        const auto overOf = [&](const BYTE* p) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i over = _mm_setzero_si128();
            for (int i = 0; i < 3; ++i)
                over = _mm_or_si128(
                    over,
                    _mm_subs_epu16(_mm_sub_epi16(_mm_and_si128(v, masks[i]), lows[i]), spans[i]));
            return over;
        };
        const auto nearBits = [&](const BYTE* p) {
            const __m128i near = _mm_cmpeq_epi16(overOf(p), _mm_setzero_si128());
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(near, _mm_setzero_si128())));
        };
        if constexpr (bRight) {
            for (; x + 7 <= nBound; x += 8) {
                if (bNear && NoneOver(overOf(pRow + 2 * static_cast<std::size_t>(x)), 0xFFFF))
                    continue;
                const unsigned nStop =
                    stops(nearBits(pRow + 2 * static_cast<std::size_t>(x)), 0xFF);
                if (nStop != 0)
                    return x + __builtin_ctz(nStop);
            }
        } else {
            for (; x - 7 >= nBound; x -= 8) {
                if (bNear && NoneOver(overOf(pRow + 2 * static_cast<std::size_t>(x - 7)), 0xFFFF))
                    continue;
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
