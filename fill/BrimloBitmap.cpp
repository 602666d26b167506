// CBrimlo on a bitmap handle: the copy in and out, and slow draw (the repaint after every
// painted run and the Esc test).
#include "fill/Brimlo.h"

#include "platform/win32/User.h"

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;

} // namespace

int CBrimlo::Fill(CBitmap* pBitmap, const RECT* pLimits, int x, int y, COLORREF crFill, COLORREF crBorder)
{
    const HWND hActive = m_bSlowDraw ? GetActiveWindow() : nullptr;
    if (!m_dib.CreateFromBitmap(pBitmap))
        return -3;
    m_pDib = &m_dib;
    m_bSlowFill = m_bSlowDraw;
    m_hRefreshWnd = hActive;
    m_pRefreshBitmap = pBitmap;

    bool bWriteBack = false;
    const int nResult = RunFill(pLimits, x, y, crFill, crBorder, bWriteBack);
    if (bWriteBack)
        m_dib.CopyToBitmap(pBitmap);

    m_dib.Destroy();
    m_pDib = nullptr;
    m_bSlowFill = FALSE;
    m_hRefreshWnd = nullptr;
    m_pRefreshBitmap = nullptr;
    return nResult;
}

void CBrimlo::Refresh()
{
    if (m_hRefreshWnd == nullptr || !IsWindow(m_hRefreshWnd))
        return;
    WriteBack(m_pRefreshBitmap);
    InvalidateRect(m_hRefreshWnd, nullptr, FALSE);
    UpdateWindow(m_hRefreshWnd);
}

bool CBrimlo::IsEscapeDown() const
{
    return (static_cast<WORD>(GetAsyncKeyState(VK_ESCAPE)) & 0x8000) != 0;
}

// The picture as it stands, with the all-ones pixels that a stand-in replaced put back.
void CBrimlo::WriteBack(CBitmap* pBitmap)
{
    if (m_bStandIn)
        ReplaceValue(m_dwStandIn, kNoValue);
    m_dib.CopyToBitmap(pBitmap);
    if (m_bStandIn)
        ReplaceValue(kNoValue, m_dwStandIn);
}
