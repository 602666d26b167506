#include "dib/DibData.h"
#include "dib/DibLayout.h"
#include "platform/win32/GlobalBlock.h"
#include "platform/win32/GlobalLock.h"

#include "platform/afx/File.h"
#include "platform/afx/FileException.h"
#include "platform/win32/BitmapFileDecoder.h"
#include "platform/win32/Gdi.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Moves the pixel array of a file's packed DIB to where its layout puts it when the file header
// says the pixels start later (a gap after the colour table) and the pixels from there still fit
// the bytes read: the rows (rows x row bytes, whatever biSizeImage says) of an uncompressed
// picture, biSizeImage bytes of run-length data. Files without a gap are left as they are.
void HonourPixelOffset(BYTE* pDib, SIZE_T nBytes, const CBitmapFileHeaders& headers)
{
    if (!headers.bOffsetFromFile)
        return;
    const CDibLayout layout(reinterpret_cast<const BITMAPINFOHEADER*>(pDib));
    const std::uint64_t nFileOffset = headers.nPixelOffset - sizeof(BITMAPFILEHEADER);
    const bool bRows = layout.m_dwCompression == BI_RGB || layout.m_dwCompression == BI_BITFIELDS;
    const std::uint64_t nPixelBytes = bRows ? layout.m_nRowsSize64 : layout.m_nImageSize;
    if (!layout.m_bFits || nFileOffset <= layout.m_nBitsOffset ||
        nFileOffset + nPixelBytes > nBytes)
        return;
    std::memmove(pDib + layout.m_nBitsOffset, pDib + nFileOffset,
                 static_cast<std::size_t>(nPixelBytes));
}

// Whether the object would read the file's packed DIB as the picture it is: a compression that
// the pixel operations or the loading serve, and planes x bits of a depth that pixel access uses
// (other products give rows sized for fewer bits than the pixels are read with).
bool IsReadableHeader(const BITMAPINFOHEADER& header)
{
    const DWORD dwCompression = header.biCompression;
    if (dwCompression != BI_RGB && dwCompression != BI_BITFIELDS && dwCompression != BI_RLE8 &&
        dwCompression != BI_RLE4)
        return false;
    const unsigned nProduct = static_cast<WORD>(unsigned{header.biPlanes} * header.biBitCount);
    return nProduct == 1 || nProduct == 2 || nProduct == 4 || nProduct == 8 || nProduct == 16 ||
           nProduct == 24 || nProduct == 32;
}

// The picture rows of a DIB section, row y counted from the top, for copying out of it.
const BYTE* SectionRow(const DIBSECTION& ds, const CDibLayout& layout, int y)
{
    const auto nRows = static_cast<std::size_t>(layout.m_nRows64);
    const auto nY = static_cast<std::size_t>(y);
    const std::size_t nStored = ds.dsBmih.biHeight > 0 ? nRows - 1 - nY : nY;
    return static_cast<const BYTE*>(ds.dsBm.bmBits) +
           nStored * static_cast<std::size_t>(layout.m_nRowBytes64);
}

// Replaces the run-length data of the object's block by the section's decompressed rows. The
// header is made to say what the block then holds (BI_RGB, the decompressed size) before the
// block is grown to its own layout and attached again, and the rows are placed by that layout.
// False when the section cannot be described, has other rows, or the block cannot be grown or
// attached; the block is then freed and the object left empty.
bool AttachDecompressedRows(CDibData& dib, HBITMAP hSection)
{
    DIBSECTION ds{};
    if (GetObjectA(hSection, sizeof(ds), &ds) == 0 || ds.dsBm.bmBits == nullptr)
        return false;
    const CDibLayout sectionLayout(&ds.dsBmih);
    CGlobalBlock block(dib.Detach());
    BITMAPINFOHEADER header{};
    {
        CGlobalLock lock(block.Get());
        if (lock.Get() == nullptr)
            return false;
        auto* pHeader = reinterpret_cast<BITMAPINFOHEADER*>(lock.Get());
        pHeader->biCompression = BI_RGB;
        pHeader->biSizeImage = 0;
        pHeader->biSizeImage = CDibLayout(pHeader).m_nImageSize;
        header = *pHeader;
    }
    const CDibLayout layout(&header);
    const bool bSameRows = layout.m_bFits && sectionLayout.m_bFits &&
                           layout.m_wBitCount == sectionLayout.m_wBitCount &&
                           header.biWidth == ds.dsBmih.biWidth &&
                           layout.m_nRows64 == sectionLayout.m_nRows64 &&
                           layout.m_nRowBytes64 == sectionLayout.m_nRowBytes64;
    if (!bSameRows ||
        GlobalReAlloc(block.Get(), layout.m_nTotalSize, GMEM_MOVEABLE | GMEM_ZEROINIT) == nullptr ||
        !dib.Attach(block.Get()))
        return false;
    block.Release();
    // Without columns there is no row table and nothing to copy.
    const auto nRows = static_cast<int>(layout.m_nRows64);
    for (int y = 0; dib.m_ppRows != nullptr && y < nRows; ++y)
        std::memcpy(dib.m_ppRows[y], SectionRow(ds, sectionLayout, y),
                    static_cast<std::size_t>(layout.m_nRowBytes64));
    return true;
}

} // namespace

HBITMAP CDibData::CreateSectionBitmap()
{
    if (m_hDib == nullptr)
        return nullptr;
    // A header changed in place may describe colours or rows beyond the block.
    if (!CDibLayout(m_pInfoHeader).FitsBlock(GlobalSize(m_hDib))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP hSection = nullptr;
    if (m_wBitCount == 2) {
        // The platform's sections have no 2-bit format: the object moves to 4 bits with it.
        std::unique_ptr<CDibData> pWide(ConvertBitCount(4, FALSE));
        if (!pWide)
            return nullptr;
        void* pvBits = nullptr;
        hSection =
            CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(pWide->m_pInfoHeader),
                             DIB_RGB_COLORS, &pvBits, nullptr, 0);
        if (hSection == nullptr)
            return nullptr;
        // The object takes the 4-bit picture only now that nothing can fail any more, so a
        // failed call leaves it as it was; the 2-bit picture goes with pWide.
        Swap(*pWide);
    } else {
        void* pvBits = nullptr;
        hSection = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(m_pInfoHeader),
                                    DIB_RGB_COLORS, &pvBits, nullptr, 0);
        if (hSection == nullptr)
            return nullptr;
    }
    CopyToBitmap(hSection);
    return hSection;
}

HBITMAP CDibData::LoadBitmapFile(LPCTSTR pszPath)
{
    if (pszPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (m_hDib != nullptr) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return nullptr;
    }

    CGlobalBlock block;
    try {
        CFile file(pszPath, CFile::modeRead);
        BITMAPFILEHEADER fileHeader{};
        if (file.Read(&fileHeader, sizeof(fileHeader)) < sizeof(fileHeader) ||
            fileHeader.bfType != BITMAP_FILE_TYPE) {
            file.Close();
            return nullptr;
        }
        const ULONGLONG nLength = file.GetLength();
        // Every layout size is 32 bits: a longer DIB could never be attached.
        if (nLength < sizeof(fileHeader) || nLength - sizeof(fileHeader) > 0xFFFFFFFFull) {
            file.Close();
            return nullptr;
        }
        const auto nBytes = static_cast<UINT>(nLength - sizeof(fileHeader));
        block = CGlobalBlock::Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nBytes);
        if (!block)
            return nullptr;
        CGlobalLock lock(block.Get());
        if (lock.Get() == nullptr)
            return nullptr;
        const UINT nRead = file.Read(lock.Get(), nBytes);
        file.Close();
        // Headers of another size, or cut short, are left for Attach to refuse.
        CBitmapFileHeaders headers;
        if (ReadBitmapFileHeaders(fileHeader, lock.Get(), nRead, headers) &&
            headers.info.biSize == sizeof(BITMAPINFOHEADER)) {
            if (!IsReadableHeader(headers.info)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            HonourPixelOffset(lock.Get(), nRead, headers);
        }
    } catch (const CFileException&) {
        // The lock and the block are released by their owners on the way out.
        return nullptr;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_OUTOFMEMORY);
        return nullptr;
    }

    if (!Attach(block.Get()))
        return nullptr;
    block.Release();

    auto hSection = static_cast<HBITMAP>(
        LoadImageA(nullptr, pszPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (hSection == nullptr)
        hSection = CreateSectionBitmap();
    if (hSection == nullptr) {
        Destroy();
        return nullptr;
    }

    const DWORD dwCompression = m_pInfoHeader->biCompression;
    if ((dwCompression == BI_RLE8 || dwCompression == BI_RLE4) &&
        !AttachDecompressedRows(*this, hSection)) {
        Destroy();
        DeleteObject(hSection);
        return nullptr;
    }
    return hSection;
}
