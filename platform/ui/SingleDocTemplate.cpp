/*
 * Holds a single document in m_pOnlyDoc and runs the new-or-open sequence on it. OpenDocumentFile
 * takes that document or creates one, finds its frame through its first view or makes a frame,
 * fills the document from the path or as new, and ends with InitialUpdateFrame. AddDocument and
 * RemoveDocument set and clear the slot after calling the base class, and the destructor uses the
 * same removal path.
 */
#include "platform/ui/SingleDocTemplate.h"

#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

const CRuntimeClass CSingleDocTemplate::s_runtimeClass = {
    "CSingleDocTemplate", sizeof(CSingleDocTemplate), &CDocTemplate::s_runtimeClass, nullptr};

const CRuntimeClass* CSingleDocTemplate::GetRuntimeClass() const { return &s_runtimeClass; }

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass,
                                       const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // A document still open outlives no template: it goes with its frame, or here.
    if (m_pOnlyDoc != nullptr) {
        // The local copy is needed because RemoveDocument sets m_pOnlyDoc to null.
        CDocument* pDoc = m_pOnlyDoc;
        RemoveDocument(pDoc);
        // A document that still has views is not deleted here, since those views point to it.
        if (pDoc->GetViews().empty())
            delete pDoc;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, docName))
        title = "Untitled";
    pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDocument = m_pOnlyDoc;
    CFrameWnd* pFrame = nullptr;
    bool bCreated = false;
    if (pDocument != nullptr) {
        if (!pDocument->SaveModified())
            return nullptr;
        // With no view, pFrame stays null and a new frame is made below for the existing document.
        if (CView* pView = pDocument->GetFirstView())
            pFrame = pView->GetParentFrame();
    } else {
        pDocument = CreateNewDocument();
        if (pDocument == nullptr)
            return nullptr;
        bCreated = true;
    }
    if (pFrame == nullptr) {
        // While the frame is made, its view coming and going must not take the document along.
        const BOOL bAutoDelete = pDocument->m_bAutoDelete;
        pDocument->m_bAutoDelete = FALSE;
        pFrame = CreateNewFrame(pDocument, nullptr);
        // Restored before the result is tested, so success and failure both leave the flag as it
        // was.
        pDocument->m_bAutoDelete = bAutoDelete;
        if (pFrame == nullptr) {
            if (bCreated)
                delete pDocument;
            return nullptr;
        }
    }
    if (lpszPathName == nullptr) {
        SetDefaultTitle(pDocument);
        if (!pDocument->OnNewDocument()) {
            if (bCreated)
                pFrame->DestroyWindow(); // takes the document along
            return nullptr;
        }
    } else {
        if (!pDocument->OnOpenDocument(lpszPathName)) {
            if (bCreated)
                pFrame->DestroyWindow();
            return nullptr;
        }
        // Reached after a successful open, so a failed one does not set the new path here.
        pDocument->SetPathName(lpszPathName);
    }
    CWinApp* pApp = AfxGetApp();
    // A main window that is already set is kept.
    if (bCreated && pApp != nullptr && pApp->m_pMainWnd == nullptr)
        pApp->m_pMainWnd = pFrame;
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}
