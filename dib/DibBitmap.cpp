#include "dib/DibData.h"
#include "dib/DibLayout.h"

#include "platform/afx/Bitmap.h"
#include "platform/win32/DCSelection.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalBlock.h"
#include "platform/win32/GlobalLock.h"
#include "platform/win32/MemoryDC.h"

#include <algorithm>
#include <cstring>

namespace {

// A CBitmap around a handle that it neither deletes nor keeps.
class CBorrowedBitmap {
public:
    explicit CBorrowedBitmap(HBITMAP hBitmap)
    {
        if (hBitmap != nullptr)
            m_bitmap.Attach(hBitmap);
    }
    ~CBorrowedBitmap() { m_bitmap.Detach(); }
    CBorrowedBitmap(const CBorrowedBitmap&) = delete;
    CBorrowedBitmap& operator=(const CBorrowedBitmap&) = delete;

    CBitmap* Get() { return &m_bitmap; }

private:
    CBitmap m_bitmap;
};

HBITMAP HandleOf(const CBitmap& bitmap) { return static_cast<HBITMAP>(bitmap.GetSafeHandle()); }

UINT RowCount(LONG nHeight)
{
    return nHeight < 0 ? 0u - static_cast<UINT>(nHeight) : static_cast<UINT>(nHeight);
}

// Rows of nWidth pixels fill the layout's rows exactly: no padding, no part-used last byte.
bool FillsRows(const CDibLayout& layout, LONG nWidth)
{
    return nWidth > 0 &&
           static_cast<std::uint64_t>(nWidth) * layout.m_wBitCount == layout.m_nRowBytes64 * 8;
}

// The rows of the DIB section hBitmap when they are laid out as header and layout describe
// them (the same size, depth, compression and row order), else null; ds receives the section.
BYTE* SameRows(HBITMAP hBitmap, const BITMAPINFOHEADER& header, const CDibLayout& layout,
               DIBSECTION& ds)
{
    ds = DIBSECTION{};
    if (GetObjectA(hBitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) ||
        ds.dsBm.bmBits == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& own = ds.dsBmih;
    const bool bSame = own.biWidth == header.biWidth && own.biHeight == header.biHeight &&
                       own.biBitCount == header.biBitCount &&
                       own.biCompression == header.biCompression &&
                       static_cast<std::uint64_t>(ds.dsBm.bmWidthBytes) == layout.m_nRowBytes64;
    return bSame ? static_cast<BYTE*>(ds.dsBm.bmBits) : nullptr;
}

// The rows of the DIB section hBitmap when SetDIBits from a DIB of header, its nColors colours
// at pColors, would copy every byte of them as they are: the same layout and value meaning (the
// same masks, or the same colours), rows that their pixels fill exactly. Else null.
BYTE* SameSectionRows(HBITMAP hBitmap, const BITMAPINFOHEADER& header, const RGBQUAD* pColors,
                      DWORD nColors)
{
    const CDibLayout layout(&header);
    if (!layout.m_bFits || !FillsRows(layout, header.biWidth))
        return nullptr;
    DIBSECTION ds;
    BYTE* const pRows = SameRows(hBitmap, header, layout, ds);
    if (pRows == nullptr)
        return nullptr;
    if (header.biCompression == BI_BITFIELDS) {
        DWORD masks[3];
        std::memcpy(masks, reinterpret_cast<const BYTE*>(&header) + header.biSize, sizeof masks);
        return std::memcmp(masks, ds.dsBitfields, sizeof masks) == 0 ? pRows : nullptr;
    }
    if (layout.m_wBitCount > 8)
        return pRows;
    RGBQUAD own[256];
    UINT nOwn = 0;
    CMemoryDC dc;
    if (dc.Get() != nullptr) {
        const CDCSelection selection(dc.Get(), hBitmap);
        if (selection.IsSelected())
            nOwn = GetDIBColorTable(dc.Get(), 0, 256, own);
    }
    if (nOwn != nColors || pColors == nullptr)
        return nullptr;
    for (UINT i = 0; i < nOwn; ++i) {
        if (own[i].rgbRed != pColors[i].rgbRed || own[i].rgbGreen != pColors[i].rgbGreen ||
            own[i].rgbBlue != pColors[i].rgbBlue)
            return nullptr;
    }
    return pRows;
}

// Zeroes the last four bytes of every row of nWidth pixels: the bytes and bits GetDIBits may
// leave as they were. Rows that their pixels fill exactly have none, and are left alone.
void ClearRowEnds(BYTE* pBits, const CDibLayout& layout, LONG nWidth)
{
    const std::size_t nRowBytes = static_cast<std::size_t>(layout.m_nRowBytes64);
    if (nRowBytes < 4 || FillsRows(layout, nWidth))
        return;
    for (std::uint64_t y = 0; y < layout.m_nRows64; ++y)
        std::memset(pBits + y * nRowBytes + nRowBytes - 4, 0, 4);
}

} // namespace

HGLOBAL CDibData::AllocDibBlock(CBitmap* pBitmap, bool& bRowsUnset)
{
    bRowsUnset = false;
    if (pBitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HBITMAP hBitmap = HandleOf(*pBitmap);
    if (hBitmap == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (m_hDib != nullptr) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return nullptr;
    }
    DIBSECTION ds{};
    if (GetObjectA(hBitmap, sizeof(ds), &ds) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool bSection = ds.dsBm.bmBits != nullptr;
    BITMAPINFOHEADER header{};
    if (bSection) {
        header = ds.dsBmih;
    } else {
        header.biSize = sizeof(header);
        header.biWidth = ds.dsBm.bmWidth;
        header.biHeight = ds.dsBm.bmHeight;
        header.biPlanes = ds.dsBm.bmPlanes;
        header.biBitCount = ds.dsBm.bmBitsPixel;
        const WORD wBits = CDibLayout(&header).m_wBitCount;
        const unsigned nProduct = static_cast<unsigned>(header.biPlanes) * header.biBitCount;
        header.biCompression = wBits == 16 || wBits == 32 ? BI_BITFIELDS : BI_RGB;
        header.biClrUsed = nProduct <= 8 ? DWORD{1} << nProduct : 0;
    }
    const CDibLayout layout(&header);
    if (!layout.m_bFits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const std::uint64_t nRowsEnd = layout.m_nBitsOffset + layout.m_nRowsSize64;
    if (!bSection || layout.m_nBitsOffset < sizeof(header) || nRowsEnd > layout.m_nFullSize) {
        // A device bitmap's masks and colour table are left for GetDIBits; its rows start zero.
        return CGlobalBlock::AllocCopy(layout.m_nFullSize, &header, sizeof(header)).Release();
    }
    // A section's rows are left unset: GetDIBits writes every one of them, and CreateFromBitmap
    // clears each row's last four bytes first (its padding and any part-written last byte), so
    // the block ends up as a zero-filled one would without a sweep over the picture's bytes.
    CGlobalBlock block = CGlobalBlock::Alloc(GMEM_MOVEABLE, layout.m_nFullSize);
    if (!block)
        return nullptr;
    CGlobalLock lock(block.Get());
    if (lock.Get() == nullptr)
        return nullptr;
    std::memcpy(lock.Get(), &header, sizeof(header));
    std::memset(lock.Get() + sizeof(header), 0, layout.m_nBitsOffset - sizeof(header));
    std::memset(lock.Get() + nRowsEnd, 0, static_cast<std::size_t>(layout.m_nFullSize - nRowsEnd));
    bRowsUnset = true;
    if (layout.m_nMasksOffset != 0)
        std::memcpy(lock.Get() + layout.m_nMasksOffset, ds.dsBitfields, sizeof(ds.dsBitfields));
    if (layout.m_nColorTableOffset != 0) {
        // The block has room for a full table of the depth, whatever the header counts.
        const UINT nEntries = std::min<DWORD>(layout.m_nColors, DWORD{1} << layout.m_wBitCount);
        CMemoryDC dc;
        if (dc.Get() != nullptr) {
            const CDCSelection selection(dc.Get(), hBitmap);
            if (selection.IsSelected()) {
                GetDIBColorTable(
                    dc.Get(), 0, nEntries,
                    reinterpret_cast<RGBQUAD*>(lock.Get() + layout.m_nColorTableOffset));
            }
        }
    }
    lock.Unlock();
    return block.Release();
}

BOOL CDibData::CreateFromBitmap(CBitmap* pBitmap)
{
    bool bRowsUnset = false;
    CGlobalBlock block(AllocDibBlock(pBitmap, bRowsUnset));
    if (!block)
        return FALSE;
    const HBITMAP hBitmap = HandleOf(*pBitmap);
    {
        CGlobalLock lock(block.Get());
        if (lock.Get() == nullptr)
            return FALSE;
        auto* pInfo = reinterpret_cast<BITMAPINFO*>(lock.Get());
        const CMemoryDC dc;
        if (dc.Get() == nullptr)
            return FALSE;
        const UINT nRows = RowCount(pInfo->bmiHeader.biHeight);
        if (GetDIBits(dc.Get(), hBitmap, 0, nRows, nullptr, pInfo, DIB_RGB_COLORS) == 0 ||
            pInfo->bmiHeader.biSizeImage == 0) {
            SetLastError(ERROR_BAD_DRIVER_LEVEL);
            return FALSE;
        }
        // The completed header must still describe rows that fit the block made for it.
        const CDibLayout layout(&pInfo->bmiHeader);
        if (!layout.m_bFits ||
            layout.m_nBitsOffset + layout.m_nRowsSize64 > GlobalSize(block.Get())) {
            SetLastError(ERROR_BAD_DRIVER_LEVEL);
            return FALSE;
        }
        BYTE* const pBits = lock.Get() + layout.m_nBitsOffset;
        // A section whose rows its pixels fill exactly is read in one copy: the header is its
        // own, so GetDIBits would copy every byte of its rows as they are.
        DIBSECTION ds;
        const BYTE* const pSectionRows = bRowsUnset && FillsRows(layout, pInfo->bmiHeader.biWidth)
                                             ? SameRows(hBitmap, pInfo->bmiHeader, layout, ds)
                                             : nullptr;
        if (pSectionRows != nullptr) {
            std::memcpy(pBits, pSectionRows, static_cast<std::size_t>(layout.m_nRowsSize64));
        } else {
            if (bRowsUnset)
                ClearRowEnds(pBits, layout, pInfo->bmiHeader.biWidth);
            if (GetDIBits(dc.Get(), hBitmap, 0, nRows, pBits, pInfo, DIB_RGB_COLORS) == 0)
                return FALSE;
        }
    }
    if (!Attach(block.Get()))
        return FALSE;
    block.Release();
    return TRUE;
}

BOOL CDibData::CopyToBitmap(CBitmap* pBitmap) const
{
    if (m_hDib == nullptr) {
        if (pBitmap == nullptr)
            SetLastError(ERROR_INVALID_PARAMETER);
        else if (HandleOf(*pBitmap) == nullptr)
            SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (pBitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const HBITMAP hBitmap = HandleOf(*pBitmap);
    BITMAP bm{};
    if (GetObjectA(hBitmap, sizeof(bm), &bm) == 0) {
        if (hBitmap == nullptr)
            SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A header changed in place may describe colours or rows beyond the block.
    if (!CDibLayout(m_pInfoHeader).FitsBlock(GlobalSize(m_hDib))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The target is expected to have the DIB's height; a taller one gets only the DIB's rows, so
    // the pixels are never read beyond the DIB.
    const UINT nLines = std::min(RowCount(bm.bmHeight), RowCount(m_pInfoHeader->biHeight));
    // A section laid out as this DIB, with its colours, takes the rows in one copy.
    if (BYTE* pRows = SameSectionRows(hBitmap, *m_pInfoHeader, m_pColorTable, m_nColors)) {
        std::memcpy(pRows, m_pBits,
                    static_cast<std::size_t>(CDibLayout(m_pInfoHeader).m_nRowsSize64));
        return TRUE;
    }
    return SetDIBits(nullptr, hBitmap, 0, nLines, m_pBits,
                     reinterpret_cast<const BITMAPINFO*>(m_pInfoHeader), DIB_RGB_COLORS) != 0;
}

BOOL CDibData::CopyToBitmap(HBITMAP hBitmap) const
{
    CBorrowedBitmap bitmap(hBitmap);
    return CopyToBitmap(bitmap.Get());
}
