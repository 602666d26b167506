/*
 * Runs a frame window from loading to deletion. LoadFrame creates the window, and during that call
 * OnCreate builds the menus and then the view from the creation context; InitialUpdateFrame
 * afterwards picks the active view, lets the views initialise, sets the caption and shows the
 * frame. The active view leads to the document and is the first stop for commands, ahead of the
 * frame and the application. Closing asks the document first, and the frame deletes itself at the
 * end.
 */
#include "platform/ui/FrameWnd.h"

#include "platform/ui/AfxRes.h"
#include "platform/ui/CreateContext.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameMenu.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/Resources.h"

#include <QBoxLayout>

#include <string>

const CRuntimeClass CFrameWnd::s_runtimeClass = {"CFrameWnd", sizeof(CFrameWnd),
                                                 &CWnd::s_runtimeClass, &CreateObjectOf<CFrameWnd>};

const CRuntimeClass* CFrameWnd::GetRuntimeClass() const { return &s_runtimeClass; }

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_DROPFILES()
ON_COMMAND_EX_RANGE(ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, &CFrameWnd::OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, &CFrameWnd::OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, &CFrameWnd::OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext)
{
    // OnCreate runs inside CreateEx and reads this number, so it must be set before.
    m_nIDResource = nIDResource;
    CString strFull;
    if (const LPCSTR pszDocString = FindStringResource(nIDResource)) {
        const std::string text(pszDocString);
        // The first field of the document string is the frame's title: "Viewer\nDoc" gives
        // "Viewer". Without a newline the whole string is taken.
        strFull = text.substr(0, text.find('\n'));
    }
    m_strTitle = strFull;
    const RECT rcDefault{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    // pContext travels as the creation parameter and comes back in OnCreate as lpCreateParams.
    return CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, rcDefault, pParentWnd, 0, pContext);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

CNativeWindow CFrameWnd::CreateNativeWindow(const CREATESTRUCT& /*cs*/, QWidget* /*pParent*/)
{
    auto* pFrame = new CFrameWidget();
    // Child windows go into this host, whose layout has no margins or gaps, so they fill the area
    // the main window leaves beside its menu bar.
    auto* pHost = new QWidget(pFrame);
    auto* pLayout = new QVBoxLayout(pHost);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pFrame->setCentralWidget(pHost);
    // The creation structure is not consulted, so this is the size the widget starts with, in
    // pixels.
    pFrame->resize(720, 540);
    CNativeWindow native;
    native.pOuter = pFrame;
    native.kind = WindowKind::Frame;
    native.pChildHost = pHost;
    native.pChildLayout = pLayout;
    return native;
}

// Frames must therefore be made with new, and a pointer to one must not be used after its window
// has been destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The base class goes first; a result of -1 from here or from a failed client area makes the
    // creation fail.
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The menu bar, accelerators and icon, which call back through the frame's handle.
    BuildFrameCommands(m_hWnd, m_nIDResource);
    auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (!OnCreateClient(lpCreateStruct, pContext))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT /*lpcs*/, CCreateContext* pContext)
{
    // A frame without a view class is valid and simply stays without a view.
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr)
        return TRUE;
    return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr ? TRUE : FALSE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    // The cast is to CWnd, not CView, so a pane may be another kind of window. An object that is
    // no window is freed here.
    auto* pView = dynamic_cast<CWnd*>(pObject);
    if (pView == nullptr) {
        delete pObject;
        return nullptr;
    }
    const RECT rcNone{0, 0, 0, 0};
    // A view that fails to be made has deleted itself.
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rcNone, this, nID, pContext))
        return nullptr;
    return pView;
}

void CFrameWnd::SetActiveView(CView* pViewNew) { m_pViewActive = pViewNew; }

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // A view that is already active is kept. Otherwise the first pane becomes active, since the
    // caption and the command routing depend on it.
    if (m_pViewActive == nullptr) {
        if (auto* pView = dynamic_cast<CView*>(GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST))))
            SetActiveView(pView);
    }
    if (pDoc != nullptr) {
        // The loop walks a copy, as OnInitialUpdate may change the document's list of views.
        const std::vector<CView*> views = pDoc->GetViews();
        for (CView* pView : views) {
            // A document may also have views in other frames; those are not initialised again.
            if (pView->GetParentFrame() == this)
                pView->OnInitialUpdate();
        }
    }
    // The caption is set after the active view is known and before the window is shown.
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible)
        ActivateFrame();
}

// The value -1 stands for no special request and becomes SW_SHOW.
void CFrameWnd::ActivateFrame(int nCmdShow) { ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow); }

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    const CDocument* pDoc = GetActiveDocument();
    // A document titled "plan.txt" in a frame titled "Viewer" gives "plan.txt - Viewer". Without a
    // document or a title the frame's own title stands alone.
    if (bAddToTitle && pDoc != nullptr && !pDoc->GetTitle().IsEmpty())
        SetWindowText(pDoc->GetTitle() + " - " + m_strTitle);
    else
        SetWindowText(m_strTitle);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    const LPCSTR pszText = FindStringResource(nID);
    const std::string text(pszText != nullptr ? pszText : "");
    // Only the text before the first newline is the prompt. An unknown id gives an empty text,
    // which clears the pane through SetMessageText.
    rMessage = text.substr(0, text.find('\n'));
}

CStatusBar* CFrameWnd::GetMessageBar() const
{
    return dynamic_cast<CStatusBar*>(GetDlgItem(static_cast<int>(AFX_IDW_STATUS_BAR)));
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    // A frame without a status bar drops the message.
    if (CStatusBar* pBar = GetMessageBar())
        pBar->SetPaneText(0, lpszText, TRUE);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString message;
    GetMessageString(nID, message);
    SetMessageText(message);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // A hidden bar is not updated, which saves the work at idle time.
    if (CStatusBar* pBar = GetMessageBar(); pBar != nullptr && pBar->IsWindowVisible())
        pBar->OnUpdateCmdUI(this, TRUE);
}

void CFrameWnd::UpdateMenuItem(CCmdUI& item)
{
    // When an update handler has dealt with the item, its decision stands. The automatic rule
    // below is for items without one.
    if (item.DoUpdate(this, FALSE) || !m_bAutoMenuEnable)
        return;
    // Passing a handler info structure makes OnCmdMsg look for a command handler without running
    // it. The item is enabled exactly when the route of view, frame and application has one.
    AFX_CMDHANDLERINFO probe;
    item.Enable(OnCmdMsg(item.m_nID, CN_COMMAND, &probe));
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The first target that handles the command ends the search, so a view can take over a command
    // that the frame or the application also handles.
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr ? pApp->OnCmdMsg(nID, nCode, pExtra) : FALSE;
}

void CFrameWnd::OnClose()
{
    // When the user keeps the changes by cancelling, SaveModified returns FALSE and the window
    // stays open.
    if (CDocument* pDoc = GetActiveDocument(); pDoc != nullptr && !pDoc->SaveModified())
        return;
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    CWinApp* pApp = AfxGetApp();
    // Only the main frame ends the program. The pointer is cleared so that the application no
    // longer refers to a frame about to delete itself.
    if (pApp != nullptr && pApp->m_pMainWnd == this) {
        pApp->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    CWnd::OnDestroy();
}

void CFrameWnd::OnDropFiles(HDROP__* hDropInfo)
{
    // With a null buffer the call returns the length of the first path without its terminator; the
    // index 0xFFFFFFFF below asks for the number of files instead.
    const UINT nLength = ::DragQueryFile(hDropInfo, 0, nullptr, 0);
    if (::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0) == 0)
        return;
    // One extra character makes room for the terminator, and the resize cuts it off again: "a.txt"
    // needs 6 characters and ends with 5. Only the first dropped file is opened.
    std::string path(nLength + 1, '\0');
    path.resize(::DragQueryFile(hDropInfo, 0, path.data(), nLength + 1));
    ::DragFinish(hDropInfo);
    if (CWinApp* pApp = AfxGetApp())
        pApp->OpenDocumentFile(path.c_str());
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    // The command id doubles as the bar's child window id. Without such a bar FALSE reports the
    // command as not handled.
    CWnd* pBar = GetDlgItem(static_cast<int>(nID));
    if (pBar == nullptr)
        return FALSE;
    pBar->ShowWindow(pBar->IsWindowVisible() ? SW_HIDE : SW_SHOW);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CWnd* pBar = GetDlgItem(static_cast<int>(pCmdUI->m_nID));
    // A missing bar leaves the item greyed and unchecked.
    pCmdUI->Enable(pBar != nullptr ? TRUE : FALSE);
    pCmdUI->SetCheck(pBar != nullptr && pBar->IsWindowVisible() ? 1 : 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    // The message map sends only three ids here, so what is neither caps nor num is scroll lock.
    const int vKey = pCmdUI->m_nID == ID_INDICATOR_CAPS  ? VK_CAPITAL
                     : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                         : VK_SCROLL;
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    // For an indicator, enabled means that the key is toggled on; without a backend it counts as
    // off.
    pCmdUI->Enable(pBackend != nullptr && pBackend->KeyStateSource().IsKeyToggled(vKey) ? TRUE
                                                                                        : FALSE);
}
