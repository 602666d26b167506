// CBrimlo on a bitmap handle: the copy in and out, and slow draw (the repaint after every
// painted run and the Esc test).
#include "fill/Brimlo.h"

#include "fill/FillRun.h"
#include "platform/win32/User.h"

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;

} // namespace

int CBrimlo::Fill(CBitmap* pBitmap, const RECT* pLimits, int x, int y, COLORREF crFill,
                  COLORREF crBorder)
{
    const HWND hActive = m_bSlowDraw ? GetActiveWindow() : nullptr;
    if (!m_dib.CreateFromBitmap(pBitmap))
        return Unreadable;
    int nResult;
    {
        CFillRun run(m_dib, m_allocator);
        if (m_bSlowDraw)
            run.SetRefresh(pBitmap, hActive);
        nResult = RunFill(run, pLimits, x, y, crFill, crBorder);
        // A write-back that fails (its memory ran out) leaves the bitmap as it was: not filled.
        if (run.m_bPainted && !m_dib.CopyToBitmap(pBitmap) && nResult == Filled)
            nResult = OutOfMemory;
    }
    m_dib.Destroy();
    return nResult;
}

void CBrimlo::Refresh()
{
    const HWND hWnd = m_pRun->m_hRefreshWnd;
    if (hWnd == nullptr || !IsWindow(hWnd))
        return;
    WriteBack(m_pRun->m_pRefreshBitmap);
    InvalidateRect(hWnd, nullptr, FALSE);
    UpdateWindow(hWnd);
}

bool CBrimlo::IsEscapeDown() const
{
    return (static_cast<WORD>(GetAsyncKeyState(VK_ESCAPE)) & 0x8000) != 0;
}

// The picture as it stands, with the all-ones pixels that a stand-in replaced put back.
void CBrimlo::WriteBack(CBitmap* pBitmap)
{
    CFillRun& run = *m_pRun;
    if (run.m_bStandIn)
        run.ReplaceValue(run.m_dwStandIn, kNoValue);
    m_dib.CopyToBitmap(pBitmap);
    if (run.m_bStandIn)
        run.ReplaceValue(kNoValue, run.m_dwStandIn);
}
