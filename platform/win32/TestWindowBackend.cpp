/*
 * Simulates window painting without a screen. InvalidateRect grows a window's pending rectangle;
 * UpdateWindow hands that rectangle to the paint handler, counts the repaint and then presses the
 * keys that are due at the new total. Window state sits in a map keyed by the handles
 * CreateWindowHandle issues, and a handle missing from it gives a failure or a fallback value. The
 * active window, the capture, the keys and the repaint total belong to the backend as a whole.
 */
#include "platform/win32/TestWindowBackend.h"

#include "platform/win32/User.h"

#include <algorithm>

CTestWindowBackend::~CTestWindowBackend()
{
    // Another backend may have been installed since; that one must stay in place.
    if (GetWindowBackend() == this)
        SetWindowBackend(nullptr);
    for (const auto& entry : m_windows)
        DestroyWindowHandle(entry.first);
}

HWND CTestWindowBackend::CreateTestWindow(const RECT& rcWindow)
{
    const HWND hWnd = CreateWindowHandle(this);
    if (hWnd != nullptr)
        m_windows[hWnd].rcWindow = rcWindow;
    return hWnd;
}

void CTestWindowBackend::DestroyTestWindow(HWND hWnd)
{
    // The erase doubles as the ownership test: a handle that is foreign or already destroyed stops
    // here and never reaches DestroyWindowHandle.
    if (m_windows.erase(hWnd) == 0)
        return;
    DestroyWindowHandle(hWnd);
    if (m_hActive == hWnd)
        m_hActive = nullptr;
    if (m_hCapture == hWnd)
        m_hCapture = nullptr;
}

void CTestWindowBackend::SetActiveWindow(HWND hWnd)
{
    // An unknown handle clears the active window, whereas SetCapture ignores one and keeps the
    // current capture.
    m_hActive = Find(hWnd) != nullptr ? hWnd : nullptr;
}

int CTestWindowBackend::InvalidateCount(HWND hWnd) const
{
    return Field(hWnd, &CWindow::nInvalidates, 0);
}

int CTestWindowBackend::UpdateCount(HWND hWnd) const { return Field(hWnd, &CWindow::nUpdates, 0); }

int CTestWindowBackend::RepaintCount(HWND hWnd) const
{
    return Field(hWnd, &CWindow::nRepaints, 0);
}

RECT CTestWindowBackend::LastInvalidRect(HWND hWnd) const
{
    return Field(hWnd, &CWindow::rcLastInvalid, RECT{});
}

BOOL CTestWindowBackend::LastInvalidErase(HWND hWnd) const
{
    return Field(hWnd, &CWindow::bLastErase, FALSE);
}

RECT CTestWindowBackend::PendingUpdateRect(HWND hWnd) const
{
    return Field(hWnd, &CWindow::rcUpdate, RECT{});
}

void CTestWindowBackend::SetKeyDown(int vKey, bool bDown)
{
    if (vKey < 0 || vKey >= static_cast<int>(m_keysDown.size()))
        return;
    m_keysDown[static_cast<std::size_t>(vKey)] = bDown;
    // Letting a key go also cancels its scheduled presses; otherwise a later repaint would push it
    // down again.
    if (!bDown) {
        const auto forKey = [vKey](const CKeyPress& p) { return p.vKey == vKey; };
        m_pendingPresses.erase(
            std::remove_if(m_pendingPresses.begin(), m_pendingPresses.end(), forKey),
            m_pendingPresses.end());
    }
}

void CTestWindowBackend::PressKeyAfterRepaints(int vKey, int nRepaints)
{
    if (vKey < 0 || vKey >= static_cast<int>(m_keysDown.size()))
        return;
    // The relative count becomes an absolute one: after 5 repaints, a press 2 repaints from now is
    // due at total 7. Inside a paint handler the running repaint is not yet in the total, so it
    // counts as the first.
    if (nRepaints <= 0)
        SetKeyDown(vKey, true);
    else
        m_pendingPresses.push_back(CKeyPress{vKey, m_nTotalRepaints + nRepaints});
}

BOOL CTestWindowBackend::InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase)
{
    CWindow* pWindow = Find(hWnd);
    if (pWindow == nullptr)
        return FALSE;
    const RECT rcClient = ClientRect(*pWindow);
    RECT rc = pRect != nullptr ? *pRect : rcClient;
    // Recorded before clipping, so a rectangle wholly outside the client area still counts as a
    // call although it leaves nothing to paint.
    ++pWindow->nInvalidates;
    pWindow->rcLastInvalid = rc;
    pWindow->bLastErase = bErase;
    if (!IntersectRect(&rc, &rc, &rcClient))
        return TRUE;
    RECT& rcUpdate = pWindow->rcUpdate;
    // An empty rectangle must be replaced, not merged, or its zero corner would stretch the result
    // to the origin. Merging keeps bounds only: (0,0,10,10) and (20,20,30,30) become (0,0,30,30),
    // including area that neither covered.
    if (IsRectEmpty(&rcUpdate))
        rcUpdate = rc;
    else
        rcUpdate = RECT{std::min(rcUpdate.left, rc.left), std::min(rcUpdate.top, rc.top),
                        std::max(rcUpdate.right, rc.right), std::max(rcUpdate.bottom, rc.bottom)};
    return TRUE;
}

BOOL CTestWindowBackend::UpdateWindow(HWND hWnd)
{
    CWindow* pWindow = Find(hWnd);
    if (pWindow == nullptr)
        return FALSE;
    ++pWindow->nUpdates;
    if (IsRectEmpty(&pWindow->rcUpdate))
        return TRUE;
    // Copied and cleared before the handler runs, so what the handler invalidates stays pending
    // for the next update, and a nested UpdateWindow does not paint the same area again.
    const RECT rcPaint = pWindow->rcUpdate;
    pWindow->rcUpdate = RECT{};
    ++pWindow->nRepaints;
    // The handler may invalidate, update or destroy windows: no reference into the window map
    // and no handler object is held across the call.
    const PaintHandler handler = m_onPaint;
    if (handler)
        handler(hWnd, rcPaint);
    // Raised after the handler returns, so due keys go down between repaints, not during the one
    // that makes them due.
    ++m_nTotalRepaints;
    for (const CKeyPress& press : m_pendingPresses) {
        if (press.nAtRepaint <= m_nTotalRepaints)
            m_keysDown[static_cast<std::size_t>(press.vKey)] = true;
    }
    m_pendingPresses.erase(
        std::remove_if(m_pendingPresses.begin(), m_pendingPresses.end(),
                       [this](const CKeyPress& p) { return p.nAtRepaint <= m_nTotalRepaints; }),
        m_pendingPresses.end());
    return TRUE;
}

HWND CTestWindowBackend::SetCapture(HWND hWnd)
{
    const HWND hPrevious = m_hCapture;
    if (Find(hWnd) != nullptr)
        m_hCapture = hWnd;
    return hPrevious;
}

BOOL CTestWindowBackend::ReleaseCapture()
{
    m_hCapture = nullptr;
    return TRUE;
}

SHORT CTestWindowBackend::GetAsyncKeyState(int vKey)
{
    const bool bDown = vKey >= 0 && vKey < static_cast<int>(m_keysDown.size()) &&
                       m_keysDown[static_cast<std::size_t>(vKey)];
    // The high bit marks a key that is down. It makes the SHORT negative, so callers may test
    // either the bit or the sign.
    return bDown ? static_cast<SHORT>(0x8000) : SHORT{0};
}

BOOL CTestWindowBackend::GetWindowRect(HWND hWnd, RECT* pRect)
{
    const CWindow* pWindow = Find(hWnd);
    if (pWindow == nullptr || pRect == nullptr)
        return FALSE;
    *pRect = pWindow->rcWindow;
    return TRUE;
}

BOOL CTestWindowBackend::GetClientRect(HWND hWnd, RECT* pRect)
{
    const CWindow* pWindow = Find(hWnd);
    if (pWindow == nullptr || pRect == nullptr)
        return FALSE;
    *pRect = ClientRect(*pWindow);
    return TRUE;
}

const CTestWindowBackend::CWindow* CTestWindowBackend::Find(HWND hWnd) const
{
    const auto it = m_windows.find(hWnd);
    return it != m_windows.end() ? &it->second : nullptr;
}

CTestWindowBackend::CWindow* CTestWindowBackend::Find(HWND hWnd)
{
    // The pointer stays valid while other windows are added or removed, and ends with its own map
    // entry.
    const auto it = m_windows.find(hWnd);
    return it != m_windows.end() ? &it->second : nullptr;
}

RECT CTestWindowBackend::ClientRect(const CWindow& w)
{
    // Moves the window to the origin: (100,50,740,530) gives (0,0,640,480).
    return RECT{0, 0, w.rcWindow.right - w.rcWindow.left, w.rcWindow.bottom - w.rcWindow.top};
}
