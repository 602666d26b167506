/*
 * Ties a view's window to its document and its frame. OnCreate joins the document named in the
 * creation context, and painting runs from OnPaint through OnPrepareDC to OnDraw. On the way out,
 * OnDestroy releases the frame's active view, PostNcDestroy deletes the object, and the destructor
 * leaves the document.
 */
#include "platform/ui/View.h"

#include "platform/ui/CreateContext.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/Widgets.h"

const CRuntimeClass CView::s_runtimeClass = {"CView", sizeof(CView), &CWnd::s_runtimeClass,
                                             nullptr};

const CRuntimeClass* CView::GetRuntimeClass() const { return &s_runtimeClass; }

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CView::~CView()
{
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const
{
    // The frame need not be the direct parent; the nearest one up the chain is taken.
    for (CWnd* pParent = GetParent(); pParent != nullptr; pParent = pParent->GetParent()) {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParent))
            return pFrame;
    }
    return nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* /*pSender*/, LPARAM /*lHint*/, CObject* /*pHint*/) { Invalidate(TRUE); }

void CView::OnPrepareDC(CDC* /*pDC*/) {}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The view's own handlers come first, so they hide those of the document for the same command.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return m_pDocument != nullptr ? m_pDocument->OnCmdMsg(nID, nCode, pExtra) : FALSE;
}

CNativeWindow CView::CreateNativeWindow(const CREATESTRUCT& /*cs*/, QWidget* pParent)
{
    auto* pArea = new CScrollAreaWidget(pParent);
    CNativeWindow native;
    native.pOuter = pArea;
    native.pClient = pArea->viewport();
    native.pScrollArea = pArea;
    return native;
}

void CView::PostNcDestroy() { delete this; }

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    const auto* pContext = static_cast<const CCreateContext*>(lpCreateStruct->lpCreateParams);
    // A view created without a context or document is allowed and stays unattached.
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr)
        pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnDestroy()
{
    // Without this the frame would keep a pointer to a view that PostNcDestroy is about to delete.
    if (CFrameWnd* pFrame = GetParentFrame(); pFrame != nullptr && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(nullptr);
    CWnd::OnDestroy();
}
