// A window-system backend for tests: fake windows that count their invalidations, updates and
// repaints, run a callback when they are repainted (so a test can look at the picture during
// the repaint), and keys that a test holds down, also "after the k-th repaint".
//
// Single-threaded, like the GUI thread it stands in for. Install it with CWindowBackendScope;
// its windows stop existing when it is destroyed (and it uninstalls itself if still installed).
#pragma once

#include "platform/win32/WindowBackend.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

class CTestWindowBackend : public IWindowBackend {
public:
    // Called for every repaint with the window and the rectangle being painted.
    using PaintHandler = std::function<void(HWND hWnd, const RECT& rcPaint)>;

    CTestWindowBackend() = default;
    ~CTestWindowBackend() override;
    CTestWindowBackend(const CTestWindowBackend&) = delete;
    CTestWindowBackend& operator=(const CTestWindowBackend&) = delete;

    // A new window at rcWindow (screen coordinates) whose client area is the whole window.
    HWND CreateTestWindow(const RECT& rcWindow = RECT{0, 0, 640, 480});
    void DestroyTestWindow(HWND hWnd);
    // Makes hWnd (one of this backend's windows, or null for none) the active window.
    void SetActiveWindow(HWND hWnd);

    // Calls of InvalidateRect and of UpdateWindow for the window, and the repaints that
    // UpdateWindow made (one per call that found a non-empty update region).
    int InvalidateCount(HWND hWnd) const;
    int UpdateCount(HWND hWnd) const;
    int RepaintCount(HWND hWnd) const;
    // Repaints of all windows since the backend was made.
    int TotalRepaints() const { return m_nTotalRepaints; }
    // The arguments of the window's last InvalidateRect (the whole client area for a null
    // rectangle), and the update region's bounds still waiting to be painted (empty if none).
    RECT LastInvalidRect(HWND hWnd) const;
    BOOL LastInvalidErase(HWND hWnd) const;
    RECT PendingUpdateRect(HWND hWnd) const;

    void SetPaintHandler(PaintHandler handler) { m_onPaint = std::move(handler); }

    // Holds the key down (bDown) or lets it go.
    void SetKeyDown(int vKey, bool bDown);
    // The key goes down right after the nRepaints-th repaint from now (0: at once) and stays
    // down until SetKeyDown lets it go.
    void PressKeyAfterRepaints(int vKey, int nRepaints);

    // IWindowBackend
    HWND GetActiveWindow() override { return m_hActive; }
    BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase) override;
    BOOL UpdateWindow(HWND hWnd) override;
    HWND SetCapture(HWND hWnd) override;
    BOOL ReleaseCapture() override;
    HWND GetCapture() override { return m_hCapture; }
    SHORT GetAsyncKeyState(int vKey) override;
    BOOL GetWindowRect(HWND hWnd, RECT* pRect) override;
    BOOL GetClientRect(HWND hWnd, RECT* pRect) override;

private:
    struct CWindow {
        RECT rcWindow{};
        RECT rcUpdate{}; // bounds of the update region, empty when nothing is pending
        RECT rcLastInvalid{};
        BOOL bLastErase = FALSE;
        int nInvalidates = 0;
        int nUpdates = 0;
        int nRepaints = 0;
    };
    struct CKeyPress {
        int vKey;
        int nAtRepaint; // TotalRepaints() at which the key goes down
    };

    const CWindow* Find(HWND hWnd) const;
    CWindow* Find(HWND hWnd);
    // The field of the window, or fallback when hWnd is not one of this backend's windows.
    template <class T>
    T Field(HWND hWnd, T CWindow::*pField, T fallback) const
    {
        const CWindow* pWindow = Find(hWnd);
        return pWindow != nullptr ? pWindow->*pField : fallback;
    }
    static RECT ClientRect(const CWindow& w);

    std::map<HWND, CWindow> m_windows;
    HWND m_hActive = nullptr;
    HWND m_hCapture = nullptr;
    std::array<bool, 256> m_keysDown{};
    std::vector<CKeyPress> m_pendingPresses;
    PaintHandler m_onPaint;
    int m_nTotalRepaints = 0;
};
