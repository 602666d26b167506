/*
 * Loads a picture, keeps a second copy of it and saves the working one under another name.
 * OnOpenDocument fills m_bitmap and has FillCopy blit it into m_bitmapCopy; SavePicture reads
 * m_bitmap alone, so it writes whatever has been painted there since. A null m_bitmap.m_hObject is
 * the shared sign that no picture is open, tested by the menu update, the save handler and
 * SavePicture.
 */
#include "app/BrimloDemoDoc.h"

#include "dib/BitmapFileWriter.h"
#include "dib/DibData.h"
#include "platform/afx/DC.h"
#include "platform/ui/AfxMessageBox.h"
#include "platform/ui/AfxRes.h"
#include "platform/ui/Archive.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FileDialog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

const CRuntimeClass CBrimloDemoDoc::s_runtimeClass = {"CBrimloDemoDoc", sizeof(CBrimloDemoDoc),
                                                      &CDocument::s_runtimeClass,
                                                      &CreateObjectOf<CBrimloDemoDoc>};

const CRuntimeClass* CBrimloDemoDoc::GetRuntimeClass() const { return &s_runtimeClass; }

BEGIN_MESSAGE_MAP(CBrimloDemoDoc, CDocument)
ON_COMMAND(ID_FILE_SAVE, &CBrimloDemoDoc::OnFileSavePictureAs)
ON_COMMAND(ID_FILE_SAVE_AS, &CBrimloDemoDoc::OnFileSavePictureAs)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CBrimloDemoDoc::OnUpdateFileSavePictureAs)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CBrimloDemoDoc::OnUpdateFileSavePictureAs)
END_MESSAGE_MAP()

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

    // Zero sizes keep the file's own width and height. LR_CREATEDIBSECTION keeps its pixel format
    // instead of converting to the display's, and SavePicture depends on that: it accepts nothing
    // but a DIB section.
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
    // The picture must be selected before CreateCompatibleBitmap is called: the new bitmap takes
    // its format from what dc holds, and a fresh memory context holds a 1x1 monochrome bitmap.
    CBitmap* pOld = dc.SelectObject(&m_bitmap);
    if (pOld == nullptr)
        return TRUE;
    // A copy left with blank pixels would replace the picture at the first click: without a
    // complete copy there is none.
    if (m_bitmapCopy.CreateCompatibleBitmap(&dc, bm.bmWidth, bm.bmHeight) && !FillCopy(dc, bm))
        m_bitmapCopy.DeleteObject();
    // GDI lets a bitmap be selected into one context at a time, so m_bitmap is freed here for
    // later drawing and deletion.
    dc.SelectObject(pOld);
    return TRUE;
}

BOOL CBrimloDemoDoc::FillCopy(CDC& dcPicture, const BITMAP& bm)
{
    CDC dcCopy;
    CBitmap* pOldCopy =
        dcCopy.CreateCompatibleDC(&dcPicture) ? dcCopy.SelectObject(&m_bitmapCopy) : nullptr;
    const BOOL bCopied = pOldCopy != nullptr &&
                         dcCopy.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &dcPicture, 0, 0, SRCCOPY);
    // Done after a failed blit too, because the caller then deletes m_bitmapCopy, which must not
    // be selected at that moment.
    if (pOldCopy != nullptr)
        dcCopy.SelectObject(pOldCopy);
    return bCopied;
}

CBrimloDemoDoc::SaveResult CBrimloDemoDoc::SavePicture(LPCTSTR lpszPathName)
{
    if (m_bitmap.m_hObject == nullptr)
        return noPicture;
    std::error_code error;
    // Compares the files themselves, not the spelling of their paths. With the error argument a
    // failed comparison gives false instead of throwing, so a target that does not exist yet
    // counts as a different file.
    if (!GetPathName().IsEmpty() &&
        std::filesystem::equivalent(GetPathName().Str(), lpszPathName, error))
        return isOpenedFile;
    DIBSECTION section{};
    CDibData dib;
    DibPicture picture;
    if (m_bitmap.GetObject(sizeof(section), &section) != static_cast<int>(sizeof(section)) ||
        !dib.CreateFromBitmap(&m_bitmap) || !DibPicture::FromDibData(dib, picture)) {
        // The caller builds its message from errno, and these failures need not set it.
        errno = EINVAL;
        return writeFailed;
    }
    const CBitmapFileWriter writer(section.dsBmih.biHeight < 0 ? CBitmapFileWriter::rowsTopDown
                                                               : CBitmapFileWriter::rowsBottomUp,
                                   CBitmapFileWriter::encodeNone);
    return writer.Write(lpszPathName, picture) ? saved : writeFailed;
}

void CBrimloDemoDoc::OnFileSavePictureAs()
{
    if (m_bitmap.m_hObject == nullptr)
        return;
    std::string suggested = GetTitle().Str();
    // Without a dot rfind gives npos and the whole title is kept: "cat.bmp" and "cat" both suggest
    // "cat-filled.bmp".
    suggested = suggested.substr(0, suggested.rfind('.')) + "-filled.bmp";
    CFileDialog dialog(FALSE, "bmp", suggested.c_str(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                       "Bitmap Files (*.bmp)|*.bmp||");
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    CString message;
    switch (SavePicture(path)) {
    case isOpenedFile:
        message.Format("%s is the opened picture, which is never written. Choose another name.",
                       static_cast<LPCTSTR>(path));
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        break;
    case writeFailed:
        message.Format("Cannot write %s: %s.", static_cast<LPCTSTR>(path), std::strerror(errno));
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        break;
    default: break;
    }
}

void CBrimloDemoDoc::OnUpdateFileSavePictureAs(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap.m_hObject != nullptr ? TRUE : FALSE);
}
