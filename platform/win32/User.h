// The USER calls of this platform: windows and input, which go to the installed window-system
// backend (WindowBackend.h), system colours, and the rectangle helpers.
//
// Without a backend there are no windows: GetActiveWindow and GetCapture give null, IsWindow is
// FALSE, InvalidateRect, UpdateWindow, GetWindowRect and GetClientRect fail with
// ERROR_INVALID_WINDOW_HANDLE, no key is down and ReleaseCapture succeeds (nothing is captured).
// A handle that is null, retired, made up, or of a backend that is not installed fails the same
// way; the backend is never asked about it.
#pragma once

#include "platform/win32/Types.h"

// ---- Windows and input --------------------------------------------------------------------

HWND GetActiveWindow();
BOOL IsWindow(HWND hWnd);

// Adds lpRect (client coordinates; null: the whole client area) to the update region.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Paints the update region at once, inside the call; TRUE also when there was nothing to paint.
BOOL UpdateWindow(HWND hWnd);

// Returns the window that had the capture, or null; an invalid hWnd changes nothing.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The high bit (0x8000) is set while the key is down at this moment; 0 for keys outside 1-254.
SHORT GetAsyncKeyState(int vKey);

// FALSE with ERROR_INVALID_PARAMETER for a null lpRect.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);

// The backend's colour, or the platform's default (DefaultSysColor) without one.
DWORD GetSysColor(int nIndex);

// ---- Rectangles -----------------------------------------------------------------------------
// Rectangles include left and top and exclude right and bottom; one with right <= left or
// bottom <= top is empty. Each helper returns FALSE for a null pointer and changes nothing.
// Coordinates wrap around like 32-bit two's-complement numbers instead of overflowing.

// TRUE when left <= pt.x < right and top <= pt.y < bottom.
BOOL PtInRect(const RECT* lprc, POINT pt);
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL SetRectEmpty(LPRECT lprc);
BOOL OffsetRect(LPRECT lprc, int dx, int dy);
// Moves left and top out by -dx, -dy and right and bottom by dx, dy (negative values shrink).
BOOL InflateRect(LPRECT lprc, int dx, int dy);
// The common part of the two rectangles; when it is empty, *lprcDst becomes (0, 0, 0, 0) and the
// result is FALSE.
BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// TRUE for an empty rectangle and for a null pointer.
BOOL IsRectEmpty(const RECT* lprc);
