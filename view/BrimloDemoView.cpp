#include "view/BrimloDemoView.h"

#include "app/BrimloDemoDoc.h"
#include "platform/ui/CmdUI.h"
#include "platform/win32/User.h"
#include "res/Resource.h"

const CRuntimeClass CBrimloDemoView::s_runtimeClass = {"CBrimloDemoView", sizeof(CBrimloDemoView),
                                                       &CScrollView::s_runtimeClass,
                                                       &CreateObjectOf<CBrimloDemoView>};

const CRuntimeClass* CBrimloDemoView::GetRuntimeClass() const { return &s_runtimeClass; }

BEGIN_MESSAGE_MAP(CBrimloDemoView, CScrollView)
ON_WM_ERASEBKGND()
ON_UPDATE_COMMAND_UI(ID_INDICATOR_COORDS, &CBrimloDemoView::OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

CBrimloDemoView::CBrimloDemoView() = default;

CBrimloDemoView::~CBrimloDemoView() = default;

CBrimloDemoDoc* CBrimloDemoView::GetDocument() const
{
    return dynamic_cast<CBrimloDemoDoc*>(m_pDocument);
}

void CBrimloDemoView::OnDraw(CDC* pDC)
{
    CBrimloDemoDoc* pDoc = GetDocument();
    BITMAP bm{};
    if (pDoc != nullptr && pDoc->m_bitmap.m_hObject != nullptr &&
        pDoc->m_bitmap.GetBitmap(&bm) != 0) {
        CDC dcMem;
        if (dcMem.CreateCompatibleDC(pDC)) {
            if (CBitmap* pOld = dcMem.SelectObject(&pDoc->m_bitmap)) {
                pDC->StretchBlt(m_rcImage.left, m_rcImage.top, m_rcImage.Width(),
                                m_rcImage.Height(), &dcMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
                dcMem.SelectObject(pOld);
                pDC->ExcludeClipRect(&m_rcImage);
            }
        }
    }
    CRect rcClip;
    pDC->GetClipBox(&rcClip);
    pDC->FillSolidRect(&rcClip, GetSysColor(COLOR_WINDOW));
}

void CBrimloDemoView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    CBrimloDemoDoc* pDoc = GetDocument();
    BITMAP bm{};
    if (pDoc != nullptr && pDoc->m_bitmap.m_hObject != nullptr &&
        pDoc->m_bitmap.GetBitmap(&bm) != 0)
        m_rcImage = CRect(m_rcImage.left, m_rcImage.top, m_rcImage.left + m_nMagnify * bm.bmWidth,
                          m_rcImage.top + m_nMagnify * bm.bmHeight);
    SetScrollSizes(MM_TEXT,
                   CSize(m_rcImage.right + m_rcImage.left, m_rcImage.bottom + m_rcImage.top));
}

BOOL CBrimloDemoView::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CBrimloDemoView::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
