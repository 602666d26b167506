/*
 * Makes documents and frames through the runtime classes handed to the constructor. A document
 * comes first; CreateNewFrame then passes it, with the view class, to the frame through a creation
 * context, and InitialUpdateFrame runs last, when the view exists. The link between document and
 * template is one pointer in the document, which AddDocument sets and RemoveDocument clears.
 */
#include "platform/ui/DocTemplate.h"

#include "platform/ui/CreateContext.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/win32/Resources.h"

#include <string>

const CRuntimeClass CDocTemplate::s_runtimeClass = {"CDocTemplate", sizeof(CDocTemplate),
                                                    &CCmdTarget::s_runtimeClass, nullptr};

const CRuntimeClass* CDocTemplate::GetRuntimeClass() const { return &s_runtimeClass; }

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass)
{}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    const LPCSTR pszDocString = FindStringResource(m_nIDResource);
    if (pszDocString == nullptr)
        return FALSE;
    const std::string text(pszDocString);
    std::size_t nStart = 0;
    // Each pass steps over one newline. For "Title\nDoc\nNew" and index 1, nStart goes from 0 to
    // 6, nEnd is 9 and the result is "Doc". Too few newlines end in FALSE with rString already
    // emptied.
    for (int i = 0; i < index; ++i) {
        nStart = text.find('\n', nStart);
        if (nStart == std::string::npos)
            return FALSE;
        ++nStart;
    }
    const std::size_t nEnd = text.find('\n', nStart);
    // The last field has no newline after it, so it runs to the end of the text.
    rString = text.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
    return rString.IsEmpty() ? FALSE : TRUE;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* pObject = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* pDocument = dynamic_cast<CDocument*>(pObject);
    if (pDocument == nullptr) {
        // An object was made but is no document, so it is freed here; for a null pObject the
        // delete does nothing.
        delete pObject;
        return nullptr;
    }
    AddDocument(pDocument);
    return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    // The context lives on this stack frame, so the frame and view may use its address only while
    // LoadFrame runs.
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = pOther;
    CObject* pObject = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* pFrame = dynamic_cast<CFrameWnd*>(pObject);
    if (pFrame == nullptr) {
        delete pObject;
        return nullptr;
    }
    // A frame that fails to load has deleted itself.
    return pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context) ? pFrame
                                                                                    : nullptr;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (pFrame != nullptr)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (pDoc != nullptr)
        pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // A document that has since been filed with another template keeps that link.
    if (pDoc != nullptr && pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}
