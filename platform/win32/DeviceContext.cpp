// Memory device contexts: creation, selection, attributes, origins, the clip region and the
// colour table of a selected DIB section.
#include "platform/win32/Gdi.h"

#include "platform/win32/GdiState.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The table is built on first use, so it exists whichever call comes first.
CHandleTable<DeviceContext>& Contexts()
{
    static CHandleTable<DeviceContext> table(0x3000);
    return table;
}

// Adds one selection of an object that the context does not hold yet; a non-stock bitmap can be
// held by one context only.
bool Hold(HGDIOBJ h)
{
    GdiObject* pObject = FindGdiObject(h);
    if (pObject == nullptr)
        return false;
    // The count includes a selection in the same context, so the caller must first rule out that
    // the context already holds the object, as SelectObject does.
    if (pObject->dwType == OBJ_BITMAP && !pObject->bStock && pObject->nSelections > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ++pObject->nSelections;
    return true;
}

// Undoes one Hold. A handle that no longer names an object is passed over.
void Release(HGDIOBJ h)
{
    if (GdiObject* pObject = FindGdiObject(h))
        --pObject->nSelections;
}

// Without a bitmap the surface is empty, and so nothing is visible.
RECT SurfaceRect(const DeviceContext& dc)
{
    const BitmapObject* pBitmap = FindBitmap(dc.hBitmap);
    if (pBitmap == nullptr)
        return RECT{0, 0, 0, 0};
    return RECT{0, 0, pBitmap->format.nWidth, pBitmap->format.nHeight};
}

// Gives the context a region of its own (the whole surface) before it is changed.
void MakeClipRegion(DeviceContext& dc)
{
    // SelectObject does not touch the clip, so a region made here keeps the bounds of the bitmap
    // selected at this moment. VisibleRects cuts it to the surface of a bitmap selected later.
    if (!dc.bHasClip) {
        dc.clip.assign(1, SurfaceRect(dc));
        dc.bHasClip = true;
    }
}

// No clip and an empty clip differ: bHasClip false shows the whole surface, while bHasClip true
// with no rectangles shows nothing.
std::vector<RECT> VisibleRects(const DeviceContext& dc)
{
    const RECT surface = SurfaceRect(dc);
    std::vector<RECT> visible;
    if (!dc.bHasClip) {
        if (!IsEmptyRect(surface))
            visible.push_back(surface);
        return visible;
    }
    for (const RECT& r : dc.clip) {
        const RECT part = IntersectRects(r, surface);
        if (!IsEmptyRect(part))
            visible.push_back(part);
    }
    return visible;
}

// Counts what is visible, not what is stored: of two clip rectangles with one wholly outside the
// bitmap, one remains and the type is SIMPLEREGION.
int RegionType(const DeviceContext& dc)
{
    const SIZE_T n = VisibleRects(dc).size();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

// Rectangles that do not meet give an inverted result: columns 0 to 10 and 20 to 30 yield left 20
// and right 10. A caller has to test for that before using it as an area.
RECT IntersectRects(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

DeviceContext* FindDC(HDC h) { return Contexts().Find(h); }

// The rectangles in visible lie inside the bitmap, so drawing that keeps to them stays within its
// pixels. They are a copy made at this call: a later change of clip or bitmap does not reach a
// target already filled. On false the target may be partly filled.
bool GetDrawTarget(HDC hdc, DrawTarget& target)
{
    target.pDC = FindDC(hdc);
    if (target.pDC == nullptr)
        return false;
    target.pBitmap = FindBitmap(target.pDC->hBitmap);
    if (target.pBitmap == nullptr)
        return false;
    target.visible = VisibleRects(*target.pDC);
    return true;
}

HDC CreateCompatibleDC(HDC hdc)
try {
    // The given context is only checked to exist; the new one takes none of its attributes or
    // selections.
    if (hdc != nullptr && FindDC(hdc) == nullptr)
        return nullptr;
    DeviceContext dc;
    dc.hBitmap = DefaultBitmap();
    dc.hPen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc.hBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    Hold(dc.hBitmap);
    Hold(dc.hPen);
    Hold(dc.hBrush);
    // The handles are copied out because dc is moved into the table, and a full table must still
    // give the three selections back.
    const HGDIOBJ held[] = {dc.hBitmap, dc.hPen, dc.hBrush};
    const auto hDC = static_cast<HDC>(Contexts().Add(std::move(dc)));
    if (hDC == nullptr) {
        for (HGDIOBJ h : held)
            Release(h);
    }
    return hDC;
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

BOOL DeleteDC(HDC hdc)
{
    const DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return FALSE;
    // The selections are given back while pDC is still valid, as Remove ends the context that
    // names them. The objects themselves are not deleted; they merely become free for another
    // context.
    Release(pDC->hBitmap);
    Release(pDC->hPen);
    Release(pDC->hBrush);
    return Contexts().Remove(hdc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return nullptr;
    const GdiObject* pObject = FindGdiObject(h);
    if (pObject == nullptr)
        return nullptr;
    const DWORD dwType = pObject->dwType;
    // The object's type picks the slot it replaces; what is neither bitmap nor pen is handled as a
    // brush.
    const HGDIOBJ hPrevious = dwType == OBJ_BITMAP ? static_cast<HGDIOBJ>(pDC->hBitmap)
                              : dwType == OBJ_PEN  ? static_cast<HGDIOBJ>(pDC->hPen)
                                                   : static_cast<HGDIOBJ>(pDC->hBrush);
    // Selecting the object already held ends here. Going on to Hold would refuse a non-stock
    // bitmap because of this context's own selection.
    if (hPrevious == h)
        return hPrevious;
    // The new object is held before the old one is released, so a refusal leaves the context and
    // both counts as they were.
    if (!Hold(h))
        return nullptr;
    Release(hPrevious);
    if (dwType == OBJ_BITMAP)
        pDC->hBitmap = static_cast<HBITMAP>(h);
    else if (dwType == OBJ_PEN)
        pDC->hPen = static_cast<HPEN>(h);
    else
        pDC->hBrush = static_cast<HBRUSH>(h);
    return hPrevious;
}

namespace {

// The attribute of the context, or fallback (with ERROR_INVALID_HANDLE) for a bad handle.
template <class T>
T GetAttribute(HDC hdc, T DeviceContext::*pAttribute, T fallback)
{
    const DeviceContext* pDC = FindDC(hdc);
    return pDC != nullptr ? pDC->*pAttribute : fallback;
}

// Sets the attribute and returns its previous value; fallback for a bad handle
// (ERROR_INVALID_HANDLE) or, when bValid is false, for a value the attribute cannot take
// (ERROR_INVALID_PARAMETER).
template <class T>
T SetAttribute(HDC hdc, T DeviceContext::*pAttribute, T value, bool bValid, T fallback)
{
    // The handle is tested before the value, so a bad handle keeps its own error code even when
    // the value is bad too. Either failure leaves the attribute unchanged.
    DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return fallback;
    if (!bValid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return fallback;
    }
    return std::exchange(pDC->*pAttribute, value);
}

} // namespace

int SetROP2(HDC hdc, int rop2)
{
    // Valid modes run from 1 to 16, so 0 cannot be mistaken for a previous mode.
    return SetAttribute(hdc, &DeviceContext::nRop2, rop2, rop2 >= R2_BLACK && rop2 <= R2_WHITE, 0);
}

int GetROP2(HDC hdc) { return GetAttribute(hdc, &DeviceContext::nRop2, 0); }

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    // Clearing the top byte keeps a stored colour from equalling CLR_INVALID, which stays free to
    // mean failure. For example, 0x01123456 is stored as 0x00123456.
    return SetAttribute(hdc, &DeviceContext::crBk, color & 0x00FFFFFF, true, CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc) { return GetAttribute(hdc, &DeviceContext::crBk, CLR_INVALID); }

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return SetAttribute(hdc, &DeviceContext::crText, color & 0x00FFFFFF, true, CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc) { return GetAttribute(hdc, &DeviceContext::crText, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode)
{
    return SetAttribute(hdc, &DeviceContext::nBkMode, mode, mode == OPAQUE || mode == TRANSPARENT,
                        0);
}

int GetBkMode(HDC hdc) { return GetAttribute(hdc, &DeviceContext::nBkMode, 0); }

namespace {

// The member pointer lets the viewport and window origins share this code. The clip region is
// stored in device coordinates, so moving an origin does not move it.
BOOL SetOrigin(HDC hdc, POINT DeviceContext::*pOrigin, int x, int y, LPPOINT lppt)
{
    DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return FALSE;
    // The old origin is handed out before it is overwritten; a null lppt means the caller does not
    // want it.
    if (lppt != nullptr)
        *lppt = pDC->*pOrigin;
    pDC->*pOrigin = POINT{x, y};
    return TRUE;
}

BOOL GetOrigin(HDC hdc, POINT DeviceContext::*pOrigin, LPPOINT lppt)
{
    const DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr || lppt == nullptr) {
        // Sets a code only when the handle was good, so that the one for a bad handle is not
        // overwritten.
        if (pDC != nullptr)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lppt = pDC->*pOrigin;
    return TRUE;
}

} // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DeviceContext::ptViewportOrg, x, y, lppt);
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
    return GetOrigin(hdc, &DeviceContext::ptViewportOrg, lppt);
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DeviceContext::ptWindowOrg, x, y, lppt);
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt)
{
    return GetOrigin(hdc, &DeviceContext::ptWindowOrg, lppt);
}

namespace {

// Replaces each rectangle r of the context's clip region (made first when there is none) by the
// non-empty rectangles of partsOf(r, overlap), overlap being r's common part with the rectangle
// (logical coordinates); returns the type of the region that is left, ERROR on a bad handle.
template <class PartsOf>
int ChangeClipRegion(HDC hdc, int left, int top, int right, int bottom, PartsOf partsOf)
{
    DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return ERROR;
    // Converted once, with the origins of this moment; the region is kept in device coordinates
    // from here on.
    const RECT rect = pDC->ToDevice(left, top, right, bottom);
    MakeClipRegion(*pDC);
    // The new list is built aside because the loop is still reading the old one.
    std::vector<RECT> kept;
    for (const RECT& r : pDC->clip) {
        for (const RECT& part : partsOf(r, IntersectRects(r, rect))) {
            if (!IsEmptyRect(part))
                kept.push_back(part);
        }
    }
    pDC->clip = std::move(kept);
    return RegionType(*pDC);
}

} // namespace

// Cutting (20,30,60,70) out of (0,0,100,100) leaves (0,0,100,30), (0,70,100,100), (0,30,20,70) and
// (60,30,100,70), an area of 8400 = 10000 - 1600. The parts do not overlap, so the region's
// rectangles stay disjoint.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ChangeClipRegion(hdc, left, top, right, bottom, [](const RECT& r, const RECT& cut) {
        // A cut that misses r may be inverted, and the bands computed from it would be wrong. So r
        // is kept whole, and ChangeClipRegion drops the three empty fillers.
        if (IsEmptyRect(cut))
            return std::array<RECT, 4>{r, RECT{}, RECT{}, RECT{}};
        // What is left of r: the bands above and below the cut, then the parts beside it.
        return std::array<RECT, 4>{RECT{r.left, r.top, r.right, cut.top},
                                   RECT{r.left, cut.bottom, r.right, r.bottom},
                                   RECT{r.left, cut.top, cut.left, cut.bottom},
                                   RECT{cut.right, cut.top, r.right, cut.bottom}};
    });
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    // When no rectangle meets the given one, the list becomes empty but bHasClip stays true:
    // nothing is visible until SelectClipRgn drops the clip.
    return ChangeClipRegion(hdc, left, top, right, bottom, [](const RECT&, const RECT& part) {
        return std::array<RECT, 1>{part};
    });
}

int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return ERROR;
    // Null, which removes the clip, is the one region taken; with another handle the present clip
    // stays.
    if (hrgn != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    pDC->bHasClip = false;
    pDC->clip.clear();
    return RegionType(*pDC);
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    const DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return ERROR;
    if (lprect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    const std::vector<RECT> visible = VisibleRects(*pDC);
    if (visible.empty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Starts from a real rectangle, not from zeros, which would pull the box out to the surface's
    // corner.
    RECT box = visible.front();
    for (const RECT& r : visible) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // Turns device coordinates back into logical ones. With a window origin of 10 and a viewport
    // origin of 30, dx is -20, and device column 30 becomes logical column 10.
    const LONG dx = pDC->ptWindowOrg.x - pDC->ptViewportOrg.x;
    const LONG dy = pDC->ptWindowOrg.y - pDC->ptViewportOrg.y;
    *lprect = RECT{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    // The type follows the number of rectangles, not their outline: two that together fill a
    // rectangle still count as COMPLEXREGION.
    return visible.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

// The selected DIB section of 8 bits or less, or null (with an error code set).
BitmapObject* SelectedPaletteSection(HDC hdc)
{
    const DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return nullptr;
    BitmapObject* pBitmap = FindBitmap(pDC->hBitmap);
    if (pBitmap == nullptr || !pBitmap->bSection || !pBitmap->format.HasPalette()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pBitmap;
}

} // namespace

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq)
try {
    const BitmapObject* pBitmap = SelectedPaletteSection(hdc);
    if (pBitmap == nullptr || prgbq == nullptr)
        return 0;
    const std::vector<RGBQUAD>& colors = pBitmap->format.colors;
    if (iStart >= colors.size())
        return 0;
    // The start was tested above, so the subtraction cannot wrap. From a table of 256 colours, 16
    // entries asked for at 250 give 6.
    const UINT nCount = std::min<UINT>(cEntries, static_cast<UINT>(colors.size()) - iStart);
    std::memcpy(prgbq, colors.data() + iStart, nCount * sizeof(RGBQUAD));
    return nCount;
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

// Replaces colours in place and never changes the table's size. The pixels keep their indices, so
// the picture changes colour without being redrawn.
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq)
{
    BitmapObject* pBitmap = SelectedPaletteSection(hdc);
    if (pBitmap == nullptr || prgbq == nullptr)
        return 0;
    std::vector<RGBQUAD>& colors = pBitmap->format.colors;
    if (iStart >= colors.size())
        return 0;
    const UINT nCount = std::min<UINT>(cEntries, static_cast<UINT>(colors.size()) - iStart);
    std::memcpy(colors.data() + iStart, prgbq, nCount * sizeof(RGBQUAD));
    return nCount;
}

SIZE_T DeviceContextCount() { return Contexts().Count(); }
