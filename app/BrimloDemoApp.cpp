/*
 * Registers the document template, works out what to open and shows the resulting window.
 * InitInstance has a fixed order: the template must exist before the recent file or the shell
 * command is opened, and the window is shown only after one of them has made it. New and Open go
 * through the message map to the framework's own handlers.
 */
#include "app/BrimloDemoApp.h"

#include "app/BrimloDemoDoc.h"
#include "app/MainFrm.h"
#include "dialogs/AboutDlg.h"
#include "platform/ui/afxwin.h"
#include "res/Resource.h"
#include "view/BrimloDemoView.h"

BEGIN_MESSAGE_MAP(CBrimloDemoApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CBrimloDemoApp::OnAppAbout)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
END_MESSAGE_MAP()

CBrimloDemoApp::CBrimloDemoApp() : CWinApp(nullptr) {}

BOOL CBrimloDemoApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RuntimeClassOf<CBrimloDemoDoc>(),
                                          RuntimeClassOf<CMainFrame>(),
                                          RuntimeClassOf<CBrimloDemoView>()));

    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    // A FALSE from OnOpenRecentFile skips the shell command, so nothing more is opened; the
    // m_pMainWnd test further down then catches a start without a window.
    BOOL bProcess = TRUE;
    const bool bNoFile = cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew ||
                         cmdInfo.m_nShellCommand == CCommandLineInfo::FileNothing;
    if (bNoFile && m_pRecentFileList != nullptr)
        bProcess = OnOpenRecentFile(ID_FILE_MRU_FILE1);
    if (bProcess && !ProcessShellCommand(cmdInfo))
        return FALSE;
    if (m_pMainWnd == nullptr)
        return FALSE; // nothing was opened or made: there is no window to show

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    m_pMainWnd->DragAcceptFiles(TRUE);
    return TRUE;
}

void CBrimloDemoApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
