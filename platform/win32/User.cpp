/*
 * Forwards the USER window and input calls to the one installed backend and does the rectangle
 * arithmetic itself. Two pieces of state are shared: an atomic pointer to the installed backend,
 * and a table recording the backend each window handle was issued for. Calls that forward a window
 * handle pass through BackendOf, where both must agree before the backend is asked. Calls without
 * one read the pointer directly, and window handles a backend returns get the same check before
 * the caller sees them. The rectangle helpers use neither piece of state.
 */
#include "platform/win32/User.h"

#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// One entry of the window table: the backend that made the window.
struct CWindowRecord {
    IWindowBackend* pOwner = nullptr;
};

// Built on the first call, so the table is ready even when a static object of another file creates
// a window before main.
CHandleTable<CWindowRecord>& Windows()
{
    static CHandleTable<CWindowRecord> table(0x4000);
    return table;
}

std::atomic<IWindowBackend*> s_pBackend{nullptr};

// The installed backend when hWnd is one of its live windows, else null with
// ERROR_INVALID_WINDOW_HANDLE.
IWindowBackend* BackendOf(HWND hWnd)
{
    // Read once, so that the comparison and the result below refer to the same backend even if
    // another thread swaps it meanwhile.
    IWindowBackend* const pBackend = s_pBackend.load();
    IWindowBackend* const pOwner =
        pBackend == nullptr || hWnd == nullptr
            ? nullptr
            : Windows().With(hWnd, static_cast<IWindowBackend*>(nullptr),
                             [](const CWindowRecord& r) { return r.pOwner; });
    // With backend B installed, a handle issued for A fails here although its record is still in
    // the table. It works again once A is put back, because swapping backends leaves the records
    // alone.
    if (pOwner == nullptr || pOwner != pBackend) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return pBackend;
}

// A window handle the backend gave back, kept only when it names a live window of the backend.
HWND Checked(HWND hWnd) { return IsWindow(hWnd) ? hWnd : nullptr; }

// Asks the backend of the window for one of its rectangles.
BOOL AskForRect(HWND hWnd, LPRECT lpRect, BOOL (IWindowBackend::*pfnRect)(HWND, RECT*))
{
    // Tested before the handle, so a null lpRect together with a bad handle reports
    // ERROR_INVALID_PARAMETER.
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    IWindowBackend* const pBackend = BackendOf(hWnd);
    return pBackend != nullptr ? (pBackend->*pfnRect)(hWnd, lpRect) : FALSE;
}

// Keeps the low 32 bits of a sum made in 64 bits, where it cannot overflow: 2147483647 + 1 becomes
// -2147483648.
LONG Wrap(std::int64_t v) { return static_cast<LONG>(static_cast<std::uint32_t>(v)); }

} // namespace

// ---- The backend and the window table ----------------------------------------------------

COLORREF IWindowBackend::GetSysColor(int nIndex) { return DefaultSysColor(nIndex); }

COLORREF DefaultSysColor(int nIndex)
{
    switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    default: return 0;
    }
}

IWindowBackend* SetWindowBackend(IWindowBackend* pBackend) { return s_pBackend.exchange(pBackend); }

IWindowBackend* GetWindowBackend() { return s_pBackend.load(); }

// pOwner need not be installed yet; until it is, IsWindow gives FALSE for the new handle.
HWND CreateWindowHandle(IWindowBackend* pOwner)
{
    if (pOwner == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HWND>(Windows().Add(CWindowRecord{pOwner}));
}

BOOL DestroyWindowHandle(HWND hWnd)
{
    // The owner is not compared, so a backend can still retire its handles after it has been
    // removed.
    if (hWnd == nullptr || !Windows().Remove(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// ---- Windows and input --------------------------------------------------------------------

HWND GetActiveWindow()
{
    IWindowBackend* const pBackend = s_pBackend.load();
    return pBackend != nullptr ? Checked(pBackend->GetActiveWindow()) : nullptr;
}

BOOL IsWindow(HWND hWnd)
{
    // BackendOf sets an error for a bad handle; putting the old value back keeps this query, and
    // Checked, from disturbing the caller's last error.
    const DWORD dwError = GetLastError();
    const BOOL bIsWindow = BackendOf(hWnd) != nullptr ? TRUE : FALSE;
    SetLastError(dwError);
    return bIsWindow;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    IWindowBackend* const pBackend = BackendOf(hWnd);
    return pBackend != nullptr ? pBackend->InvalidateRect(hWnd, lpRect, bErase) : FALSE;
}

BOOL UpdateWindow(HWND hWnd)
{
    IWindowBackend* const pBackend = BackendOf(hWnd);
    return pBackend != nullptr ? pBackend->UpdateWindow(hWnd) : FALSE;
}

HWND SetCapture(HWND hWnd)
{
    IWindowBackend* const pBackend = BackendOf(hWnd);
    // Null can also mean that no window had the capture, so it does not by itself show failure.
    return pBackend != nullptr ? Checked(pBackend->SetCapture(hWnd)) : nullptr;
}

BOOL ReleaseCapture()
{
    IWindowBackend* const pBackend = s_pBackend.load();
    return pBackend != nullptr ? pBackend->ReleaseCapture() : TRUE;
}

HWND GetCapture()
{
    IWindowBackend* const pBackend = s_pBackend.load();
    return pBackend != nullptr ? Checked(pBackend->GetCapture()) : nullptr;
}

SHORT GetAsyncKeyState(int vKey)
{
    IWindowBackend* const pBackend = s_pBackend.load();
    if (pBackend == nullptr || vKey < 1 || vKey > 254)
        return 0;
    return pBackend->GetAsyncKeyState(vKey);
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    return AskForRect(hWnd, lpRect, &IWindowBackend::GetWindowRect);
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    return AskForRect(hWnd, lpRect, &IWindowBackend::GetClientRect);
}

DWORD GetSysColor(int nIndex)
{
    IWindowBackend* const pBackend = s_pBackend.load();
    return pBackend != nullptr ? pBackend->GetSysColor(nIndex) : DefaultSysColor(nIndex);
}

// ---- Rectangles -----------------------------------------------------------------------------

BOOL PtInRect(const RECT* lprc, POINT pt)
{
    return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top &&
                   pt.y < lprc->bottom
               ? TRUE
               : FALSE;
}

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (lprc == nullptr)
        return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (lprc == nullptr)
        return FALSE;
    *lprc = RECT{Wrap(std::int64_t{lprc->left} + dx), Wrap(std::int64_t{lprc->top} + dy),
                 Wrap(std::int64_t{lprc->right} + dx), Wrap(std::int64_t{lprc->bottom} + dy)};
    return TRUE;
}

// Each side moves, so the width changes by twice dx: 10..20 with dx = 2 becomes 8..22. Nothing is
// clamped: dx = -6 gives 16..14, which IsRectEmpty treats as empty.
BOOL InflateRect(LPRECT lprc, int dx, int dy)
{
    if (lprc == nullptr)
        return FALSE;
    *lprc = RECT{Wrap(std::int64_t{lprc->left} - dx), Wrap(std::int64_t{lprc->top} - dy),
                 Wrap(std::int64_t{lprc->right} + dx), Wrap(std::int64_t{lprc->bottom} + dy)};
    return TRUE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2)
{
    if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr)
        return FALSE;
    // Built in a local first, so lprcDst may be one of the sources. Spans 0..10 and 5..15 give
    // 5..10; 0..10 and 10..20 merely touch and give 10..10, which is empty.
    const RECT rc{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                  std::min(lprcSrc1->right, lprcSrc2->right),
                  std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
    if (IsRectEmpty(&rc)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = rc;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc)
{
    return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top ? TRUE : FALSE;
}
