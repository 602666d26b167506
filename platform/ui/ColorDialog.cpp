/*
 * Runs Qt's colour dialog modally over the top-level window of the given parent, or of the main
 * window when there is none, and converts between COLORREF and QColor. m_cc.rgbResult is both the
 * starting colour and the result, so it is written only after the user accepts.
 */
#include "platform/ui/ColorDialog.h"

#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QColorDialog>

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : m_cc{clrInit, dwFlags}, m_pParentWnd(pParentWnd)
{}

INT_PTR CColorDialog::DoModal()
{
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    // An owner without a backend record is no error: the dialog then opens without a parent.
    const CQtWindowBackend::CRecord* pRecord =
        pOwner != nullptr && pBackend != nullptr ? pBackend->Find(pOwner->m_hWnd) : nullptr;
    // The high byte of a COLORREF is no colour: "no colour" (0xFFFFFFFF) opens on white.
    const COLORREF cr = m_cc.rgbResult;
    QColorDialog dialog(QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr)),
                        pRecord != nullptr && pRecord->pOuter != nullptr ? pRecord->pOuter->window()
                                                                         : nullptr);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QColor chosen = dialog.selectedColor();
    // RGB leaves the high byte zero, so accepting white after opening with 0xFFFFFFFF stores
    // 0x00FFFFFF.
    m_cc.rgbResult = RGB(static_cast<BYTE>(chosen.red()), static_cast<BYTE>(chosen.green()),
                         static_cast<BYTE>(chosen.blue()));
    return IDOK;
}
