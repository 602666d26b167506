// CBrimloDemoDoc: the opened bitmap file, twice: the working picture that fills paint into and
// the view draws, and the picture as opened, from which every fill starts again. The opened file
// is only ever read.
#pragma once

#include "platform/afx/Bitmap.h"
#include "platform/ui/Document.h"

class CDC;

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

    // What SavePicture did.
    enum SaveResult { saved, noPicture, isOpenedFile, writeFailed };
    // Writes the working picture (with the last fill) to a new file at the picture's own depth,
    // colour table, masks and row order, through a temporary file renamed into place. Refuses
    // the opened file under any name or link; never opens it for writing.
    SaveResult SavePicture(LPCTSTR lpszPathName);
    // Save Picture As and Ctrl+S: asks for a name (and before replacing a file), then saves; a
    // refusal or failure is reported in a message box.
    void OnFileSavePictureAs();
    void OnUpdateFileSavePictureAs(CCmdUI* pCmdUI);

    CBitmap m_bitmap;
    CBitmap m_bitmapCopy;

protected:
    // Copies the picture selected into dcPicture into m_bitmapCopy through a second context;
    // FALSE when the context, the selection or the blit fails (the copy is then incomplete).
    virtual BOOL FillCopy(CDC& dcPicture, const BITMAP& bm);

    DECLARE_MESSAGE_MAP()
};
