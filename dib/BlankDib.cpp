/*
 * Builds zero-filled packed DIBs in movable global blocks. CDibLayout turns the header into a
 * block size and offsets, the masks and colours are copied in under a lock, and the rows keep
 * their zeros. The CDibData form then attaches the finished block to a new object.
 */
#include "dib/BlankDib.h"

#include "dib/DibLayout.h"
#include "platform/win32/GlobalLock.h"

#include <algorithm>
#include <cstring>
#include <new>

BITMAPINFOHEADER BlankDibHeader(LONG nWidth, LONG nRows, WORD wBitCount, bool bTopDown,
                                bool bBitFields)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = nWidth;
    header.biHeight = bTopDown ? -nRows : nRows;
    header.biPlanes = 1;
    header.biBitCount = wBitCount;
    header.biCompression = bBitFields ? BI_BITFIELDS : BI_RGB;
    return header;
}

CGlobalBlock CreateBlankDib(BITMAPINFOHEADER header, const RGBQUAD* pColors, UINT nColors,
                            const DWORD* pMasks)
{
    header.biSizeImage = 0;
    const CDibLayout layout(&header);
    if (!layout.m_bFits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return CGlobalBlock();
    }
    // Must be set before AllocCopy, which copies this header into the block.
    header.biSizeImage = layout.m_nImageSize;
    CGlobalBlock block = CGlobalBlock::AllocCopy(layout.m_nFullSize, &header, sizeof(header));
    // Without masks or colours there is nothing more to write, so the lock is skipped.
    if (!block || (pMasks == nullptr && pColors == nullptr))
        return block;
    const CGlobalLock lock(block.Get());
    if (lock.Get() == nullptr)
        return CGlobalBlock();
    if (pMasks != nullptr && layout.m_nMasksOffset != 0)
        std::memcpy(lock.Get() + layout.m_nMasksOffset, pMasks, 3 * sizeof(DWORD));
    if (pColors != nullptr && layout.m_nColorTableOffset != 0) {
        // Never past the table the header counts, nor past the full table the block has room for.
        const DWORD nEntries =
            std::min({DWORD{nColors}, layout.m_nColors, DWORD{1} << layout.m_wBitCount});
        // For 20 colours offered to a 4-bit header that counts 16, min(20, 16, 16) copies 16
        // entries, 64 bytes.
        std::memcpy(lock.Get() + layout.m_nColorTableOffset, pColors, nEntries * sizeof(RGBQUAD));
    }
    return block;
}

std::unique_ptr<CDibData> CreateBlankDibData(const BITMAPINFOHEADER& header, const RGBQUAD* pColors,
                                             UINT nColors, const DWORD* pMasks)
{
    CGlobalBlock block = CreateBlankDib(header, pColors, nColors, pMasks);
    if (!block)
        return nullptr;
    std::unique_ptr<CDibData> pDib(new (std::nothrow) CDibData);
    if (!pDib) {
        SetLastError(ERROR_OUTOFMEMORY);
        return nullptr;
    }
    if (!pDib->Attach(block.Get()))
        return nullptr;
    // Given up only after Attach succeeds: until then block frees the memory on failure,
    // afterwards the object's Destroy does.
    block.Release();
    return pDib;
}
