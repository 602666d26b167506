/*
 * Takes the application through its life: AfxWinMain makes the QApplication, fetches the object
 * that registered itself through CurrentApp in its constructor, and drives InitInstance, Run and
 * ExitInstance. Requests to open a document, from the command line, a menu or the recent-file
 * list, end at the first registered template. Profile values go through QSettings, with integers
 * kept as decimal text on top of the string calls.
 */
#include "platform/ui/WinApp.h"

#include "platform/ui/AfxMessageBox.h"
#include "platform/ui/AfxRes.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/CommandLineInfo.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/RecentFileList.h"
#include "platform/ui/UiPlatform.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/Resources.h"

#include <QApplication>
#include <QSettings>

#include <cstring>

namespace {

// The one application object of the process, as the framework keeps it.
CWinApp*& CurrentApp()
{
    // A function-local static is initialised on first use, so an application object built before
    // main can register whatever the order of the globals.
    static CWinApp* s_pApp = nullptr;
    return s_pApp;
}

// Qt takes the slash as a group separator: section "Settings" and entry "Width" give
// Settings/Width, for reading, writing and removing alike.
QString Key(LPCTSTR lpszSection, LPCTSTR lpszEntry)
{
    return QString::fromLocal8Bit(lpszSection) + "/" + QString::fromLocal8Bit(lpszEntry);
}

} // namespace

const CRuntimeClass CWinApp::s_runtimeClass = {"CWinApp", sizeof(CWinApp),
                                               &CCmdTarget::s_runtimeClass, nullptr};

const CRuntimeClass* CWinApp::GetRuntimeClass() const { return &s_runtimeClass; }

// ID_FILE_NEW and ID_FILE_OPEN have no entry here, so a derived class has to map them to OnFileNew
// and OnFileOpen or to its own handlers.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &CWinApp::OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName)
{
    if (CurrentApp() == nullptr)
        CurrentApp() = this;
    if (QCoreApplication::instance() != nullptr)
        AttachPlatform();
}

CWinApp::~CWinApp()
{
    // The platform layer was given a pointer to this object, so it is released before anything
    // else is torn down.
    DetachPlatform();
    for (CDocTemplate* pTemplate : m_templates)
        delete pTemplate;
    if (CurrentApp() == this)
        CurrentApp() = nullptr;
}

void CWinApp::AttachPlatform()
{
    // A name passed to the constructor wins over the string resource. Profile calls use the name
    // to select the settings, so it must be settled before them.
    if (m_strAppName.IsEmpty()) {
        const LPCSTR pszTitle = FindStringResource(AFX_IDS_APP_TITLE);
        m_strAppName = pszTitle != nullptr ? pszTitle : "Application";
    }
    if (m_pPlatform == nullptr && QCoreApplication::instance() != nullptr)
        m_pPlatform = std::make_unique<CUiPlatform>(this);
}

void CWinApp::DetachPlatform() { m_pPlatform.reset(); }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->WriteList();
    return 0;
}

int CWinApp::Run()
{
    // Without a main window the loop is skipped, but ExitInstance still runs.
    m_bRunning = m_pMainWnd != nullptr;
    const int nLoopCode = m_bRunning ? QApplication::exec() : 0;
    m_bRunning = false;
    const int nExitCode = ExitInstance();
    // A nonzero loop code wins: 2 from the loop and 3 from ExitInstance give 2, while 0 and 3 give
    // 3.
    return nLoopCode != 0 ? nLoopCode : nExitCode;
}

BOOL CWinApp::OnIdle(LONG /*lCount*/)
{
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        pFrame->OnIdleUpdateCmdUI();
    return FALSE;
}

// Each profile call picks its store afresh, so set the key before LoadStdProfileSettings;
// otherwise the list is read from one store and written back to another.
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) { m_strRegistryKey = lpszRegistryKey; }

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    if (nMaxMRU == 0)
        return;
    // The cap of 16 matches the command range in the message map, so each entry has a command:
    // asking for 20 gives 16, asking for 4 gives 4.
    m_pRecentFileList =
        std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d",
                                          static_cast<int>(std::min<UINT>(nMaxMRU, 16)));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate != nullptr)
        m_templates.push_back(pTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    bool bFlagsEnded = false;
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const std::string& arg = m_args[i];
        const BOOL bLast = i + 1 == m_args.size() ? TRUE : FALSE;
        // The first bare -- is swallowed, and after it an argument such as -x is passed on as a
        // plain parameter, dash included.
        if (!bFlagsEnded && arg == "--") {
            bFlagsEnded = true;
        } else if (!bFlagsEnded && arg.size() > 1 && arg[0] == '-') {
            const std::size_t nSkip = arg.find_first_not_of('-');
            rCmdInfo.ParseParam(arg.c_str() + nSkip, TRUE, bLast);
        } else {
            rCmdInfo.ParseParam(arg.c_str(), FALSE, bLast);
        }
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // The message map is asked first so that a derived class's ID_FILE_NEW handler is
        // preferred. Success is read from the main window, as OnFileNew returns nothing.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileNothing: return TRUE;
    default:
        // Printing, DDE and registration are not offered on this platform.
        return FALSE;
    }
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    // The first template gets the file whatever its extension; templates added later are not
    // tried.
    CDocTemplate* pTemplate = GetFirstDocTemplate();
    return pTemplate != nullptr ? pTemplate->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->Add(lpszPathName);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) const
{
    // Organisation first, then application; without a registry key the application's name serves
    // as both. WriteProfileString must build the same pair, or written values would not be found
    // again.
    const QSettings settings(QString::fromLocal8Bit(static_cast<LPCTSTR>(
                                 m_strRegistryKey.IsEmpty() ? m_strAppName : m_strRegistryKey)),
                             QString::fromLocal8Bit(static_cast<LPCTSTR>(m_strAppName)));
    const QVariant value = settings.value(Key(lpszSection, lpszEntry));
    if (!value.isValid())
        return CString(lpszDefault);
    return CString(value.toString().toLocal8Bit().toStdString());
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    QSettings settings(QString::fromLocal8Bit(static_cast<LPCTSTR>(
                           m_strRegistryKey.IsEmpty() ? m_strAppName : m_strRegistryKey)),
                       QString::fromLocal8Bit(static_cast<LPCTSTR>(m_strAppName)));
    if (lpszValue == nullptr)
        settings.remove(Key(lpszSection, lpszEntry));
    else
        settings.setValue(Key(lpszSection, lpszEntry), QString::fromLocal8Bit(lpszValue));
    // QSettings buffers writes, so the sync has to come before the status for the result to cover
    // this write.
    settings.sync();
    return settings.status() == QSettings::NoError ? TRUE : FALSE;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) const
{
    // The null default makes a missing entry come back empty, which selects nDefault, as does an
    // entry stored empty. Text with no leading number gives 0, and a stored -1 returns as
    // 4294967295.
    const CString value = GetProfileString(lpszSection, lpszEntry, nullptr);
    if (value.IsEmpty())
        return static_cast<UINT>(nDefault);
    return static_cast<UINT>(std::strtol(value, nullptr, 10));
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    CString value;
    value.Format("%d", nValue);
    return WriteProfileString(lpszSection, lpszEntry, value);
}

void CWinApp::OnFileNew()
{
    if (CDocTemplate* pTemplate = GetFirstDocTemplate())
        pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CDocTemplate* pTemplate = GetFirstDocTemplate();
    CString filter;
    CString name;
    CString extension;
    // Labels and patterns alternate between bars, and a double bar ends the list. Name Text with
    // extension .txt gives Text|*.txt|All Files (*)|*||; if either string is missing, the last
    // pair stands alone.
    if (pTemplate != nullptr && pTemplate->GetDocString(name, CDocTemplate::filterName) &&
        pTemplate->GetDocString(extension, CDocTemplate::filterExt))
        filter = name + "|*" + extension + "|";
    filter += "All Files (*)|*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter,
                       m_pMainWnd);
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName());
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (m_pRecentFileList == nullptr || nID < ID_FILE_MRU_FILE1)
        return TRUE;
    const int nIndex = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    // An empty entry opens nothing: there is no file to report.
    const CString path = (*m_pRecentFileList)[nIndex];
    if (path.IsEmpty())
        return TRUE;
    if (OpenDocumentFile(path) == nullptr)
        m_pRecentFileList->Remove(nIndex);
    return TRUE;
}

void CWinApp::OnAppExit()
{
    // The loop is not ended here: the window's own WM_CLOSE handling decides what happens.
    if (m_pMainWnd != nullptr)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    // The map ties this handler to the first recent-file command alone, so UpdateMenu has to deal
    // with the whole list from that one item.
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

CWinApp* AfxGetApp() { return CurrentApp(); }

CWnd* AfxGetMainWnd() { return CurrentApp() != nullptr ? CurrentApp()->m_pMainWnd : nullptr; }

void AfxPostQuitMessage(int nExitCode)
{
    // Outside Run there is no loop to end; Qt would keep the request and end the next loop that
    // starts (a message box's) at once.
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->IsRunning())
        QCoreApplication::exit(nExitCode);
}

HINSTANCE AfxGetResourceHandle() { return GetResourceModuleHandle(); }
HINSTANCE AfxGetInstanceHandle() { return GetResourceModuleHandle(); }
HINSTANCE AfxFindResourceHandle(LPCTSTR /*lpszName*/, LPCTSTR /*lpszType*/)
{
    return GetResourceModuleHandle();
}
BOOL AfxEnableControlContainer() { return TRUE; }

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/)
{
    CWinApp* pApp = AfxGetApp();
    // Also works before there is a main window, with no owner for the box, and without an
    // application object, with an empty caption.
    CWnd* pMain = AfxGetMainWnd();
    return ::MessageBox(pMain != nullptr ? pMain->m_hWnd : nullptr, lpszText,
                        pApp != nullptr ? static_cast<LPCTSTR>(pApp->m_strAppName) : "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    const LPCSTR pszText = FindStringResource(nIDPrompt);
    return AfxMessageBox(pszText != nullptr ? pszText : "", nType, nIDHelp);
}

int AfxWinMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return 1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    pApp->SetCommandLine(std::move(args));
    pApp->AttachPlatform();
    int nExitCode = 0;
    if (!pApp->InitInstance()) {
        // InitInstance may fail after making the main window, so that window is destroyed while Qt
        // and the platform layer still exist. The result of ExitInstance gives way to 1.
        if (pApp->m_pMainWnd != nullptr)
            pApp->m_pMainWnd->DestroyWindow();
        pApp->ExitInstance();
        nExitCode = 1;
    } else {
        nExitCode = pApp->Run();
    }
    // The QApplication ends with this function while a global application object lives on, so the
    // platform layer must go now and not wait for that object's destructor.
    pApp->DetachPlatform();
    return nExitCode;
}
