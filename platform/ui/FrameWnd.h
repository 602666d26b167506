// CFrameWnd: a top-level window with the menu bar and accelerator table of its resource number,
// its icon, its view and its control bars. Commands go to the active view (and so to its
// document) first, then to the frame, then to the application. Update handlers run for a menu's
// items before it opens and, while the program is idle, for the status bar's panes. A file
// dropped on the frame is opened as the document. Frames live on the heap and delete themselves
// when their window goes.
#pragma once

#include "platform/ui/Wnd.h"

class CDocument;
class CStatusBar;
class CView;

class CFrameWnd : public CWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the window with the title of field 1 of string nIDResource, and its menu,
    // accelerators and icon of that number. FALSE when the window or its view cannot be made;
    // the object has then deleted itself.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew);
    CDocument* GetActiveDocument() const;

    // Makes the first view active, gives the document's views OnInitialUpdate and, when asked,
    // shows the frame.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    // The title: "document - application", or the application alone without a document.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    // The prompt of a command: the part of its string before "\n".
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // Writes the message pane (pane 0) of the status bar.
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    CStatusBar* GetMessageBar() const;
    // Runs the status bar's update handlers.
    virtual void OnIdleUpdateCmdUI();
    // Runs the update handler of a menu item (or enables it when a command handler exists).
    void UpdateMenuItem(CCmdUI& item);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    CNativeWindow CreateNativeWindow(const CREATESTRUCT& cs, QWidget* pParent) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnDestroy();
    void OnDropFiles(HDROP__* hDropInfo);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    BOOL m_bAutoMenuEnable = TRUE;

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID);

    UINT m_nIDResource = 0;
    CView* m_pViewActive = nullptr;
    CString m_strTitle;

private:
    DECLARE_MESSAGE_MAP()
};
