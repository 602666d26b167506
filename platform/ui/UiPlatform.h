// The window-system layer for the life of the object: the Qt window backend and the Qt text
// renderer installed, and the idle processing of the application (update handlers of the status
// bar) run whenever input has been handled. Needs a QApplication; the program's CWinApp makes
// one, and tests make one themselves.
#pragma once

#include <memory>

class CQtWindowBackend;
class CWinApp;

class CUiPlatform {
public:
    explicit CUiPlatform(CWinApp* pApp = nullptr);
    ~CUiPlatform();
    CUiPlatform(const CUiPlatform&) = delete;
    CUiPlatform& operator=(const CUiPlatform&) = delete;

    CQtWindowBackend& Backend();

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_pImpl;
};
