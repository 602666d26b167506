// CBitmap: the owner of one bitmap handle (a DDB or a DIB section).
#pragma once

#include "platform/afx/GdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CBitmap() = default;

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    // Each Create/Load returns FALSE, making nothing, when the object already holds a handle.
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    // A bitmap of the format of the one selected into pDC (null: the screen's).
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);

    // Fills the BITMAP description; returns its size, 0 on failure.
    int GetBitmap(BITMAP* pBitMap) const;
};
