// CWnd: a window of the window-system layer, named by its HWND. Messages reach the object
// through WindowProc, which runs the entry of the message map or the default processing of the
// window's kind (DefWindowProc). A CWnd that created its window destroys it with itself; one
// attached to a window made elsewhere (a dialog control) lets it go.
#pragma once

#include "platform/afx/Point.h"
#include "platform/afx/Rect.h"
#include "platform/afx/String.h"
#include "platform/ui/CmdTarget.h"

class QWidget;
struct CCreateContext;
struct CNativeWindow;

class CWnd : public CCmdTarget {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to the window, or a temporary one that lives as long as the window;
    // null for a null or dead handle.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Makes the window: PreCreateWindow, the window itself, then WM_CREATE. FALSE when any of
    // them fails (a handler returning -1 destroys the window again).
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = nullptr);
    virtual BOOL DestroyWindow();
    // Attaches this object to a window made elsewhere; its messages then come here first.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // The default processing of the message that is being handled now.
    LRESULT Default();

    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    virtual int GetScrollPos(int nBar) const;
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void SetWindowText(LPCTSTR lpszString);
    CString GetWindowText() const;
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetFocus();
    void DragAcceptFiles(BOOL bAccept = TRUE);

    HWND m_hWnd = nullptr;

    // Called by the window-system layer with every message for this window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The native widgets of a new window; framework classes that need other widgets override it.
    virtual CNativeWindow CreateNativeWindow(const CREATESTRUCT& cs, QWidget* pParent);
    // The end of the window's life: the framework's objects that live on the heap delete
    // themselves here.
    virtual void PostNcDestroy();

    // Handlers of the base class, for derived classes to call.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnClose();

protected:
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: a control notification (lParam: the control) or a command of a menu or an
    // accelerator, which runs only while its update handler leaves it enabled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

protected:
    bool m_bOwnsWindow = false; // the window was made by this object and goes with it

private:
    friend class CQtWindowBackend;
};
