// CMainFrame: the main window, with the status bar whose second pane shows the picture
// coordinates under the mouse (written by the view).
#pragma once

#include "platform/ui/FrameWnd.h"
#include "platform/ui/StatusBar.h"

class CMainFrame : public CFrameWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CMainFrame();
    ~CMainFrame() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    CStatusBar m_wndStatusBar;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
