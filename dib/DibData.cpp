#include "dib/DibData.h"

#include "dib/DibLayout.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

const CRuntimeClass CDibData::s_runtimeClass = {"CDibData", sizeof(CDibData),
                                                &CObject::s_runtimeClass, nullptr};

const CRuntimeClass* CDibData::GetRuntimeClass() const { return &s_runtimeClass; }

CDibData::~CDibData() { Destroy(); }

namespace {

bool IsUncompressed(DWORD dwCompression)
{
    return dwCompression == BI_RGB || dwCompression == BI_BITFIELDS;
}

// Whether every byte that pixel access at wBitCount bits can address lies inside nBlockSize
// bytes: the rows start at the layout's pixel offset, one row-bytes step apart, and a row is read
// over the larger of its row bytes and the bytes of biWidth pixels (rounded depths can need more
// bytes than the unrounded product gave the row).
bool RowsInBlock(const CDibLayout& layout, LONG nWidth, WORD wBitCount, SIZE_T nBlockSize)
{
    if (!layout.m_bFits || nWidth < 0)
        return false;
    // Rows of 0 bytes (planes x bits a multiple of 65536) would all lie on the same bytes, so any
    // block could claim any number of them.
    if (nWidth > 0 && layout.m_nRows64 != 0 && layout.m_nRowBytes64 == 0)
        return false;
    std::uint64_t nExtent = 0;
    if (layout.m_nRows64 != 0) {
        const std::uint64_t nPixelBytes = (static_cast<std::uint64_t>(nWidth) * wBitCount + 7) / 8;
        nExtent = (layout.m_nRows64 - 1) * layout.m_nRowBytes64 +
                  std::max(layout.m_nRowBytes64, nPixelBytes);
    }
    return layout.m_nBitsOffset + nExtent <= nBlockSize;
}

// Entry y addresses picture row y counted from the top, for either storage order.
void FillRowTable(BYTE** ppRows, BYTE* pBits, LONG nHeight, std::uint64_t nRowBytes)
{
    if (nHeight > 0) {
        for (LONG y = 0; y < nHeight; ++y)
            ppRows[y] = pBits + static_cast<std::size_t>(nHeight - 1 - y) * nRowBytes;
    } else {
        for (LONG y = 0; y < -nHeight; ++y)
            ppRows[y] = pBits + static_cast<std::size_t>(y) * nRowBytes;
    }
}

} // namespace

BOOL CDibData::Attach(HGLOBAL hDib)
{
    if (hDib == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m_hDib != nullptr)
        return FALSE;
    const SIZE_T nBlockSize = GlobalSize(hDib);
    if (nBlockSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* pStart = static_cast<BYTE*>(GlobalLock(hDib));
    if (pStart == nullptr)
        return FALSE;
    auto* pHeader = reinterpret_cast<BITMAPINFOHEADER*>(pStart);
    const CDibLayout layout(pHeader);
    // Uncompressed rows must lie in the block; run-length data attaches before its rows are
    // decoded into the block, so for it only the described size has to fit.
    const bool bRowsInBlock = RowsInBlock(layout, pHeader->biWidth, layout.m_wBitCount, nBlockSize);
    if (pHeader->biSize != sizeof(BITMAPINFOHEADER) || !layout.m_bFits ||
        layout.m_nTotalSize > nBlockSize ||
        (IsUncompressed(layout.m_dwCompression) && !bRowsInBlock)) {
        GlobalUnlock(hDib);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Masks that reach above the pixel's bits would make colours whose values no pixel stores.
    auto* pMasks = layout.m_nMasksOffset != 0
                       ? reinterpret_cast<DWORD*>(pStart + layout.m_nMasksOffset)
                       : nullptr;
    const DWORD dwPixelBits = PixelMask(layout.m_wBitCount);
    if (pMasks != nullptr && ((pMasks[0] | pMasks[1] | pMasks[2]) & ~dwPixelBits) != 0) {
        GlobalUnlock(hDib);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto nRows = static_cast<std::size_t>(layout.m_nRows64);
    std::unique_ptr<BYTE*[]> ppRows;
    if (bRowsInBlock && pHeader->biWidth > 0) {
        ppRows.reset(new (std::nothrow) BYTE*[nRows]);
        if (ppRows == nullptr) {
            GlobalUnlock(hDib);
            SetLastError(ERROR_OUTOFMEMORY);
            return FALSE;
        }
    }

    if (pMasks == nullptr) {
        SetDefaultMasks(layout.m_wBitCount);
    } else {
        // Only a block without any mask takes the default ones; a blue-only layout is kept.
        if (pMasks[0] == 0 && pMasks[1] == 0 && pMasks[2] == 0) {
            SetDefaultMasks(layout.m_wBitCount);
            std::copy(m_dwMask, m_dwMask + 3, pMasks);
        } else {
            for (int i = 0; i < 3; ++i) {
                m_dwMask[i] = pMasks[i];
                const ChannelLayout channel = ChannelOf(m_dwMask[i]);
                m_wShift[i] = channel.wShift;
                m_wLoss[i] = channel.wLoss;
            }
        }
    }

    m_nColors = layout.m_nColors;
    m_hDib = hDib;
    m_pInfoHeader = pHeader;
    m_pBits = pStart + layout.m_nBitsOffset;
    m_wBitCount = layout.m_wBitCount;
    m_pColorTable = layout.m_nColorTableOffset != 0
                        ? reinterpret_cast<RGBQUAD*>(pStart + layout.m_nColorTableOffset)
                        : nullptr;
    if (ppRows != nullptr) {
        m_ppRows = std::move(ppRows);
        FillRowTable(m_ppRows.get(), m_pBits, pHeader->biHeight, layout.m_nRowBytes64);
        m_nPixelWidth = pHeader->biWidth;
        m_nPixelRows = static_cast<int>(nRows);
    }
    return TRUE;
}

HGLOBAL CDibData::Detach()
{
    HGLOBAL hDib = m_hDib;
    if (hDib != nullptr) {
        const DWORD dwError = GetLastError();
        GlobalUnlock(hDib);
        SetLastError(dwError);
        m_hDib = nullptr;
    }
    Destroy();
    return hDib;
}

BOOL CDibData::Destroy()
{
    if (m_hDib != nullptr) {
        const DWORD dwError = GetLastError();
        if (GlobalUnlock(m_hDib) == FALSE)
            GlobalFree(m_hDib);
        SetLastError(dwError);
    }
    m_hDib = nullptr;
    m_pInfoHeader = nullptr;
    m_pBits = nullptr;
    m_ppRows.reset();
    m_pColorTable = nullptr;
    m_wBitCount = 0;
    m_nColors = 0;
    std::fill(m_dwMask, m_dwMask + 3, 0);
    std::fill(m_wShift, m_wShift + 3, 0);
    std::fill(m_wLoss, m_wLoss + 3, 0);
    m_nPixelWidth = 0;
    m_nPixelRows = 0;
    return TRUE;
}

void CDibData::Swap(CDibData& other) noexcept
{
    std::swap(m_hDib, other.m_hDib);
    std::swap(m_pInfoHeader, other.m_pInfoHeader);
    std::swap(m_pBits, other.m_pBits);
    std::swap(m_ppRows, other.m_ppRows);
    std::swap(m_pColorTable, other.m_pColorTable);
    std::swap(m_wBitCount, other.m_wBitCount);
    std::swap(m_nColors, other.m_nColors);
    std::swap(m_dwMask, other.m_dwMask);
    std::swap(m_wShift, other.m_wShift);
    std::swap(m_wLoss, other.m_wLoss);
    std::swap(m_nPixelWidth, other.m_nPixelWidth);
    std::swap(m_nPixelRows, other.m_nPixelRows);
}

void CDibData::SetDefaultMasks(WORD wBitCount)
{
    const PixelFormat* pFormat = FindPixelFormat(wBitCount);
    if (pFormat == nullptr || pFormat->bPalette)
        return;
    for (int i = 0; i < 3; ++i) {
        m_dwMask[i] = pFormat->dwDefaultMask[i];
        m_wShift[i] = pFormat->defaultChannel[i].wShift;
        m_wLoss[i] = pFormat->defaultChannel[i].wLoss;
    }
}

void CDibData::RebuildRowTable()
{
    if (m_hDib == nullptr)
        return;
    auto* pStart = reinterpret_cast<BYTE*>(m_pInfoHeader);
    const SIZE_T nBlockSize = GlobalSize(m_hDib);
    const CDibLayout layout(m_pInfoHeader);
    if (!layout.m_bFits || layout.m_nTotalSize > nBlockSize) {
        // Nothing the header now describes can be trusted to lie in the block.
        m_nColors = 0;
        m_ppRows.reset();
        m_nPixelWidth = 0;
        m_nPixelRows = 0;
        return;
    }
    m_nColors = layout.m_nColors;
    m_pBits = pStart + layout.m_nBitsOffset;
    const LONG nWidth = m_pInfoHeader->biWidth;
    const bool bSameRows =
        m_ppRows != nullptr && layout.m_nRows64 == static_cast<std::uint64_t>(m_nPixelRows);
    if (bSameRows && nWidth > 0 && RowsInBlock(layout, nWidth, m_wBitCount, nBlockSize)) {
        FillRowTable(m_ppRows.get(), m_pBits, m_pInfoHeader->biHeight, layout.m_nRowBytes64);
        m_nPixelWidth = nWidth;
    } else {
        m_ppRows.reset();
        m_nPixelWidth = 0;
        m_nPixelRows = 0;
    }
}
