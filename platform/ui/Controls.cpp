/*
 * Gives static controls and combo boxes their class records and binds dialog controls to members.
 * CComboBox keeps no list of its own: its methods send CB_ messages to the control's window and
 * cast the result back, so the control must be attached first, which DDX_Control does during a
 * dialog's data exchange.
 */
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Static.h"

#include <string>

const CRuntimeClass CStatic::s_runtimeClass = {"CStatic", sizeof(CStatic), &CWnd::s_runtimeClass,
                                               &CreateObjectOf<CStatic>};
const CRuntimeClass* CStatic::GetRuntimeClass() const { return &s_runtimeClass; }

const CRuntimeClass CComboBox::s_runtimeClass = {"CComboBox", sizeof(CComboBox),
                                                 &CWnd::s_runtimeClass, &CreateObjectOf<CComboBox>};
const CRuntimeClass* CComboBox::GetRuntimeClass() const { return &s_runtimeClass; }

int CComboBox::AddString(LPCTSTR lpszString)
{
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int nSelect)
{
    // An nSelect of -1 becomes a WPARAM with every bit set, which clears the selection.
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}
LONG_PTR CComboBox::GetItemData(int nIndex) const
{
    return SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex));
}
int CComboBox::SetItemData(int nIndex, LONG_PTR dwItemData)
{
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), dwItemData));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    const LRESULT nLength = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex));
    // A negative length is the error result for a bad index; the caller then gets an empty string.
    if (nLength < 0) {
        rString.Empty();
        return;
    }
    // The length leaves out the terminating zero, so "abc" reports 3 and needs 4 bytes.
    std::string text(static_cast<std::size_t>(nLength) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(text.data()));
    // Cuts the terminator off again; it would otherwise count as a character of the text.
    text.resize(static_cast<std::size_t>(nLength));
    rString = text;
}
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs on every UpdateData, in both directions, so a control that already has a
    // window is left alone.
    if (pDX == nullptr || pDX->m_pDlgWnd == nullptr || rControl.m_hWnd != nullptr)
        return;
    rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}
