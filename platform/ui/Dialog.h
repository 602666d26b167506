// CDialog: a modal dialog built from a dialog template of the resources. Positions and sizes in
// dialog units are turned into pixels with the base units of the template's font (a quarter of
// its average character width, an eighth of its height). OK, Enter on the default button, Esc
// and the close box end it through OnOK and OnCancel.
#pragma once

#include "platform/ui/Wnd.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Shows the dialog until it ends; its result (IDOK, IDCANCEL, ...), or -1 when the template
    // is missing or the window cannot be made.
    virtual INT_PTR DoModal();
    // Transfers the data into the controls; TRUE: the focus goes to the first tab stop.
    virtual BOOL OnInitDialog();
    // Takes the data from the controls, then ends the dialog with IDOK.
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The template's base units in pixels, for tests and for controls that place themselves.
    static SIZE GetBaseUnits(LPCTSTR lpszFaceName, WORD nPointSize);

    UINT m_nIDHelp;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    int m_nModalResult = -1;
    bool m_bEnded = false;

    DECLARE_MESSAGE_MAP()
};
