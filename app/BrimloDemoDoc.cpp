#include "app/BrimloDemoDoc.h"

#include "platform/afx/DC.h"
#include "platform/ui/Archive.h"

const CRuntimeClass CBrimloDemoDoc::s_runtimeClass = {"CBrimloDemoDoc", sizeof(CBrimloDemoDoc),
                                                      &CDocument::s_runtimeClass,
                                                      &CreateObjectOf<CBrimloDemoDoc>};

const CRuntimeClass* CBrimloDemoDoc::GetRuntimeClass() const { return &s_runtimeClass; }

CBrimloDemoDoc::CBrimloDemoDoc() = default;

CBrimloDemoDoc::~CBrimloDemoDoc()
{
    m_bitmapCopy.DeleteObject();
    m_bitmap.DeleteObject();
}

void CBrimloDemoDoc::Serialize(CArchive& /*ar*/) {}

BOOL CBrimloDemoDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

BOOL CBrimloDemoDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    m_bitmap.DeleteObject();
    m_bitmapCopy.DeleteObject();

    const HANDLE hImage =
        LoadImage(nullptr, lpszPathName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (hImage == nullptr)
        return FALSE;
    m_bitmap.Attach(hImage);

    BITMAP bm{};
    if (m_bitmap.GetBitmap(&bm) == 0)
        return TRUE;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return TRUE;
    CBitmap* pOld = dc.SelectObject(&m_bitmap);
    if (pOld == nullptr)
        return TRUE;
    if (m_bitmapCopy.CreateCompatibleBitmap(&dc, bm.bmWidth, bm.bmHeight)) {
        CDC dcCopy;
        CBitmap* pOldCopy =
            dcCopy.CreateCompatibleDC(&dc) ? dcCopy.SelectObject(&m_bitmapCopy) : nullptr;
        const BOOL bCopied =
            pOldCopy != nullptr && dcCopy.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &dc, 0, 0, SRCCOPY);
        if (pOldCopy != nullptr)
            dcCopy.SelectObject(pOldCopy);
        if (!bCopied)
            m_bitmapCopy.DeleteObject();
    }
    dc.SelectObject(pOld);
    return TRUE;
}
