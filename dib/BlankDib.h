// The one way to make a blank picture: a packed DIB of a given size, depth, colour table, masks
// and row order, every pixel 0, in a new movable block.
#pragma once

#include "dib/DibData.h"
#include "platform/win32/GlobalBlock.h"

#include <memory>

// The header of a blank picture of nWidth x nRows pixels at wBitCount bits in one plane:
// BI_BITFIELDS when bBitFields (16 and 32 bits), else BI_RGB; bottom-up unless bTopDown.
BITMAPINFOHEADER BlankDibHeader(LONG nWidth, LONG nRows, WORD wBitCount, bool bTopDown = false,
                                bool bBitFields = false);

// A new zero-filled movable block holding the packed DIB of the header: the header with
// biSizeImage set to the bytes of its rows, the masks (BI_BITFIELDS; zero when pMasks is null),
// room for a full table of the depth (at 8 bits or less) whose first entries are the nColors of
// pColors (at most 2^bits; the others black), then the rows. Null with ERROR_NOT_ENOUGH_MEMORY
// when the layout's sizes outgrow 32 bits, or with the allocator's or the lock's code.
CGlobalBlock CreateBlankDib(BITMAPINFOHEADER header, const RGBQUAD* pColors = nullptr,
                            UINT nColors = 0, const DWORD* pMasks = nullptr);

// CreateBlankDib attached to a new object; null, with nothing left allocated and the failing
// step's code (ERROR_OUTOFMEMORY when the object cannot be had), otherwise.
std::unique_ptr<CDibData> CreateBlankDibData(const BITMAPINFOHEADER& header,
                                             const RGBQUAD* pColors = nullptr, UINT nColors = 0,
                                             const DWORD* pMasks = nullptr);
