// CPaintDC: painting of a window's update region for the life of the object (BeginPaint in the
// constructor, EndPaint in the destructor). Without a window to paint it holds no context and
// every drawing call fails harmlessly.
#pragma once

#include "platform/afx/DC.h"
#include "platform/win32/WindowMessages.h"

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd = nullptr;
};
