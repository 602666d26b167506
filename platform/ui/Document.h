// CDocument: the data a view shows, with its path and title. The framework opens it from a file
// (OnOpenDocument: the file is opened for reading and Serialize reads it) or makes it new.
// Documents live on the heap and delete themselves when their last view goes (m_bAutoDelete).
// Nothing here ever opens a document's file for writing.
#pragma once

#include "platform/afx/String.h"
#include "platform/ui/CmdTarget.h"

#include <vector>

class CArchive;
class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;
    ~CDocument() override;

    // Empties the document; TRUE.
    virtual BOOL OnNewDocument();
    // Opens the file for reading (a file that cannot be opened is reported in a message box)
    // and lets Serialize read it. FALSE when the file cannot be opened or read.
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual void DeleteContents();
    // TRUE when the document may be closed or replaced. A modified document asks the user,
    // who can only discard the changes or cancel: the framework saves nothing.
    virtual BOOL SaveModified();

    const CString& GetPathName() const { return m_strPathName; }
    // Sets the path, the title (the file's name) and, when asked, enters it in the recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_views; }
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

    BOOL m_bAutoDelete = TRUE;

protected:
    CDocument() = default;

private:
    friend class CDocTemplate;

    CString m_strPathName;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
    CDocTemplate* m_pDocTemplate = nullptr;
};
