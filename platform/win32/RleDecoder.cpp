#include "platform/win32/RleDecoder.h"

#include <cstdint>

namespace {

// Escape codes that follow a zero count byte.
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

// The write position of a run-length stream and the rows it paints. Coordinates are 64-bit so
// that no sequence of deltas can overflow them; pixels outside the picture are dropped.
class CRlePainter {
public:
    CRlePainter(bool bRle4, LONG nWidth, LONG nHeight, BYTE* pBits, std::size_t cbStride)
        : m_bRle4(bRle4), m_nWidth(nWidth), m_nHeight(nHeight), m_pBits(pBits), m_cbStride(cbStride)
    {}

    bool AboveTop() const { return m_y >= m_nHeight; }

    void Put(BYTE index)
    {
        if (m_x < m_nWidth && m_y < m_nHeight) {
            BYTE* pRow = m_pBits + static_cast<std::size_t>(m_y) * m_cbStride;
            if (m_bRle4) {
                BYTE& b = pRow[m_x / 2];
                b = (m_x % 2 == 0) ? static_cast<BYTE>((b & 0x0F) | (index << 4))
                                   : static_cast<BYTE>((b & 0xF0) | (index & 0x0F));
            } else {
                pRow[m_x] = index;
            }
        }
        ++m_x;
    }

    void EndOfLine()
    {
        m_x = 0;
        ++m_y;
    }

    void Move(BYTE dx, BYTE dy)
    {
        m_x += dx;
        m_y += dy;
    }

private:
    const bool m_bRle4;
    const std::int64_t m_nWidth;
    const std::int64_t m_nHeight;
    BYTE* const m_pBits;
    const std::size_t m_cbStride;
    std::int64_t m_x = 0;
    std::int64_t m_y = 0;
};

} // namespace

void DecodeRle(const BYTE* pData, std::size_t cbData, bool bRle4, LONG nWidth, LONG nHeight,
               BYTE* pBits, std::size_t cbStride)
{
    if (pData == nullptr || pBits == nullptr || nWidth <= 0 || nHeight <= 0)
        return;
    CRlePainter painter(bRle4, nWidth, nHeight, pBits, cbStride);
    std::size_t i = 0;
    while (i + 2 <= cbData && !painter.AboveTop()) {
        const BYTE count = pData[i];
        const BYTE value = pData[i + 1];
        i += 2;
        if (count > 0) {
            // Encoded run: count pixels of one index, or of two alternating nibbles in RLE4.
            for (unsigned n = 0; n < count; ++n)
                painter.Put(bRle4 ? static_cast<BYTE>((n % 2 == 0) ? value >> 4 : value & 0x0F)
                                  : value);
        } else if (value == kEndOfLine) {
            painter.EndOfLine();
        } else if (value == kEndOfBitmap) {
            return;
        } else if (value == kDelta) {
            if (i + 2 > cbData)
                return;
            painter.Move(pData[i], pData[i + 1]);
            i += 2;
        } else {
            // Absolute run of value pixels, padded to a whole number of 16-bit words.
            const unsigned nPixels = value;
            const std::size_t cbRun = bRle4 ? (nPixels + 3) / 4 * 2 : (nPixels + 1) / 2 * 2;
            for (unsigned n = 0; n < nPixels; ++n) {
                const std::size_t at = i + (bRle4 ? n / 2 : n);
                if (at >= cbData)
                    return;
                const BYTE b = pData[at];
                painter.Put(bRle4 ? static_cast<BYTE>((n % 2 == 0) ? b >> 4 : b & 0x0F) : b);
            }
            i += cbRun;
        }
    }
}
