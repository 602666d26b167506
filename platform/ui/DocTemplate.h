// CDocTemplate: ties a document class, a frame class and a view class to the resources of one
// number (menu, accelerators, icon and the document string of seven "\n"-separated fields), and
// makes documents and frames of them.
#pragma once

#include "platform/afx/String.h"
#include "platform/ui/CmdTarget.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    ~CDocTemplate() override;

    // The field of the document string; FALSE (and an empty string) when it is missing or empty.
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
    // A new document of the template's class, filed with the template; null on failure.
    virtual CDocument* CreateNewDocument();
    // A new frame with its view for pDoc, not yet shown; null on failure (nothing is left over).
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    // Opens the file as the template's document, or makes a new document for a null path.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    virtual CDocument* GetOnlyDocument() const = 0;

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
};
