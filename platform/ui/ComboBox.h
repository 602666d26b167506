// CComboBox: a drop-down list of a dialog, driven by the CB_ messages.
#pragma once

#include "platform/ui/Wnd.h"

class CComboBox : public CWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    int AddString(LPCTSTR lpszString);
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection; CB_ERR for an index out of range.
    int SetCurSel(int nSelect);
    LONG_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, LONG_PTR dwItemData);
    void GetLBText(int nIndex, CString& rString) const;
    void ResetContent();
};
