// CColorDialog: the colour chooser on Qt's colour dialog.
#pragma once

#include "platform/win32/WindowMessages.h"

class CWnd;

struct CHOOSECOLOR {
    COLORREF rgbResult;
    DWORD Flags;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    virtual ~CColorDialog() = default;

    // IDOK with the chosen colour in GetColor, or IDCANCEL leaving it at the initial one.
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }

    CHOOSECOLOR m_cc;

private:
    CWnd* m_pParentWnd;
};
