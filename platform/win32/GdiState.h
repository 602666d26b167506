// The GDI's objects and device contexts as the platform keeps them in its handle tables.
// Internal to the platform's GDI; callers use the handles of platform/win32/Gdi.h.
#pragma once

#include "platform/win32/DibFormat.h"
#include "platform/win32/Types.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

struct FreeBytes {
    void operator()(BYTE* p) const { std::free(p); }
};

struct BitmapObject {
    DibFormat format;
    std::unique_ptr<BYTE, FreeBytes> pBits; // format.ImageSize() bytes (at least one)
    bool bSection = false;
    BITMAPINFOHEADER bmih{}; // a section's header as GetObject reports it

    BYTE* Row(LONG y) const { return pBits.get() + format.RowOffset(y); }
};

struct PenObject {
    int nStyle = PS_SOLID;
    int nWidth = 1;
    COLORREF crColor = 0;
};

struct BrushObject {
    bool bNull = false;
    COLORREF crColor = 0;
};

struct GdiObject {
    DWORD dwType = 0; // OBJ_BITMAP, OBJ_PEN or OBJ_BRUSH
    bool bStock = false;
    int nSelections = 0; // device contexts that hold the object now (at most one for a bitmap)
    BitmapObject bitmap;
    PenObject pen;
    BrushObject brush;
};

struct DeviceContext {
    HBITMAP hBitmap = nullptr;
    HPEN hPen = nullptr;
    HBRUSH hBrush = nullptr;
    int nRop2 = R2_COPYPEN;
    COLORREF crBk = RGB(255, 255, 255);
    COLORREF crText = RGB(0, 0, 0);
    int nBkMode = OPAQUE;
    POINT ptPosition{0, 0};
    POINT ptViewportOrg{0, 0};
    POINT ptWindowOrg{0, 0};
    bool bHasClip = false;
    std::vector<RECT> clip; // disjoint rectangles in device coordinates, when bHasClip

    POINT ToDevice(int x, int y) const
    {
        return POINT{x - ptWindowOrg.x + ptViewportOrg.x, y - ptWindowOrg.y + ptViewportOrg.y};
    }
    // The rectangle with corners (x1, y1) and (x2, y2) in device coordinates, with left <= right
    // and top <= bottom.
    RECT ToDevice(int x1, int y1, int x2, int y2) const
    {
        const POINT a = ToDevice(x1, y1);
        const POINT b = ToDevice(x2, y2);
        return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
};

// Lookups: null with ERROR_INVALID_HANDLE for an unknown handle (or one of another kind). The
// pointers stay valid until the handle is deleted; the GDI is used from one thread.
GdiObject* FindGdiObject(HGDIOBJ h);
BitmapObject* FindBitmap(HBITMAP h);
DeviceContext* FindDC(HDC h);

// The stock 1 x 1 DDB that a new memory device context holds.
HBITMAP DefaultBitmap();

// Makes a zeroed bitmap of the format; a section when bSection (with bmih as its header).
// Null with ERROR_NOT_ENOUGH_MEMORY when a row has no size (nStride 0), the pixels would take
// more than kMaxImageBytes, or memory is short; nothing is allocated then.
HBITMAP AddBitmap(DibFormat format, bool bSection, const BITMAPINFOHEADER* pbmih);

// A new DDB (or DIB section) of the resource; null with ERROR_RESOURCE_NAME_NOT_FOUND when it is
// not registered.
HBITMAP MakeBitmapFromResource(UINT nID, bool bSection);

// The format of a new DDB of cx x cy pixels.
DibFormat DeviceFormat(LONG cx, LONG cy);

// Where a device context draws: its bitmap and the visible part of its clip region in device
// coordinates (disjoint rectangles inside the bitmap).
struct DrawTarget {
    DeviceContext* pDC = nullptr;
    BitmapObject* pBitmap = nullptr;
    std::vector<RECT> visible;
};

// Fills target for hdc; false with ERROR_INVALID_HANDLE on a bad handle.
bool GetDrawTarget(HDC hdc, DrawTarget& target);

// Intersection of two rectangles (right and bottom excluded); empty ones have right <= left or
// bottom <= top.
RECT IntersectRects(const RECT& a, const RECT& b);
inline bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
