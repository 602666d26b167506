/*
 * Ties C++ window objects to the windows of the Qt backend. CreateEx builds a widget, registers it
 * for a handle and sends WM_CREATE, while SubclassWindow attaches an object to a window that
 * already exists; the backend record's pWnd leads from the handle back to the object. WindowProc
 * notes each message on a stack, tries the message map and falls back to default processing, and
 * Default uses that stack to pass on the message being handled. The stack has no lock, so messages
 * belong on the GUI thread.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/Resources.h"
#include "platform/win32/User.h"

#include <vector>

const CRuntimeClass CWnd::s_runtimeClass = {"CWnd", sizeof(CWnd), &CCmdTarget::s_runtimeClass,
                                            &CreateObjectOf<CWnd>};

const CRuntimeClass* CWnd::GetRuntimeClass() const { return &s_runtimeClass; }

namespace {

// Holds the raw parameters, because handlers receive them unpacked and Default needs them in their
// first form.
struct CurrentMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The messages being handled on the GUI thread, innermost last: what Default() passes on.
std::vector<CurrentMessage>& MessageStack()
{
    static std::vector<CurrentMessage> s_stack;
    return s_stack;
}

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd == nullptr)
        return;
    // The derived part of the object is already gone here, so virtual calls made during this
    // destruction reach CWnd's versions. A class that needs its own handlers to run must destroy
    // the window earlier.
    if (m_bOwnsWindow) {
        ::DestroyWindow(m_hWnd);
        return;
    }
    // A window that was merely attached outlives the object; clearing the record keeps it from
    // pointing at freed memory.
    UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    const CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(hWnd) : nullptr;
    return pRecord != nullptr ? pRecord->pWnd : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(hWnd) : nullptr;
    if (pRecord == nullptr)
        return nullptr;
    if (pRecord->pWnd != nullptr)
        return pRecord->pWnd;
    // A window without an object of its own gets one wrapper, reused by later calls. The record
    // owns it, so callers must not delete it or keep it beyond the window.
    if (pRecord->pTemporary == nullptr) {
        pRecord->pTemporary = std::make_unique<CWnd>();
        pRecord->pTemporary->m_hWnd = hWnd;
    }
    return pRecord->pTemporary.get();
}

// An override may change cs before the widget is made; returning FALSE makes CreateEx fail.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/) { return TRUE; }

CNativeWindow CWnd::CreateNativeWindow(const CREATESTRUCT& /*cs*/, QWidget* pParent)
{
    CNativeWindow native;
    native.pOuter = new CClientWidget(pParent);
    return native;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    if (m_hWnd != nullptr || pBackend == nullptr)
        return FALSE;
    const HWND hParent = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    // The initialisers follow the member order of CREATESTRUCT, height before width and y before
    // x. A rect of left 10, top 20, right 110, bottom 70 gives cy 50, cx 100, y 20, x 10.
    CREATESTRUCT cs{lpParam,
                    GetResourceModuleHandle(),
                    nullptr,
                    hParent,
                    rect.bottom - rect.top,
                    rect.right - rect.left,
                    rect.top,
                    rect.left,
                    static_cast<LONG>(dwStyle),
                    lpszWindowName,
                    lpszClassName,
                    dwExStyle};
    const CQtWindowBackend::CRecord* pParent = pBackend->Find(hParent);
    // From here on a failure runs PostNcDestroy, where a class may delete itself, so no member may
    // be touched afterwards. The early return above does not run it and leaves the object to the
    // caller.
    if (!PreCreateWindow(cs) || (hParent != nullptr && pParent == nullptr)) {
        PostNcDestroy();
        return FALSE;
    }
    QWidget* pParentWidget = nullptr;
    if (pParent != nullptr)
        pParentWidget = pParent->native.pChildHost != nullptr ? pParent->native.pChildHost
                                                              : pParent->pClient.data();
    const CNativeWindow native = CreateNativeWindow(cs, pParentWidget);
    if (native.pOuter == nullptr) {
        PostNcDestroy();
        return FALSE;
    }
    const DWORD dwFinalStyle = static_cast<DWORD>(cs.style);
    // A parent with a child layout places its children itself, so the requested position and size
    // apply just to other windows.
    if (pParent == nullptr || pParent->native.pChildLayout == nullptr) {
        if (cs.x != CW_USEDEFAULT && cs.cx != CW_USEDEFAULT && cs.cx > 0 && cs.cy > 0) {
            native.pOuter->move(cs.x, cs.y);
            native.pOuter->resize(cs.cx, cs.cy);
        }
    }
    if (cs.lpszName != nullptr && pParentWidget == nullptr)
        native.pOuter->setWindowTitle(QString::fromLocal8Bit(cs.lpszName));
    // The handle must be in place before WM_CREATE is sent, since handlers use m_hWnd to make
    // children or reach the window.
    m_hWnd = pBackend->AddWindow(this, native, hParent, nID, dwFinalStyle);
    if (m_hWnd == nullptr) {
        // Without a handle the backend has not taken the widget, so it is deleted here.
        delete native.pOuter;
        PostNcDestroy();
        return FALSE;
    }
    m_bOwnsWindow = true;
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(m_hWnd); // runs PostNcDestroy
        return FALSE;
    }
    // Qt does not show a child added to a parent that is already visible, and shows one never
    // explicitly hidden along with its parent; setting both states by hand makes WS_VISIBLE
    // decide.
    if (pParentWidget != nullptr)
        native.pOuter->setVisible((dwFinalStyle & WS_VISIBLE) != 0);
    else if ((dwFinalStyle & WS_VISIBLE) != 0)
        ::ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // WS_CHILD is always added, so a top-level window needs CreateEx. The context travels as the
    // creation parameter and reaches WM_CREATE in the CREATESTRUCT.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    pContext);
}

BOOL CWnd::DestroyWindow() { return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(hWnd) : nullptr;
    // One object holds one window and one window has one attached object, so either side being
    // taken refuses the call. A temporary wrapper does not count as attached.
    if (m_hWnd != nullptr || pRecord == nullptr || pRecord->pWnd != nullptr)
        return FALSE;
    pRecord->pWnd = this;
    m_hWnd = hWnd;
    m_bOwnsWindow = false;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    return pParent != nullptr ? SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)))
                              : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(m_hWnd) : nullptr;
    // The test keeps a temporary wrapper, which is never in pWnd, from detaching the object that
    // really is.
    if (pRecord != nullptr && pRecord->pWnd == this)
        pRecord->pWnd = nullptr;
    const HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handler may destroy this object (a frame deletes itself when its window goes), so
    // nothing of it is touched after the call.
    MessageStack().push_back(CurrentMessage{m_hWnd, message, wParam, lParam});
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    MessageStack().pop_back();
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands are routed by their ID and not by the message number; an unhandled one returns
    // FALSE and so gets default processing.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(GetMessageMap(), message);
    if (pEntry == nullptr)
        return FALSE;
    *pResult = pEntry->pfnThunk(this, AFX_MSGARGS{message, wParam, lParam, 0, nullptr});
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const std::vector<CurrentMessage>& stack = MessageStack();
    // The search runs from the innermost message and matches the window. With WM_SIZE for A
    // outside and WM_PAINT for B inside, Default on A passes on WM_SIZE. With no message in
    // progress for this window the result is 0.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->hWnd == m_hWnd)
            return DefWindowProc(it->message, it->wParam, it->lParam);
    }
    return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(static_cast<DWORD>(wParam));
    // A nonzero lParam marks a control's notification, with its code in the high word: wParam
    // 0x000103E9 means code 1 from control 1001. These skip the enable check below.
    if (lParam != 0)
        return OnCmdMsg(nID, HIWORD(static_cast<DWORD>(wParam)), nullptr);
    // A menu item or an accelerator: a command whose update handler disables it does not run.
    CCmdUI state;
    state.m_nID = nID;
    // A disabled command counts as handled, so it gets no default processing either. A command
    // without an update handler goes ahead.
    if (state.DoUpdate(this, FALSE) && !state.m_bEnabled)
        return TRUE;
    return OnCmdMsg(nID, CN_COMMAND, nullptr);
}

// The last call for a window's object, also made when creation fails; a class living on the heap
// can override it to delete itself.
void CWnd::PostNcDestroy() {}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }

// Left and top, then right and bottom, lie in memory like the x and y of a POINT, so each corner
// is converted in place as a point.
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }

CString CWnd::GetWindowText() const
{
    // One extra byte leaves room for the terminator, and the resize drops it again: a text of 5
    // gets a buffer of 6, 5 characters are copied and the length becomes 5.
    std::string text(static_cast<std::size_t>(::GetWindowTextLength(m_hWnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowText(m_hWnd, text.data(), static_cast<int>(text.size()))));
    return CString(text);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::SetFocus() { ::SetFocus(m_hWnd); }
void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }

// These base handlers ignore their arguments and pass on the message as it arrived, so an override
// that calls its base with changed values does not alter the default processing. For OnCreate, a
// result of -1 makes CreateEx destroy the window.
int CWnd::OnCreate(LPCREATESTRUCT /*lpCreateStruct*/) { return static_cast<int>(Default()); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC* /*pDC*/) { return static_cast<BOOL>(Default()); }
void CWnd::OnLButtonDown(UINT /*nFlags*/, CPoint /*point*/) { Default(); }
void CWnd::OnLButtonUp(UINT /*nFlags*/, CPoint /*point*/) { Default(); }
void CWnd::OnMouseMove(UINT /*nFlags*/, CPoint /*point*/) { Default(); }
void CWnd::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
