// CDibData: one device-independent bitmap held as a packed DIB in a locked movable block, with
// constant-time access to its rows (counted from the top whatever the storage order), its colour
// table and its channel layout; pixel, colour and run operations at 1 to 32 bits per pixel;
// conversion between depths; exchange with bitmap handles and files.
//
// Failures are reported by results (FALSE, 0, null, 0xFFFFFFFF) and, where the object detects
// them itself, by the thread's last-error code; nothing throws.
#pragma once

#include "platform/afx/afx.h"
#include "platform/win32/PixelFormat.h"

#include <cstddef>
#include <memory>

class CBitmap;

class CDibData : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CDibData() = default;
    ~CDibData() override;
    CDibData(const CDibData&) = delete;
    CDibData& operator=(const CDibData&) = delete;

    // ---- The object: taking over, giving back and releasing a block ----
    // Takes over a packed DIB (40-byte header) and keeps it locked. Refuses, with the block
    // still the caller's: null (ERROR_INVALID_HANDLE), an attached object (no code), a block
    // under 40 bytes, another header size, sizes that do not fit the block or a height without
    // a 32-bit absolute value, uncompressed rows outside the block or of 0 bytes, masks that reach
    // above the pixel's bits (ERROR_INVALID_PARAMETER), no memory for the row table
    // (ERROR_OUTOFMEMORY). BI_BITFIELDS masks that are all three 0 become the depth's defaults,
    // written into the block; any other masks are taken as they are. A header of another
    // compression (run-length data, whose rows are not yet in the block) whose rows do not lie in
    // the block, and a picture without columns, attach without a row table: pixel and span
    // operations then refuse.
    BOOL Attach(HGLOBAL hDib);
    // Unlocks the block and returns it (null when empty); the object is empty afterwards.
    HGLOBAL Detach();
    // Unlocks the block, frees it unless someone else still locks it, empties the object.
    // Always TRUE; leaves the last-error code as it was.
    BOOL Destroy();
    // 16 bits: 5-5-5; 24 and 32 bits: 8-8-8 in 0x00RRGGBB; other counts change nothing.
    void SetDefaultMasks(WORD wBitCount);
    // Re-derives the colour count, pixel array and row entries after the header was changed in
    // place. A header whose described size no longer fits the block leaves neither colour entries
    // nor a row table; one whose height changed or whose rows leave the block leaves no row table.
    void RebuildRowTable();

    // ---- Pixel access and colour matching ----
    // Pixel values: a table index at 8 bits or less, the raw word at 16 bits and at 32 bits with
    // masks, 0x00RRGGBB at 24 bits and 32-bit BI_RGB. 0xFFFFFFFF means none, in and out.
    // The value standing for cr: the nearest table index, or each channel's top bits placed
    // under its mask (bits outside the masks stay 0).
    DWORD ColorToValue(COLORREF cr) const;
    // The colour of a value; channels narrower than 8 bits come back with zero low bits.
    COLORREF ValueToColor(DWORD dwValue) const;
    // 0xFFFFFFFF outside the picture or without a row table.
    DWORD GetPixelValue(int x, int y) const;
    // Stores the value's low bits for the depth; FALSE (nothing written) outside the picture.
    BOOL SetPixelValue(int x, int y, DWORD dwValue);
    // The same two without the bounds test, for the hot loops that have made it already: the
    // pixel must lie in the picture (0 <= x < biWidth, 0 <= y < |biHeight|, rows attached).
    DWORD GetPixelValueUnchecked(int x, int y) const;
    void SetPixelValueUnchecked(int x, int y, DWORD dwValue);
    COLORREF GetPixel(int x, int y) const;
    BOOL SetPixel(int x, int y, COLORREF cr);
    // Copy uCount entries from entry uFirst. FALSE with ERROR_INVALID_HANDLE when empty, with
    // ERROR_INVALID_PARAMETER for a count of 0 or a null pointer, without a code when the range
    // is not inside the table.
    BOOL GetColorTable(UINT uFirst, UINT uCount, RGBQUAD* pColors) const;
    BOOL SetColorTable(UINT uFirst, UINT uCount, const RGBQUAD* pColors);
    // Index of the entry with the least sum of channel differences, lowest index on a tie, among
    // the header's biClrUsed entries (all when 0) and never one the depth cannot hold; -1 when
    // there is no table (or a null pointer).
    int FindNearestColor(const RGBQUAD* pColor) const;
    int FindNearestColor(COLORREF cr) const;

    // ---- Span primitives ----
    // Sets columns x1..x2 (either order, clipped to the picture) of row y to the value; at 1 bit
    // any nonzero value is 1, at 2 and 4 bits the value's low bits count. FALSE, writing nothing,
    // for 0xFFFFFFFF, no row table, a row outside the picture or a run wholly outside it.
    BOOL FillSpan(int x1, int x2, int y, DWORD dwValue);
    // The first column from x towards the bound whose pixel differs from (Equal) or equals
    // (NotEqual) the value, compared as FillSpan stores it (24 bits: the whole value); the bound
    // is never passed. Bound + 1 (right) or - 1 (left) when none stops the scan, and at once when
    // the start or row is off the picture, the bound is negative or not below the width, the
    // value is 0xFFFFFFFF or there is no row table (saturated at the int range). A start beyond
    // the bound is returned unchanged.
    int ScanRightEqual(int x, int y, int xMax, DWORD dwValue) const;
    int ScanRightNotEqual(int x, int y, int xMax, DWORD dwValue) const;
    int ScanLeftEqual(int x, int y, int xMin, DWORD dwValue) const;
    int ScanLeftNotEqual(int x, int y, int xMin, DWORD dwValue) const;

    // ---- DIB from and to bitmap handles ----
    // Reads the bitmap (a DIB section in its own format, a device-dependent bitmap as bottom-up
    // BI_BITFIELDS at 16 and 32 bits) into a new block and attaches it. FALSE, leaving the object
    // as it was: null pointer (ERROR_INVALID_PARAMETER), no handle (ERROR_INVALID_HANDLE), an
    // attached object (ERROR_ALREADY_INITIALIZED), an undescribable bitmap (ERROR_INVALID_PARAMETER),
    // GetDIBits giving no format (ERROR_BAD_DRIVER_LEVEL) or no rows (its own code). Every device
    // context made is deleted and every block freed on every path.
    BOOL CreateFromBitmap(CBitmap* pBitmap);
    // Writes the pixels into the bitmap, converting to its format; at most the DIB's rows are
    // read. FALSE for an empty object, a null pointer (ERROR_INVALID_PARAMETER), no handle
    // (ERROR_INVALID_HANDLE) or a bitmap that cannot be described or written.
    BOOL CopyToBitmap(CBitmap* pBitmap) const;
    // The same for a handle, which is neither deleted nor kept.
    BOOL CopyToBitmap(HBITMAP hBitmap) const;

    // ---- Bit-depth conversion and palettes ----
    // A new zeroed picture of this geometry and row order at the count rounded up to a supported
    // depth, with a full black table at 8 bits or less and default masks at 16 and 32; the
    // caller owns it. Null when empty (ERROR_INVALID_HANDLE), when the sizes outgrow 32 bits
    // (ERROR_NOT_ENOUGH_MEMORY), or with the allocator's or Attach's code.
    CDibData* CreateBlankCopy(WORD wBitCount) const;
    // A new picture of this one at the rounded depth (the caller owns it): palette depths widened
    // keep table and indices, 16 and 32 bits take every colour to their precision, narrower palette
    // targets the nearest entry of a fixed, grey-ramp or quantised table (lowest index on a tie).
    // A 32-bit pixel with every bit set converts as its channels' colour (opaque white). Null,
    // with nothing left allocated, for an empty or run-length source, the same depth under
    // BI_RGB, a combination not converted, pixels the block does not hold (no row table, columns
    // and rows declared), or a failed allocation.
    CDibData* ConvertBitCount(WORD wBitCount, BOOL bOptimize = FALSE) const;
    // Writes at most nMaxColors octree colours of the picture, at nColorBits bits per channel
    // (1 to 8), in tree order, and returns how many; 0 for an empty object (ERROR_INVALID_HANDLE),
    // bad arguments or pixels the block does not hold (no row table, columns and rows declared;
    // ERROR_INVALID_PARAMETER) or a failed node allocation (ERROR_OUTOFMEMORY, nothing written,
    // the tree freed).
    UINT GetOptimalPalette(RGBQUAD* pColors, UINT nMaxColors, UINT nColorBits) const;

    // ---- DIB sections and bitmap files ----
    // A new DIB section of the picture (the caller deletes it); a 2-bit picture is widened to
    // 4 bits first and the object then holds the 4-bit picture. Null, with the object as it was,
    // when empty or when the section cannot be made (its code).
    HBITMAP CreateSectionBitmap();
    // Loads a ".bmp" file into the empty object and returns a new DIB section of it (the caller
    // deletes it). Pixels start at bfOffBits when that lies beyond the colour table and the rows
    // fit the file; run-length rows are decompressed and the header then says BI_RGB with the
    // decompressed size. Null, with the object empty and nothing left allocated: a null path
    // (ERROR_INVALID_PARAMETER), an attached object (ERROR_ALREADY_INITIALIZED), a file that is
    // missing, short or not "BM" (no code of its own), a compression or planes x bits the
    // pixel operations cannot read (ERROR_INVALID_PARAMETER), a DIB refused by Attach (its code).
    HBITMAP LoadBitmapFile(LPCTSTR pszPath);

    // ---- Geometry and channel layout, for code that walks the pixels itself ----
    // biWidth and the absolute height (0 when empty); the height is worked out here alone.
    int GetWidth() const;
    int GetHeight() const;
    // TRUE when the pixel rows are attached, so that pixel and span operations can work.
    BOOL HasRows() const;
    // The value as a pixel of this picture holds it: its low bits for the depth; 0xFFFFFFFF stays.
    DWORD StoredValue(DWORD dwValue) const;
    // Bits per pixel (0 when empty).
    WORD GetBitCount() const;
    // Row y counted from the top, laid out as PixelFormat.h says; rows attached and
    // 0 <= y < GetHeight().
    BYTE* GetRow(int y) const;
    // The rows' pointers, GetRow(y) at [y]; fixed while the rows stay attached.
    BYTE* const* GetRows() const;
    // Channel i (0 red, 1 green, 2 blue) of a 16- or 32-bit value, or of a 24-bit one under the
    // 8-8-8 layout: ((value & m_dwMask[i]) >> shift) << loss is the channel's 8-bit colour.
    WORD GetChannelShift(int i) const;
    WORD GetChannelLoss(int i) const;

    // ---- State: read by callers, changed only by the operations above ----
    HGLOBAL m_hDib = nullptr;
    BITMAPINFOHEADER* m_pInfoHeader = nullptr;
    BYTE* m_pBits = nullptr;
    std::unique_ptr<BYTE*[]> m_ppRows;
    RGBQUAD* m_pColorTable = nullptr;
    WORD m_wBitCount = 0;
    DWORD m_nColors = 0;
    DWORD m_dwMask[3] = {0, 0, 0};
    WORD m_wShift[3] = {0, 0, 0};
    WORD m_wLoss[3] = {0, 0, 0};

private:
    // A block for pBitmap's DIB, zero-filled but for the rows of a DIB section, which are left
    // unset (bRowsUnset true) for GetDIBits to write.
    HGLOBAL AllocDibBlock(CBitmap* pBitmap, bool& bRowsUnset);

    // Exchanges the whole state of two objects, blocks and locks included; cannot fail.
    void Swap(CDibData& other) noexcept;

    // The scans share one routine; bRight picks the direction, bEqual the sense.
    template <bool bRight, bool bEqual>
    int Scan(int x, int y, int nBound, DWORD dwValue) const;

    // Extents that the row table covers: every byte that pixel access can address for x below
    // m_nPixelWidth and y below m_nPixelRows lies inside the block. Both are 0, and m_ppRows is
    // null, while the block does not hold the rows (run-length data not yet decoded) or the
    // picture has no column; every pixel and span operation then fails as on an empty object.
    // m_nPixelRows is 0 whenever m_ppRows is null, so the pixel and span operations test these
    // bounds alone before they index the row table.
    int m_nPixelWidth = 0;
    int m_nPixelRows = 0;
};

inline DWORD CDibData::GetPixelValueUnchecked(int x, int y) const
{
    return ReadPixelValue(m_ppRows[y], static_cast<std::size_t>(x), m_wBitCount);
}

inline void CDibData::SetPixelValueUnchecked(int x, int y, DWORD dwValue)
{
    WritePixelValue(m_ppRows[y], static_cast<std::size_t>(x), m_wBitCount, dwValue);
}

inline int CDibData::GetWidth() const
{
    return m_pInfoHeader != nullptr ? m_pInfoHeader->biWidth : 0;
}

inline int CDibData::GetHeight() const
{
    if (m_pInfoHeader == nullptr)
        return 0;
    return m_pInfoHeader->biHeight < 0 ? -m_pInfoHeader->biHeight : m_pInfoHeader->biHeight;
}

inline BOOL CDibData::HasRows() const { return m_ppRows != nullptr; }

inline DWORD CDibData::StoredValue(DWORD dwValue) const
{
    return dwValue == 0xFFFFFFFF ? dwValue : dwValue & PixelMask(m_wBitCount);
}
inline WORD CDibData::GetBitCount() const { return m_wBitCount; }

inline BYTE* CDibData::GetRow(int y) const { return m_ppRows[y]; }
inline BYTE* const* CDibData::GetRows() const { return m_ppRows.get(); }

inline WORD CDibData::GetChannelShift(int i) const { return m_wShift[i]; }

inline WORD CDibData::GetChannelLoss(int i) const { return m_wLoss[i]; }
