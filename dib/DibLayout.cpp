#include "dib/DibLayout.h"

#include "platform/win32/PixelFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using std::uint64_t;

constexpr uint64_t kMaxDword = std::numeric_limits<DWORD>::max();

// a × b, or the largest 64-bit value when the product does not fit; enough for size tests,
// since anything above 32 bits fits no block.
uint64_t MulSaturated(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
        return std::numeric_limits<uint64_t>::max();
    return a * b;
}

uint64_t AddSaturated(uint64_t a, uint64_t b)
{
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

DWORD ToDword(uint64_t n) { return static_cast<DWORD>(std::min(n, kMaxDword)); }

// The least depth of the table that holds a planes x bit-count product, 32 above them all.
WORD RoundedBitCount(unsigned nProduct)
{
    for (const PixelFormat& format : kPixelFormats) {
        if (nProduct <= format.wBits)
            return format.wBits;
    }
    return 32;
}

} // namespace

void CDibLayout::Set(const BITMAPINFOHEADER* pHeader)
{
    const BITMAPINFOHEADER& h = *pHeader;
    m_dwCompression = h.biCompression;
    // The product is 16-bit, as the header format defines it.
    const WORD wProduct = static_cast<WORD>(unsigned{h.biPlanes} * h.biBitCount);
    m_wBitCount = RoundedBitCount(wProduct);

    // Row bytes from the unrounded product; a negative width describes no row at all.
    const std::int64_t nSignedRowBytes = RowBytes64(h.biWidth, wProduct);
    m_nRowBytes = static_cast<int>(std::clamp<std::int64_t>(
        nSignedRowBytes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    m_nRowBytes64 = h.biWidth < 0 ? 0 : static_cast<uint64_t>(nSignedRowBytes);

    // |biHeight| in 64 bits: 2^31 for the one height that has no 32-bit absolute value.
    m_nRows64 = h.biHeight < 0
                    ? uint64_t{0} - static_cast<uint64_t>(static_cast<std::int64_t>(h.biHeight))
                    : static_cast<uint64_t>(h.biHeight);
    m_nRowsSize64 = MulSaturated(m_nRows64, m_nRowBytes64);
    const uint64_t nImageSize = h.biSizeImage != 0 ? h.biSizeImage : m_nRowsSize64;
    uint64_t nFullSize = AddSaturated(h.biSize, m_nRowsSize64);

    uint64_t nOffset = h.biSize;
    if (m_dwCompression == BI_BITFIELDS) {
        m_nMasksOffset = ToDword(nOffset);
        nOffset += 3 * sizeof(DWORD);
        nFullSize = AddSaturated(nFullSize, 3 * sizeof(DWORD));
    } else {
        m_nMasksOffset = 0;
    }
    if (m_wBitCount <= 8) {
        m_nColors = h.biClrUsed != 0 ? h.biClrUsed : DWORD{1} << m_wBitCount;
        m_nColorTableOffset = ToDword(nOffset);
        nOffset += uint64_t{sizeof(RGBQUAD)} * m_nColors;
        nFullSize = AddSaturated(nFullSize, uint64_t{sizeof(RGBQUAD)} << m_wBitCount);
    } else {
        m_nColors = 0;
        m_nColorTableOffset = 0;
    }
    m_nBitsOffset = ToDword(nOffset);
    const uint64_t nTotalSize = AddSaturated(nOffset, nImageSize);

    m_nImageSize = ToDword(nImageSize);
    m_nTotalSize = ToDword(nTotalSize);
    m_nFullSize = ToDword(nFullSize);

    m_bFits = h.biWidth >= 0 &&
              m_nRows64 <= static_cast<uint64_t>(std::numeric_limits<LONG>::max()) &&
              m_nRowBytes64 <= static_cast<uint64_t>(std::numeric_limits<int>::max()) &&
              nTotalSize <= kMaxDword && nFullSize <= kMaxDword;
}
