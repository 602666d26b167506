// CView: the window that shows a document inside a frame. It paints through OnDraw with a
// context that OnPrepareDC has set up, is told of a new document by OnInitialUpdate, and passes
// the commands it does not handle to its document. Views live on the heap and delete themselves
// when their window goes.
#pragma once

#include "platform/ui/Wnd.h"

class CDocument;
class CFrameWnd;

class CView : public CWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    virtual void OnDraw(CDC* pDC) = 0;
    // Called when a document is attached: invalidates the whole view.
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnPrepareDC(CDC* pDC);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    CNativeWindow CreateNativeWindow(const CREATESTRUCT& cs, QWidget* pParent) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    void OnDestroy();

protected:
    CView() = default;

    CDocument* m_pDocument = nullptr;

private:
    friend class CDocument;

    DECLARE_MESSAGE_MAP()
};
