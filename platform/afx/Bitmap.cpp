/*
 * Implements the bitmap wrapper by passing each call to the global GDI function and handing the
 * new handle to Attach, which the base class provides.
 */
#include "platform/afx/Bitmap.h"

#include "platform/afx/DC.h"

const CRuntimeClass CBitmap::s_runtimeClass = {
    "CBitmap", sizeof(CBitmap), &CGdiObject::s_runtimeClass, &CreateObjectOf<CBitmap>};

const CRuntimeClass* CBitmap::GetRuntimeClass() const { return &s_runtimeClass; }

// Packs the number into a string pointer and goes through the name overload, which does the
// ownership check.
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    // Tested before the GDI call, because a bitmap created while another is held would have no
    // owner.
    return m_hObject == nullptr ? Attach(::LoadBitmap(nullptr, lpszResourceName)) : FALSE;
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount,
                           const void* lpBits)
{
    return m_hObject == nullptr
               ? Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits))
               : FALSE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return m_hObject == nullptr ? Attach(::CreateCompatibleBitmap(
                                      pDC != nullptr ? pDC->m_hDC : nullptr, nWidth, nHeight))
                                : FALSE;
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const
{
    return ::GetObject(m_hObject, sizeof(BITMAP), pBitMap);
}
