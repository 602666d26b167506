/*
 * Keeps a document, its views and its template linked in both directions, and runs the loading of
 * a file. Opening replaces the contents only after the file has been opened, then hands an archive
 * to Serialize. Views register through AddView and RemoveView, and the removal of the last one may
 * delete the document. Title changes go out to the frames of the views, and commands without a
 * handler here go on to the template.
 */
#include "platform/ui/Document.h"

#include "platform/afx/File.h"
#include "platform/ui/AfxMessageBox.h"
#include "platform/ui/Archive.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <algorithm>

const CRuntimeClass CDocument::s_runtimeClass = {"CDocument", sizeof(CDocument),
                                                 &CCmdTarget::s_runtimeClass, nullptr};

const CRuntimeClass* CDocument::GetRuntimeClass() const { return &s_runtimeClass; }

CDocument::~CDocument()
{
    // Views may outlive the document, so their pointers are cleared before it goes.
    for (CView* pView : m_views)
        pView->m_pDocument = nullptr;
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException error;
    if (lpszPathName == nullptr ||
        !file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        CString message;
        message.Format("Cannot open the file %s.", lpszPathName != nullptr ? lpszPathName : "");
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The old contents go only now, so a file that cannot be opened leaves the document as it was.
    DeleteContents();
    // The flag stays set for the whole load and is reset only after Serialize and Close have both
    // succeeded.
    SetModifiedFlag(TRUE);
    try {
        CArchive archive(&file, CArchive::load);
        Serialize(archive);
        // Closing inside the try block makes a CFileException from Close count as a failed read.
        // Exceptions of other types pass through to the caller.
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        // Serialize may have read part of the file, and that part must not remain as the document.
        DeleteContents();
        CString message;
        message.Format("Cannot read the file %s.", lpszPathName);
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents() {}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString message;
    message.Format("%s has changed. Discard the changes?", static_cast<LPCTSTR>(m_strTitle));
    return AfxMessageBox(message, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK ? TRUE : FALSE;
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName != nullptr ? lpszPathName : "";
    const std::string& path = m_strPathName.Str();
    const std::size_t nSlash = path.find_last_of('/');
    // "/home/plan.txt" gives the title "plan.txt"; a path without a slash is the title as a whole.
    SetTitle(nSlash == std::string::npos ? path.c_str() : path.c_str() + nSlash + 1);
    if (bAddToMRU && !m_strPathName.IsEmpty()) {
        if (CWinApp* pApp = AfxGetApp())
            pApp->AddToRecentFileList(m_strPathName);
    }
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    // The views' frames build their caption from this title, so they are told at once. A view
    // without a parent frame is skipped.
    for (CView* pView : m_views) {
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::AddView(CView* pView)
{
    // A view is entered once, so a repeated call does not make UpdateAllViews notify it twice.
    if (pView == nullptr || std::find(m_views.begin(), m_views.end(), pView) != m_views.end())
        return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    const auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    // The view is unlinked before the document may delete itself. After this call the caller must
    // not use the document unless another view remains or m_bAutoDelete is off.
    pView->m_pDocument = nullptr;
    if (m_views.empty() && m_bAutoDelete)
        delete this;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // OnUpdate may add or remove views, which would upset a loop over m_views itself; a view added
    // meanwhile is not called in this round.
    const std::vector<CView*> views = m_views;
    for (CView* pView : views) {
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return m_pDocTemplate != nullptr ? m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra) : FALSE;
}
