// CBrimloDemoView: the fill view. It shows the document's picture magnified 1 to 10 times with a
// pixel grid from 4X, the selection frame and the statistics of the last fill; turns clicks into
// timed fills from the picture as opened and drags into a selection that limits later fills;
// owns the fill engine and the fill settings, which its commands change.
#pragma once

#include "fill/Brimlo.h"
#include "platform/ui/afxwin.h"

class CBrimloDemoDoc;
class CPictureSection;

class CBrimloDemoView : public CScrollView {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CBrimloDemoView();
    ~CBrimloDemoView() override;

    CBrimloDemoDoc* GetDocument() const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    // Draws the picture, the statistics column and the background, each area once.
    void OnDraw(CDC* pDC) override;

    // Sets the magnification (1 to 10; anything else changes nothing), drops the selection when
    // there is a picture, and repaints.
    void SetMagnify(int n);

    CRect m_rcImage{4, 4, 4, 4}; // the magnified picture, in scroll coordinates
    COLORREF m_crFill = RGB(255, 0, 0);
    int m_nMagnify = 2;
    double m_dSeconds = 0.0;  // duration of the last fill
    CPoint m_ptDown;          // the last press, in scroll coordinates
    CRect m_rcSelection;      // in scroll coordinates, edges on picture pixel boundaries
    BOOL m_bDragging = FALSE; // a selection drag holds the mouse capture
    BOOL m_bHaveSelection = FALSE;
    CBrimlo m_fill;
    BOOL m_bFilled = FALSE; // the working picture holds a fill that undo can take back

protected:
    // Draws the selection frame (XORed, so it shows on any colour) into pDC.
    void DrawSelection(CDC* pDC);

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    void OnOptionsFillColor();
    void OnUpdateOptionsFillColor(CCmdUI* pCmdUI);
    void OnOptionsFillMask();
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    void OnOptionsOpenPattern();
    void OnUpdateOptionsOpenPattern(CCmdUI* pCmdUI);
    void OnOptionsClosePattern();
    void OnUpdatePatternCommands(CCmdUI* pCmdUI);
    void OnOptionsPatternClearColor();
    void OnOptionsSlowDraw();
    void OnUpdateOptionsSlowDraw(CCmdUI* pCmdUI);
    void OnOptionsShowRevisits();
    void OnUpdateOptionsShowRevisits(CCmdUI* pCmdUI);
    // The ten magnify commands, ID_VIEW_MAGNIFY_1X to ID_VIEW_MAGNIFY_10X.
    void OnViewMagnify(UINT nID);
    void OnUpdateViewMagnify(CCmdUI* pCmdUI);
    // Takes back the last fill: the working picture as opened again, the statistics kept.
    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    // Puts the working picture, unmagnified, on the clipboard as a device-independent bitmap.
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // The document has a picture: its working bitmap has a handle that GetObject describes.
    BOOL GetPicture(BITMAP& bm) const;
    // m_rcImage for factor n: from its top-left, n times the picture's size, held within the range
    // the view's arithmetic takes.
    void SizeImage(int n, const BITMAP& bm);
    // Stage 1: the visible section of the picture, with grid and selection; excludes the
    // picture from the clip region.
    void DrawPicture(CDC* pDC);
    // The grid path for the section: composed off screen, copied in one blit. FALSE, drawing
    // nothing, when the off-screen context or bitmap cannot be had.
    BOOL DrawSectionWithGrid(CDC* pDC, CDC& dcPicture, const CPictureSection& section);
    // Stage 2: the seven (or six) statistics lines, each excluded from the clip region.
    void DrawStatistics(CDC* pDC);
    // The selection enlarged by 3 pixels to the right and bottom: the frame's rectangle, and
    // where presses and releases count as inside the selection.
    CRect FrameRect() const;
    // The picture rectangle in client coordinates.
    CRect ClientImageRect() const;
    CPoint ScrollOffset() const;
    // Invalidates the picture rectangle, with erase.
    void InvalidatePicture();
    // Copies the picture as opened over the working picture; FALSE when either is missing.
    BOOL RestorePicture(const BITMAP& bm);
    // Rebuilds the selection from the press to the pointer at q (scroll coordinates): clamped to
    // the picture on the pointer's side and snapped to picture pixels.
    void TrackSelection(CPoint q);
    // Restores the picture, times the fill from the seed within the limits (or none) and
    // schedules the repaint.
    void RunFill(const BITMAP& bm, CPoint seed, const CRect* pLimits);
    void SetCoordinatePane(LPCTSTR pszText);
};
