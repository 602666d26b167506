// CSingleDocTemplate: one document at a time in one frame. Opening or making a new document
// reuses the document and its frame once they exist; the first time, both are created, and the
// frame becomes the application's main window.
#pragma once

#include "platform/ui/DocTemplate.h"

class CSingleDocTemplate : public CDocTemplate {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    // Null when the document cannot be replaced (SaveModified), made, opened or given a frame.
    // A failed open leaves an existing document as the open left it; a document and frame made
    // for it are destroyed again.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc; }
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;

private:
    CDocument* m_pOnlyDoc = nullptr;
};
