// The window system behind the USER facade (User.h), installed by whoever owns the windows: the
// Qt layer in the program, CTestWindowBackend in tests, none in headless tools.
//
// The facade keeps the table of window handles and validates every handle before it calls the
// backend, so a backend is only ever asked about live windows of its own. A backend creates a
// handle for each window it makes (CreateWindowHandle) and destroys it with the window.
#pragma once

#include "platform/win32/Types.h"

class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;

    // The active top-level window, or null when none of the backend's windows is active.
    virtual HWND GetActiveWindow() = 0;
    // Adds pRect (client coordinates; null: the whole client area) to the window's update
    // region; bErase asks for the background to be erased before the next paint.
    virtual BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase) = 0;
    // Paints the window's update region now, inside the call, if it is not empty.
    virtual BOOL UpdateWindow(HWND hWnd) = 0;
    // Sends the mouse to hWnd; returns the window that had the capture, or null.
    virtual HWND SetCapture(HWND hWnd) = 0;
    virtual BOOL ReleaseCapture() = 0;
    virtual HWND GetCapture() = 0;
    // The key's state at this moment, read from the window system rather than from queued
    // input: the high bit (0x8000) is set while the key is down.
    virtual SHORT GetAsyncKeyState(int vKey) = 0;
    // The window's rectangle in screen coordinates, and its client area (left and top 0).
    virtual BOOL GetWindowRect(HWND hWnd, RECT* pRect) = 0;
    virtual BOOL GetClientRect(HWND hWnd, RECT* pRect) = 0;
    // A system colour; the platform's defaults unless the window system has its own.
    virtual COLORREF GetSysColor(int nIndex);
};

// The colours this platform gives COLOR_WINDOW (white), COLOR_WINDOWTEXT (black) and
// COLOR_BTNFACE (light grey) without a window system; 0 for other indices.
COLORREF DefaultSysColor(int nIndex);

// Installs the window-system backend (null removes it) and returns the one it replaces. The
// caller keeps ownership and must remove the backend before destroying it. Windows of a backend
// that is not installed do not exist for the facade.
IWindowBackend* SetWindowBackend(IWindowBackend* pBackend);
IWindowBackend* GetWindowBackend();

// Issues a handle for a new window of pOwner; handles are never reused. Null for a null owner.
HWND CreateWindowHandle(IWindowBackend* pOwner);
// Retires the handle: IsWindow is FALSE for it from now on. FALSE with
// ERROR_INVALID_WINDOW_HANDLE when it is not a window handle.
BOOL DestroyWindowHandle(HWND hWnd);

// Installs a backend for the life of the scope and puts the previous one back at its end.
class CWindowBackendScope {
public:
    explicit CWindowBackendScope(IWindowBackend& backend) : m_pPrevious(SetWindowBackend(&backend))
    {}
    ~CWindowBackendScope() { SetWindowBackend(m_pPrevious); }
    CWindowBackendScope(const CWindowBackendScope&) = delete;
    CWindowBackendScope& operator=(const CWindowBackendScope&) = delete;

private:
    IWindowBackend* const m_pPrevious;
};
