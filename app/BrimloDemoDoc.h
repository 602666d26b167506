// CBrimloDemoDoc: the opened bitmap file, twice: the working picture that fills paint into and
// the view draws, and the picture as opened, from which every fill starts again. The opened file
// is only ever read.
#pragma once

#include "platform/afx/Bitmap.h"
#include "platform/ui/Document.h"

class CBrimloDemoDoc : public CDocument {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CBrimloDemoDoc();
    ~CBrimloDemoDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    // Loads the file as a DIB section into m_bitmap and copies it into m_bitmapCopy. Both are
    // released first. FALSE when the file cannot be read as a bitmap (the document is then
    // without pictures). A copy that cannot be made or filled is released, so that no fill
    // starts from blank pixels; the open still succeeds.
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;

    CBitmap m_bitmap;
    CBitmap m_bitmapCopy;
};
