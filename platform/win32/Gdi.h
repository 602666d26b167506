// The GDI of this platform: bitmaps (device-dependent and DIB sections), memory device contexts,
// blits, pens, brushes, lines, rectangles, clipping and text output through a pluggable renderer.
//
// Every object is named by a handle from the platform's handle tables and is never dereferenced:
// a null, deleted or made-up handle fails cleanly with ERROR_INVALID_HANDLE.
//
// Pixel formats. A device-dependent bitmap (DDB) has the screen's format: 32 bits per pixel,
// rows stored top-down, each pixel the 32-bit word 0x00RRGGBB (bytes blue, green, red, 0);
// GetObject reports it with a null bmBits and GetDIBits describes it as BI_BITFIELDS with the
// masks 0xFF0000 / 0xFF00 / 0xFF. A DIB section has 1, 4, 8, 16, 24 or 32 bits per pixel
// (BI_RGB, or BI_BITFIELDS at 16 and 32) and keeps its rows where the caller can reach them.
// The platform takes no 2-bit DIBs anywhere, nor run-length or DIB_PAL_COLORS ones.
//
// Colour conversion between formats goes through COLORREF: a channel narrower than 8 bits is
// shifted up with zero low bits (the 5-bit value 31 reads as 248); a colour goes to a palette
// format as the nearest table entry (smallest sum of channel differences, lowest index on a tie).
// Two formats that give every pixel value the same meaning (same depth and masks, or the same
// colour table) copy pixel values unchanged.
#pragma once

#include "platform/win32/Types.h"

// ---- Bitmaps ------------------------------------------------------------------------------

// Makes a DIB section of the header's format (biSize 40, 108 or 124; DIB_RGB_COLORS only; no
// file mapping: hSection must be null). The pixels start zeroed; *ppvBits (if given) receives
// their address, valid until the section is deleted, or null on failure. A header that the
// platform cannot take (2 bits, compression other than BI_RGB/BI_BITFIELDS, width <= 0,
// height 0, sizes beyond 2 GiB) gives null with ERROR_INVALID_PARAMETER; memory shortage gives
// null with ERROR_NOT_ENOUGH_MEMORY. hdc is not used.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset);

// Makes a cx x cy bitmap compatible with the bitmap selected into hdc: a DIB section of the same
// format and colour table when that is a DIB section, otherwise (and for a null hdc, the screen)
// a DDB. The pixels start zeroed. cx or cy <= 0: null with ERROR_INVALID_PARAMETER; pixels
// beyond 2 GiB or memory shortage: null with ERROR_NOT_ENOUGH_MEMORY.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);

// Makes a DDB; only the screen's format is taken (nPlanes x nBitCount == 32, else
// ERROR_INVALID_PARAMETER). lpBits, if given, holds the top-down rows of nWidth 32-bit words
// each; otherwise the pixels start zeroed. Sizes fail as for CreateCompatibleBitmap.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);

// Describes a bitmap: with c >= sizeof(DIBSECTION) and a DIB section, fills a DIBSECTION and
// returns its size; otherwise with c >= sizeof(BITMAP) fills a BITMAP and returns its size. A
// null pv returns the size that would be filled. 0 on a bad handle (ERROR_INVALID_HANDLE), a
// non-bitmap object or a buffer too small (ERROR_INVALID_PARAMETER).
int GetObjectA(HANDLE h, int c, LPVOID pv);
inline int GetObject(HANDLE h, int c, LPVOID pv) { return GetObjectA(h, c, pv); }

// Returns OBJ_BITMAP, OBJ_PEN, OBJ_BRUSH, OBJ_MEMDC, or 0 for an unknown handle.
DWORD GetObjectType(HGDIOBJ h);

// Reads the bitmap's pixels as a DIB in the format that lpbmi asks for (1, 4, 8, 16, 24 or 32
// bits; BI_RGB, or BI_BITFIELDS at 16 and 32; bottom-up for a positive biHeight, top-down for a
// negative one). hdc must be a valid device context; usage must be DIB_RGB_COLORS.
// - biBitCount 0 and null lpvBits: fills the header with the bitmap's own format, no table.
// - Always: sets biSizeImage; at 8 bits or less writes the colour table (biClrUsed entries, or
//   all of the depth): the bitmap's own when it is a section of that depth, else the depth's
//   default palette; for BI_BITFIELDS with null lpvBits writes the masks (the bitmap's own at
//   its depth, else 5-5-5 at 16 bits and 8-8-8 at 32). With lpvBits, masks that are all zero
//   are completed the same way, other masks are used as given.
// - lpvBits null: returns nonzero. Otherwise copies scan lines [uStartScan, uStartScan +
//   cScanLines) (counted from the bottom for a bottom-up DIB, from the top for a top-down one;
//   the first one copied lands at lpvBits) and returns the number copied.
// Returns 0 on failure (bad handle: ERROR_INVALID_HANDLE; other: ERROR_INVALID_PARAMETER).
int GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, LPVOID lpvBits,
              LPBITMAPINFO lpbmi, UINT usage);

// Writes scan lines of a DIB in any format GetDIBits delivers into the bitmap (DDB or section),
// converting as needed; lines are counted as in GetDIBits. hdc may be null. Returns the number
// of lines written, 0 on failure.
int SetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, const void* lpvBits,
              const BITMAPINFO* lpbmi, UINT usage);

// Copies entries of the colour table of the DIB section selected into hdc; returns the number
// copied (up to the table's end), 0 when hdc holds no section of 8 bits or less.
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
// Replaces entries of that colour table; returns the number replaced.
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);

// Deletes a bitmap, pen or brush. Stock objects are accepted and stay. An object selected into
// a device context is not deleted: FALSE with ERROR_INVALID_PARAMETER. Bad handle: FALSE.
BOOL DeleteObject(HGDIOBJ ho);

// Registers the bitmap resource nID of the application: a packed DIB (40-byte header, masks,
// colour table, rows) or the same preceded by a 14-byte "BM" file header. The bytes are copied;
// a later registration of the same id replaces the earlier one. FALSE with
// ERROR_INVALID_PARAMETER when the bytes do not hold a DIB the platform can take.
BOOL RegisterBitmapResource(UINT nID, const void* pData, SIZE_T nBytes);

// Makes a DDB of a registered bitmap resource, named by MAKEINTRESOURCE(id); the application has
// one resource table, so hInstance is not looked at. Null with ERROR_RESOURCE_NAME_NOT_FOUND
// for an unknown id or a string name.
HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
inline HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName)
{
    return LoadBitmapA(hInstance, lpBitmapName);
}

// IMAGE_BITMAP only, cx and cy 0. With LR_LOADFROMFILE reads the ".bmp" file at name (run-length
// files decompressed; null for 2-bit files and files that cannot be read); otherwise loads a
// registered resource. LR_CREATEDIBSECTION gives a DIB section with a 40-byte header, else a DDB
// (null with ERROR_NOT_ENOUGH_MEMORY when its 32-bit pixels would take more than 2 GiB).
HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
inline HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    return LoadImageA(hInst, name, type, cx, cy, fuLoad);
}

// This platform's access to a DDB's pixels for the window system: the address of its top-down
// rows of 32-bit words 0x00RRGGBB (byte order blue, green, red, unused) and, in *plStride, the
// bytes per row. Null for a DIB section (GetObject gives its bmBits) or a bad handle.
LPVOID GetDeviceBitmapSurface(HBITMAP hbm, LONG* plStride);

// ---- Pens and brushes ---------------------------------------------------------------------

// Makes a pen; PS_SOLID and PS_NULL styles; a width below 1 is taken as 1.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

// WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
// BLACK_PEN, NULL_PEN; null for any other index.
HGDIOBJ GetStockObject(int i);

// ---- Device contexts ----------------------------------------------------------------------

// Makes a memory device context compatible with hdc (null: the screen). It starts with a stock
// 1 x 1 DDB, BLACK_PEN, WHITE_BRUSH, R2_COPYPEN, white background, black text, OPAQUE, both
// origins at (0, 0), the current position (0, 0) and no clip region (the whole surface).
HDC CreateCompatibleDC(HDC hdc);

// Deletes the context; the objects selected into it are released, not deleted.
BOOL DeleteDC(HDC hdc);

// Selects a bitmap, pen or brush and returns the object of that kind it replaces; null on
// failure (bad handle, or a bitmap already selected into another context). Selecting a bitmap
// keeps the clip region, which always applies within the bitmap's bounds.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);

int SetROP2(HDC hdc, int rop2); // R2_BLACK (1) to R2_WHITE (16); returns the previous, 0 on failure
int GetROP2(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color); // returns the previous, CLR_INVALID on failure
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetBkMode(HDC hdc, int mode); // OPAQUE or TRANSPARENT; returns the previous, 0 on failure
int GetBkMode(HDC hdc);

// Logical coordinates (MM_TEXT): device = logical - window origin + viewport origin.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt);

// ---- Clipping -----------------------------------------------------------------------------
// The clip region is a set of rectangles in device coordinates; without one, the whole
// surface. Drawing never leaves the region nor the selected bitmap.

// Removes the rectangle (logical coordinates, right and bottom excluded) from the region.
// Returns NULLREGION, SIMPLEREGION or COMPLEXREGION for what is left, ERROR on failure.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// Keeps only the part of the region inside the rectangle.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// A null hrgn removes the clip region; region objects are not provided (ERROR for any other).
int SelectClipRgn(HDC hdc, HRGN hrgn);
// The smallest rectangle around the visible part of the region, in logical coordinates.
int GetClipBox(HDC hdc, LPRECT lprect);

// ---- Pixels, lines and rectangles ---------------------------------------------------------

// The colour of the pixel; CLR_INVALID outside the bitmap or the clip region. Pure black is 0.
COLORREF GetPixel(HDC hdc, int x, int y);
// Sets the pixel (nearest colour on a palette bitmap); returns the colour set, CLR_INVALID when
// nothing was set.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// Draws from the current position to (x, y) with the pen and the raster operation, leaving the
// end point unpainted, and makes (x, y) the current position. A pen of width w paints a w x w
// square around each point of the line; every pixel is painted once, so R2_XORPEN twice undoes.
BOOL LineTo(HDC hdc, int x, int y);

// Outlines the rectangle with the pen (the outline's centre runs along columns left and
// right - 1, rows top and bottom - 1; a wide pen spreads to both sides) and fills the inside with
// the brush (nothing with NULL_BRUSH). Each pixel is painted once.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);

// ---- Blits --------------------------------------------------------------------------------

// Copies between the bitmaps of two contexts of any formats; SRCCOPY only (other codes: FALSE
// with ERROR_INVALID_PARAMETER). StretchBlt maps destination pixel i of a row to source pixel
// i * wSrc / wDest, so an integer factor paints each source pixel as a block; extents of opposite
// signs mirror. Destination pixels whose source lies outside the source bitmap stay unchanged.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop);

// ---- Text ---------------------------------------------------------------------------------
// Text goes through the renderer installed with SetTextRenderer (platform/win32/TextRenderer.h).
// Without one no text is drawn: TabbedTextOut returns 0 and ExtTextOut draws only its rectangle.

// With ETO_OPAQUE fills *lprect with the background colour; then draws the text at (x, y).
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                 const INT* lpDx);
inline BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                       UINT c, const INT* lpDx)
{
    return ExtTextOutA(hdc, x, y, options, lprect, lpString, c, lpDx);
}

// Draws the text with its top-left at (x, y), tabs expanded (no stops: every 8 average character
// widths; one stop: that interval; more: those positions, relative to nTabOrigin). In OPAQUE mode
// the text's box is filled with the background colour. Returns the box's width in the low word
// and height in the high word; 0 without a text renderer or on failure.
LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                    const INT* lpnTabStopPositions, int nTabOrigin);
inline LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                          const INT* lpnTabStopPositions, int nTabOrigin)
{
    return TabbedTextOutA(hdc, x, y, lpString, chCount, nTabPositions, lpnTabStopPositions,
                          nTabOrigin);
}

// ---- Diagnostics of this platform (not of the real one) -----------------------------------
// The number of live GDI objects (stock objects excluded) and device contexts, so that tests
// can prove that every path deletes what it made.
SIZE_T GdiObjectCount();
SIZE_T DeviceContextCount();
