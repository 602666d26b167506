// CBrimloDemoApp: the application object. Its start-up opens the file named on the command
// line, or else the most recent file, in the single document of a bitmap, and shows the main
// window; afterwards it answers only the About command.
#pragma once

#include "platform/ui/WinApp.h"

class CBrimloDemoApp : public CWinApp {
public:
    CBrimloDemoApp();

    BOOL InitInstance() override;
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
