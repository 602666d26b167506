/*
 * Creates the status bar along with the main window and fits its coordinates pane to the font. In
 * OnCreate each step needs the one before: base window, bar, panes, then the pane's width. A
 * failure in the first three returns -1, which makes the window's creation fail.
 */
#include "app/MainFrm.h"

#include "platform/ui/AfxRes.h"
#include "res/Resource.h"

#include <algorithm>
#include <iterator>

const CRuntimeClass CMainFrame::s_runtimeClass = {
    "CMainFrame", sizeof(CMainFrame), &CFrameWnd::s_runtimeClass, &CreateObjectOf<CMainFrame>};

const CRuntimeClass* CMainFrame::GetRuntimeClass() const { return &s_runtimeClass; }

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

constexpr int kCoordsPaneWidth = 50;
constexpr LPCTSTR kWidestCoords = "4095, 4095";

// The order here is the order of the panes from left to right; the leading separator is the pane
// for messages.
const UINT indicators[] = {
    ID_SEPARATOR, ID_INDICATOR_COORDS, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL,
};

} // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs) ? TRUE : FALSE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return -1;
    if (!m_wndStatusBar.SetIndicators(indicators, static_cast<int>(std::size(indicators))))
        return -1;
    const int nIndex = m_wndStatusBar.CommandToIndex(ID_INDICATOR_COORDS);
    UINT nID = 0;
    UINT nStyle = 0;
    int cxWidth = 0;
    // Reads the pane's ID and style so that SetPaneInfo can hand them back unchanged with the new
    // width.
    m_wndStatusBar.GetPaneInfo(nIndex, nID, nStyle, cxWidth);
    // 50 pixels, or wider where the bar's font needs more to show the largest coordinates a
    // picture of up to 4096 pixels a side gives.
    const int cxCoords = std::max(kCoordsPaneWidth, m_wndStatusBar.TextWidth(kWidestCoords));
    m_wndStatusBar.SetPaneInfo(nIndex, nID, nStyle, cxCoords);
    return 0;
}
