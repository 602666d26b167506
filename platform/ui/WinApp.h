// CWinApp: the application. The one object of a class derived from it is made before the
// program starts; AfxWinMain then makes the QApplication and the window-system layer, calls
// InitInstance, runs the message loop until the main window is gone and calls ExitInstance.
//
// Profile settings live in QSettings under the registry key and the application's name
// (~/.config/<key>/<name>.conf); the recent-file list is read by LoadStdProfileSettings and
// written back by ExitInstance. Shell registration is the installed .desktop file's job, so
// RegisterShellFileTypes writes nothing.
#pragma once

#include "platform/afx/String.h"
#include "platform/ui/CmdTarget.h"

#include <memory>
#include <string>
#include <vector>

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CUiPlatform;
class CWnd;

class CWinApp : public CCmdTarget {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    // A null name: the string AFX_IDS_APP_TITLE, read when the program starts.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    // Writes the recent-file list back; returns the exit code.
    virtual int ExitInstance();
    virtual int Run();
    // TRUE while Run's message loop runs.
    BOOL IsRunning() const { return m_bRunning ? TRUE : FALSE; }
    // Runs the main frame's idle updates; FALSE: no more idle work.
    virtual BOOL OnIdle(LONG lCount);

    // Installs the window-system layer (once a QApplication exists) and resolves the name.
    void AttachPlatform();
    void DetachPlatform();
    // The arguments after the program's name.
    void SetCommandLine(std::vector<std::string> args) { m_args = std::move(args); }

    BOOL Enable3dControls() { return TRUE; }
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // The template belongs to the application from now on.
    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetFirstDocTemplate() const
    {
        return m_templates.empty() ? nullptr : m_templates.front();
    }
    void EnableShellOpen() {}
    void RegisterShellFileTypes(BOOL /*bCompat*/ = FALSE) {}
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // FALSE when what the command line asked for failed (or is not offered here).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);

    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry,
                             LPCTSTR lpszDefault = nullptr) const;
    // A null value removes the entry.
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) const;
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);

    void OnFileNew();
    void OnFileOpen();
    // Opens entry nID - ID_FILE_MRU_FILE1; a file that fails to open leaves the list. TRUE.
    BOOL OnOpenRecentFile(UINT nID);
    void OnAppExit();
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

    CWnd* m_pMainWnd = nullptr;
    CString m_strAppName;
    CString m_strRegistryKey;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

protected:
    std::vector<std::string> m_args;

private:
    std::vector<CDocTemplate*> m_templates;
    std::unique_ptr<CUiPlatform> m_pPlatform;
    bool m_bRunning = false;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Ends the message loop with the exit code (nothing when no loop runs).
void AfxPostQuitMessage(int nExitCode);
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
// The module that holds the resource: the application's (it has one resource table).
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
BOOL AfxEnableControlContainer();
// The framework's main: QApplication, the platform, InitInstance, the loop, ExitInstance. The
// exit code is 1 when InitInstance fails.
int AfxWinMain(int argc, char** argv);
