// CQtWindowBackend: the windows of the program on Qt Widgets. Each HWND names one record: the
// widget that is placed in its parent (outer), the widget whose area is the client area and
// receives paint and mouse events (client), the kind that gives its default processing, and,
// for windows that paint through GDI, a 32-bit client surface (a DDB the size of the client
// area) that Qt shows unscaled, without smoothing, at the end of each paint event.
//
// InvalidateRect adds to the window's update region and schedules a Qt paint; UpdateWindow
// paints at once, inside the caller, through QWidget::repaint. Both also reach the window's
// descendants, so that repainting the main window repaints the view inside it.
#pragma once

#include "platform/afx/Bitmap.h"
#include "platform/ui/KeyState.h"
#include "platform/win32/WindowBackend.h"
#include "platform/win32/WindowMessages.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class CWnd;
class QAbstractScrollArea;
class QBoxLayout;
class QMouseEvent;

enum class WindowKind { Generic, Frame, Dialog, Button, GroupBox, Static, ComboBox, StatusBar };

// The widgets of a new window, made by CWnd::CreateNativeWindow.
struct CNativeWindow {
    QWidget* pOuter = nullptr;
    QWidget* pClient = nullptr; // null: the outer widget
    WindowKind kind = WindowKind::Generic;
    QAbstractScrollArea* pScrollArea = nullptr; // for windows with scroll bars
    QWidget* pChildHost = nullptr;              // where children go (null: the client)
    QBoxLayout* pChildLayout = nullptr;         // children stacked in this layout when set
};

class CQtWindowBackend : public IWindowBackend {
public:
    struct CRecord {
        HWND hWnd = nullptr;
        HWND hParent = nullptr;
        UINT nID = 0;
        DWORD dwStyle = 0;
        CNativeWindow native;
        QPointer<QWidget> pOuter;
        QPointer<QWidget> pClient;
        CWnd* pWnd = nullptr;             // the permanent object, if any
        std::unique_ptr<CWnd> pTemporary; // made by CWnd::FromHandle for other windows
        std::vector<HWND> children;
        RECT rcUpdate{0, 0, 0, 0};
        bool bErase = false;
        bool bAcceptFiles = false;
        CBitmap surface;
        SIZE sizeSurface{0, 0};
        int nPaintDepth = 0; // BeginPaint calls not yet ended
        HDC hPaintDC = nullptr;
        HGDIOBJ hPaintOld = nullptr;
    };

    CQtWindowBackend();
    ~CQtWindowBackend() override;
    CQtWindowBackend(const CQtWindowBackend&) = delete;
    CQtWindowBackend& operator=(const CQtWindowBackend&) = delete;

    // The installed backend if it is this kind, else null.
    static CQtWindowBackend* Installed();

    // Where GetAsyncKeyState and the lock keys are read; null puts the X server back.
    void SetKeyStateSource(IKeyStateSource* pSource);
    IKeyStateSource& KeyStateSource() { return *m_pKeys; }

    // Issues the handle of a new window made of native and files it under hParent.
    HWND AddWindow(CWnd* pWnd, const CNativeWindow& native, HWND hParent, UINT nID, DWORD dwStyle);
    // Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY, retires the handle and lets
    // the widgets go (deleted once control is back in the event loop).
    BOOL DestroyWindow(HWND hWnd);
    // Destroys every window left, top-level windows first (each takes its children along), and
    // deletes their widgets.
    void DestroyAllWindows();
    CRecord* Find(HWND hWnd);
    HWND FindByWidget(const QWidget* pWidget) const;

    // From the widgets' events.
    void OnPaintEvent(HWND hWnd, const QRect& rcEvent);
    void OnMouseEvent(HWND hWnd, UINT message, const QMouseEvent& event);
    void OnResizeEvent(HWND hWnd);

    LRESULT Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    HDC BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint);
    BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint);
    BOOL Validate(HWND hWnd, const RECT* pRect);

    // IWindowBackend
    HWND GetActiveWindow() override;
    BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase) override;
    BOOL UpdateWindow(HWND hWnd) override;
    HWND SetCapture(HWND hWnd) override;
    BOOL ReleaseCapture() override;
    HWND GetCapture() override { return m_hCapture; }
    SHORT GetAsyncKeyState(int vKey) override;
    BOOL GetWindowRect(HWND hWnd, RECT* pRect) override;
    BOOL GetClientRect(HWND hWnd, RECT* pRect) override;

private:
    static RECT ClientRectOf(const CRecord& record);
    void EnsureSurface(CRecord& record);
    void AddToUpdate(CRecord& record, const RECT& rc, bool bErase);
    LRESULT ControlProc(CRecord& record, UINT message, WPARAM wParam, LPARAM lParam);

    std::map<HWND, CRecord> m_windows;
    HWND m_hCapture = nullptr;
    CX11KeyStateSource m_x11Keys;
    IKeyStateSource* m_pKeys = &m_x11Keys;
};
