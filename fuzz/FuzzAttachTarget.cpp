#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLeakCheck.h"
#include "fuzz/FuzzTargets.h"

#include "dib/DibData.h"
#include "platform/win32/GdiObjectOwner.h"
#include "platform/win32/GlobalBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The packed DIB as the model reads it, from the header's fields alone: rows of
// (width x planes x bits) bits padded to 4 bytes after the masks and the colour table, bottom-up
// for a positive height, pixels read most significant bit first at the object's depth.
class CPixelModel {
public:
    CPixelModel(const BYTE* pBlock, const CDibData& dib) : m_pBlock(pBlock), m_dib(dib)
    {
        const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
        const unsigned nProduct = (unsigned{h.biPlanes} * h.biBitCount) & 0xFFFF;
        m_nRowBytes = (static_cast<std::uint64_t>(h.biWidth) * nProduct + 31) / 32 * 4;
        std::uint64_t nOffset = 40 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
        if (dib.m_wBitCount <= 8)
            nOffset += 4 * std::uint64_t{h.biClrUsed != 0 ? h.biClrUsed : 1u << dib.m_wBitCount};
        m_nBitsOffset = nOffset;
    }

    const BYTE* Row(int y) const
    {
        const auto nRows = static_cast<std::uint64_t>(m_dib.GetHeight());
        const std::uint64_t nStored = m_dib.m_pInfoHeader->biHeight > 0 ? nRows - 1 - y : y;
        return m_pBlock + m_nBitsOffset + nStored * m_nRowBytes;
    }

    DWORD Pixel(int x, int y) const
    {
        const BYTE* pRow = Row(y);
        const unsigned nBits = m_dib.m_wBitCount;
        DWORD dwValue = 0;
        for (unsigned i = 0; i < nBits; ++i) {
            const std::uint64_t nBit = std::uint64_t{static_cast<unsigned>(x)} * nBits + i;
            const DWORD dwBit = (pRow[nBit / 8] >> (7 - nBit % 8)) & 1;
            // Sub-byte pixels read their bits in order; whole bytes are little-endian.
            if (nBits < 8)
                dwValue = (dwValue << 1) | dwBit;
            else
                dwValue |= dwBit << ((i / 8) * 8 + 7 - i % 8);
        }
        return dwValue;
    }

private:
    const BYTE* m_pBlock;
    const CDibData& m_dib;
    std::uint64_t m_nRowBytes = 0;
    std::uint64_t m_nBitsOffset = 0;
};

DWORD ValueMask(WORD wBits) { return wBits >= 32 ? 0xFFFFFFFF : (DWORD{1} << wBits) - 1; }

// What FillSpan stores for a value: at 1 bit any nonzero value is 1.
DWORD SpanStored(DWORD dwValue, WORD wBits)
{
    return wBits == 1 ? DWORD{dwValue != 0} : dwValue & ValueMask(wBits);
}

std::string CheckPixels(CDibData& dib, const CPixelModel& model, CFuzzInput& input)
{
    const int nWidth = dib.GetWidth();
    const int nHeight = dib.GetHeight();
    const WORD wBits = dib.m_wBitCount;
    for (int i = 0; i < 16; ++i) {
        const int x = static_cast<int>(input.Below(static_cast<unsigned>(nWidth)));
        const int y = static_cast<int>(input.Below(static_cast<unsigned>(nHeight)));
        if (dib.GetPixelValue(x, y) != model.Pixel(x, y))
            return "GetPixelValue differs from the model";
        const DWORD dwValue = input.Dword();
        const DWORD dwNeighbour = x + 1 < nWidth ? model.Pixel(x + 1, y) : 0;
        if (!dib.SetPixelValue(x, y, dwValue))
            return "SetPixelValue refused a pixel inside the picture";
        if (model.Pixel(x, y) != (dwValue & ValueMask(wBits)))
            return "SetPixelValue stored other bits than the value's";
        if (x + 1 < nWidth && model.Pixel(x + 1, y) != dwNeighbour)
            return "SetPixelValue changed the next pixel";
    }
    // SetPixel stores the value that stands for the colour, as SetPixelValue would.
    {
        const int x = static_cast<int>(input.Below(static_cast<unsigned>(nWidth)));
        const int y = static_cast<int>(input.Below(static_cast<unsigned>(nHeight)));
        const COLORREF cr = input.Dword() & 0x00FFFFFF;
        const DWORD dwValue = dib.ColorToValue(cr);
        if (dib.SetPixel(x, y, cr) != (dwValue != 0xFFFFFFFF))
            return "SetPixel's result disagrees with ColorToValue";
        if (dwValue != 0xFFFFFFFF && model.Pixel(x, y) != (dwValue & ValueMask(wBits)))
            return "SetPixel stored another value than the colour's";
    }
    // One span, then the four scans over its row.
    const int y = static_cast<int>(input.Below(static_cast<unsigned>(nHeight)));
    const int x1 = static_cast<int>(input.Below(static_cast<unsigned>(nWidth)));
    const int x2 = static_cast<int>(input.Below(static_cast<unsigned>(nWidth)));
    const DWORD dwSpan = input.Dword() & (input.Byte() < 128 ? 0xFF : 0xFFFFFFFE);
    const int xl = std::min(x1, x2), xr = std::max(x1, x2);
    const DWORD dwBefore = xl > 0 ? model.Pixel(xl - 1, y) : 0;
    const DWORD dwAfter = xr + 1 < nWidth ? model.Pixel(xr + 1, y) : 0;
    if (!dib.FillSpan(x1, x2, y, dwSpan))
        return "FillSpan refused a run inside the picture";
    for (int x = xl; x <= xr; ++x) {
        if (model.Pixel(x, y) != SpanStored(dwSpan, wBits))
            return "FillSpan stored another value";
    }
    if ((xl > 0 && model.Pixel(xl - 1, y) != dwBefore) ||
        (xr + 1 < nWidth && model.Pixel(xr + 1, y) != dwAfter))
        return "FillSpan changed a pixel outside its run";
    const int x = static_cast<int>(input.Below(static_cast<unsigned>(nWidth)));
    const DWORD dwScan = input.Byte() < 200 ? model.Pixel(x, y) : input.Dword();
    // 24 and 32 bits compare the whole value, narrower depths its low bits.
    const DWORD dwComparand = wBits >= 24 ? dwScan : SpanStored(dwScan, wBits);
    int nRightEqual = x, nLeftEqual = x, nRightDiffer = x, nLeftDiffer = x;
    while (nRightEqual < nWidth && model.Pixel(nRightEqual, y) == dwComparand)
        ++nRightEqual;
    while (nLeftEqual >= 0 && model.Pixel(nLeftEqual, y) == dwComparand)
        --nLeftEqual;
    while (nRightDiffer < nWidth && model.Pixel(nRightDiffer, y) != dwComparand)
        ++nRightDiffer;
    while (nLeftDiffer >= 0 && model.Pixel(nLeftDiffer, y) != dwComparand)
        --nLeftDiffer;
    if (dwScan == 0xFFFFFFFF)
        return {};
    if (dib.ScanRightEqual(x, y, nWidth - 1, dwScan) != nRightEqual ||
        dib.ScanLeftEqual(x, y, 0, dwScan) != nLeftEqual ||
        dib.ScanRightNotEqual(x, y, nWidth - 1, dwScan) != nRightDiffer ||
        dib.ScanLeftNotEqual(x, y, 0, dwScan) != nLeftDiffer)
        return "a scan differs from the model";
    return {};
}

std::string CheckColorTable(CDibData& dib, CFuzzInput& input)
{
    const UINT nColors = dib.m_nColors;
    if (dib.m_pColorTable == nullptr || nColors == 0)
        return {};
    const UINT uFirst = input.Below(nColors);
    const UINT uCount = 1 + input.Below(std::min<UINT>(nColors - uFirst, 256));
    RGBQUAD colors[256];
    if (!dib.GetColorTable(uFirst, uCount, colors))
        return "GetColorTable refused a range inside the table";
    for (UINT i = 0; i < uCount; ++i)
        colors[i].rgbRed = static_cast<BYTE>(colors[i].rgbRed ^ 0x5A);
    if (!dib.SetColorTable(uFirst, uCount, colors))
        return "SetColorTable refused a range inside the table";
    RGBQUAD back[256];
    if (!dib.GetColorTable(uFirst, uCount, back) ||
        !std::equal(colors, colors + uCount, back, [](const RGBQUAD& a, const RGBQUAD& b) {
            return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
        }))
        return "the colour table did not keep what SetColorTable wrote";
    if (dib.GetColorTable(nColors, 1, back))
        return "GetColorTable read past the table";
    // The nearest entry by the sum of channel differences, lowest on a tie, among the entries
    // the header counts and the depth can index.
    const COLORREF cr = input.Dword() & 0x00FFFFFF;
    const DWORD dwUsed = dib.m_pInfoHeader->biClrUsed != 0 ? dib.m_pInfoHeader->biClrUsed : nColors;
    const DWORD nEntries = std::min({dwUsed, DWORD{nColors}, DWORD{1} << dib.m_wBitCount});
    int nNearest = -1, nBest = 0;
    for (DWORD i = 0; i < nEntries; ++i) {
        const RGBQUAD& q = dib.m_pColorTable[i];
        const int nDistance = std::abs(q.rgbRed - GetRValue(cr)) +
                              std::abs(q.rgbGreen - GetGValue(cr)) +
                              std::abs(q.rgbBlue - GetBValue(cr));
        if (nNearest < 0 || nDistance < nBest) {
            nNearest = static_cast<int>(i);
            nBest = nDistance;
        }
    }
    if (dib.FindNearestColor(cr) != nNearest)
        return "FindNearestColor differs from the model";
    return {};
}

// Attach and every operation on what it attached; empty when every check held.
std::string AttachAndOperate(const BYTE* pData, std::size_t nSize)
{
    {
        CGlobalBlock block = CGlobalBlock::AllocCopy(nSize, pData, nSize);
        if (!block)
            return {};
        CDibData dib;
        if (!dib.Attach(block.Get())) {
            if (dib.m_hDib != nullptr)
                return "a refused block was attached";
            return {};
        }
        block.Release();
        // The checks read their choices from the end of the input, its pixels from the block.
        CFuzzInput choices(pData + nSize / 2, nSize - nSize / 2);
        // A picture of no rows still gets an (empty) row table.
        if (dib.HasRows() && dib.GetWidth() > 0 && dib.GetHeight() > 0) {
            const CPixelModel model(reinterpret_cast<const BYTE*>(dib.m_pInfoHeader), dib);
            std::string failure = CheckPixels(dib, model, choices);
            if (failure.empty())
                failure = CheckColorTable(dib, choices);
            if (!failure.empty())
                return failure;
        }
        // Conversion and quantising walk every pixel: small pictures only.
        const std::uint64_t nPixels = std::uint64_t{static_cast<unsigned>(dib.GetWidth())} *
                                      static_cast<unsigned>(dib.GetHeight());
        if (nPixels <= 4096 || !dib.HasRows()) {
            for (WORD wBits : {1, 2, 4, 8, 16, 24, 32}) {
                std::unique_ptr<CDibData> pConverted(
                    dib.ConvertBitCount(wBits, choices.Byte() & 1));
                if (pConverted && pConverted->GetWidth() != dib.GetWidth())
                    return "a conversion changed the width";
            }
            RGBQUAD palette[256];
            const UINT nFound =
                dib.GetOptimalPalette(palette, 1 + choices.Below(256), 1 + choices.Below(8));
            if (nFound > 256)
                return "GetOptimalPalette found more colours than asked for";
        }
        const CGdiObjectOwner section(dib.CreateSectionBitmap());
        (void)section;
    }
    return {};
}

} // namespace

std::string FuzzAttach(const BYTE* pData, std::size_t nSize)
{
    if (nSize >= 14 && pData[0] == 'B' && pData[1] == 'M') {
        pData += 14;
        nSize -= 14;
    }
    const CFuzzLeakCheck leaks;
    const std::string failure = AttachAndOperate(pData, nSize);
    return failure.empty() ? leaks.Leaks() : failure;
}
