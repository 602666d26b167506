/*
 * Wraps a device context handle and forwards drawing, clipping and mapping calls to the global GDI
 * functions. The object owns its handle: creation and Attach work only while it is empty, and
 * destruction deletes what is still attached. Selecting through an object pointer returns the
 * previous object as a wrapper kept in m_temporaries. Those wrappers last as long as the CDC and
 * never own their handles, so a caller may select the old object back but must not keep the
 * pointer beyond the CDC.
 */
#include "platform/afx/DC.h"

#include "platform/afx/Bitmap.h"
#include "platform/afx/GdiObject.h"
#include "platform/afx/Pen.h"

#include <new>
#include <utility>

const CRuntimeClass CDC::s_runtimeClass = {"CDC", sizeof(CDC), &CObject::s_runtimeClass,
                                           &CreateObjectOf<CDC>};

const CRuntimeClass* CDC::GetRuntimeClass() const { return &s_runtimeClass; }

namespace {

// Calls a setter that reports the point it replaces and returns that point, (0, 0) when the
// call fails.
CPoint SetAndReturnPrevious(BOOL (*pfnSet)(HDC, int, int, LPPOINT), HDC hDC, int x, int y)
{
    POINT previous{0, 0};
    // The result is dropped, so a caller cannot tell a failed call from a previous point that
    // really was (0, 0).
    pfnSet(hDC, x, y, &previous);
    return CPoint(previous);
}

// The point a getter reports, (0, 0) when the call fails.
CPoint QueryPoint(BOOL (*pfnGet)(HDC, LPPOINT), HDC hDC)
{
    POINT point{0, 0};
    pfnGet(hDC, &point);
    return CPoint(point);
}

} // namespace

CDC::CDC() = default;

CDC::~CDC()
{
    // The wrapped handles belong to others, so each wrapper lets go of its handle before it is
    // destroyed.
    for (const std::unique_ptr<CGdiObject>& pTemporary : m_temporaries)
        pTemporary->Detach();
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // Creating a second context would lose the handle of the first, which then could not be
    // deleted.
    if (m_hDC != nullptr)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr);
    return m_hDC != nullptr ? TRUE : FALSE;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr)
        return FALSE;
    // Detaching first empties the object whatever the GDI answers, so a second call, or the
    // destructor, does not delete the handle again.
    return ::DeleteDC(Detach());
}

// Takes over ownership: a context that must outlive this object has to be detached before the
// destructor runs.
BOOL CDC::Attach(HDC hDC)
{
    if (hDC == nullptr || m_hDC != nullptr)
        return FALSE;
    m_hDC = hDC;
    return TRUE;
}

// The caller becomes responsible for the returned handle, which is null if there was none.
HDC CDC::Detach() { return std::exchange(m_hDC, nullptr); }

// Returns a wrapper for a handle that the CDC does not own, reusing an earlier one where it can,
// so that selecting objects back and forth does not add a wrapper each time. A null handle, as
// from a failed selection, gives null.
template <class T>
T* CDC::Temporary(HGDIOBJ hObject)
{
    if (hObject == nullptr)
        return nullptr;
    for (const std::unique_ptr<CGdiObject>& pTemporary : m_temporaries) {
        if (pTemporary->m_hObject == hObject) {
            // The same handle may have been wrapped as a plain CGdiObject earlier. A request for a
            // CBitmap then skips that wrapper and makes its own, while a request for a CGdiObject
            // accepts any wrapper of the handle.
            if (T* pTyped = dynamic_cast<T*>(pTemporary.get()))
                return pTyped;
        }
    }
    std::unique_ptr<T> pNew(new (std::nothrow) T);
    // Null here does not mean that the selection failed: the caller had already selected the
    // object when it passed the old handle in.
    if (!pNew)
        return nullptr;
    pNew->Attach(hObject);
    // Read before the move, which leaves pNew empty; the object itself stays where it is when the
    // vector grows.
    T* pResult = pNew.get();
    m_temporaries.push_back(std::move(pNew));
    return pResult;
}

// The selection happens while the argument is evaluated, and what Temporary wraps is the object
// that was replaced. A null pBitmap selects nothing.
CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return pBitmap != nullptr ? Temporary<CBitmap>(::SelectObject(m_hDC, pBitmap->m_hObject))
                              : nullptr;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return pPen != nullptr ? Temporary<CPen>(::SelectObject(m_hDC, pPen->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return pObject != nullptr ? Temporary<CGdiObject>(::SelectObject(m_hDC, pObject->m_hObject))
                              : nullptr;
}

// Works on bare handles, so no wrapper is made and the previous handle goes straight to the
// caller.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    const HGDIOBJ hStock = ::GetStockObject(nIndex);
    // The result is the object that was replaced, not the stock object.
    return hStock != nullptr ? Temporary<CGdiObject>(::SelectObject(m_hDC, hStock)) : nullptr;
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

CPoint CDC::MoveTo(int x, int y) { return SetAndReturnPrevious(::MoveToEx, m_hDC, x, y); }

CPoint CDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::LineTo(POINT point) { return ::LineTo(m_hDC, point.x, point.y); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }

BOOL CDC::Rectangle(LPCRECT lpRect)
{
    return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// An opaque ExtTextOut without text paints the rectangle in the background colour, so no brush is
// needed. The background colour remains clr afterwards; a caller that needs the old one must set
// it again.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // Turns a size into edges: x = 10 and cx = 5 give right = 15, which is itself not painted.
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, clr);
}

COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    // Without this test a count of -1 would become 4294967295 in the cast to UINT.
    return nCount >= 0 ? ::ExtTextOut(m_hDC, x, y, 0, nullptr, lpszString,
                                      static_cast<UINT>(nCount), nullptr)
                       : FALSE;
}

BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     LPINT lpDxWidths)
{
    return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                         LPINT lpnTabStopPositions, int nTabOrigin)
{
    // The GDI packs the text size into one number, width in the low word and height in the high:
    // 0x00100040 is 64 wide and 16 high.
    return CSize(static_cast<DWORD>(::TabbedTextOut(m_hDC, x, y, lpszString, nCount, nTabPositions,
                                                    lpnTabStopPositions, nTabOrigin)));
}

CSize CDC::TabbedTextOut(int x, int y, const CString& str, int nTabPositions,
                         LPINT lpnTabStopPositions, int nTabOrigin)
{
    return TabbedTextOut(x, y, str, str.GetLength(), nTabPositions, lpnTabStopPositions,
                         nTabOrigin);
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2)
{
    return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
}

int CDC::ExcludeClipRect(LPCRECT lpRect)
{
    return ::ExcludeClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}

int CDC::IntersectClipRect(LPCRECT lpRect)
{
    return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop)
{
    // A null pSrcDC is allowed for raster operations that read no source, such as PATCOPY.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != nullptr ? pSrcDC->m_hDC : nullptr, xSrc,
                    ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != nullptr ? pSrcDC->m_hDC : nullptr,
                        xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Returns the origin it replaced, so a caller can pass that back later to restore it.
    return SetAndReturnPrevious(::SetViewportOrgEx, m_hDC, x, y);
}

CPoint CDC::SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
CPoint CDC::GetViewportOrg() const { return QueryPoint(::GetViewportOrgEx, m_hDC); }

CPoint CDC::SetWindowOrg(int x, int y)
{
    return SetAndReturnPrevious(::SetWindowOrgEx, m_hDC, x, y);
}

CPoint CDC::SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
CPoint CDC::GetWindowOrg() const { return QueryPoint(::GetWindowOrgEx, m_hDC); }
