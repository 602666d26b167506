// CBrimloDemoView: the document's picture, magnified twice, in a scrolling view.
#pragma once

#include "platform/afx/Rect.h"
#include "platform/ui/ScrollView.h"

class CBrimloDemoDoc;

class CBrimloDemoView : public CScrollView {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CBrimloDemoView();
    ~CBrimloDemoView() override;

    CBrimloDemoDoc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);

    CRect m_rcImage{4, 4, 4, 4};
    int m_nMagnify = 2;

    DECLARE_MESSAGE_MAP()
};
