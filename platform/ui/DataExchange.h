// CDataExchange and DDX_Control: binding a dialog's controls to its members.
#pragma once

#include "platform/win32/Types.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches rControl to the dialog's control nIDC the first time; the control's messages then
// reach rControl's map first. Nothing happens when the control does not exist.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
