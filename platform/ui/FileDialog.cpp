/*
 * Shows Qt's file dialog with the settings given to the constructor and keeps the chosen path.
 * DoModal translates flags, filter, default extension and suggested name into Qt's terms, and
 * stores the path only when the user accepts. The name, extension and title are cut from that path
 * on each call, so they are meaningful after IDOK.
 */
#include "platform/ui/FileDialog.h"

#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <sstream>

namespace {

QWidget* OwnerWidget(CWnd* pParentWnd)
{
    // Without a parent the main window owns the dialog. If no window record is found the result is
    // null and the dialog has no owner.
    CWnd* pOwner = pParentWnd != nullptr ? pParentWnd : AfxGetMainWnd();
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    const CQtWindowBackend::CRecord* pRecord =
        pOwner != nullptr && pBackend != nullptr ? pBackend->Find(pOwner->m_hWnd) : nullptr;
    return pRecord != nullptr && pRecord->pOuter != nullptr ? pRecord->pOuter->window() : nullptr;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_dwFlags(dwFlags), m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt),
      m_strFileName(lpszFileName), m_strFilter(lpszFilter), m_pParentWnd(pParentWnd)
{}

std::vector<std::string> CFileDialog::NameFilters(LPCTSTR lpszFilter)
{
    std::vector<std::string> parts;
    std::istringstream stream(lpszFilter != nullptr ? lpszFilter : "");
    std::string part;
    while (std::getline(stream, part, '|'))
        parts.push_back(part);
    std::vector<std::string> filters;
    // Parts are taken in pairs of name and patterns. "Images|*.bmp;*.dib||" splits into "Images",
    // "*.bmp;*.dib" and an empty part, which has no partner and ends the loop.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        std::string patterns = parts[i + 1];
        // Qt separates patterns by spaces, so "*.bmp;*.dib" becomes "*.bmp *.dib".
        for (char& c : patterns) {
            if (c == ';')
                c = ' ';
        }
        // Qt reads the patterns from the parentheses: "Images" becomes "Images (*.bmp *.dib)". A
        // name that already has a parenthesis is used unchanged, and its own patterns then count
        // instead of the second part.
        filters.push_back(
            parts[i].find('(') != std::string::npos ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters;
}

INT_PTR CFileDialog::DoModal()
{
    QFileDialog dialog(OwnerWidget(m_pParentWnd));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the absence of the flag has to switch that off.
    if ((m_dwFlags & OFN_OVERWRITEPROMPT) == 0)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const std::string& filter : NameFilters(m_strFilter))
        filters << QString::fromLocal8Bit(filter.c_str());
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!m_strDefExt.IsEmpty())
        dialog.setDefaultSuffix(QString::fromLocal8Bit(static_cast<LPCTSTR>(m_strDefExt)));
    // The start folder is set before the file is selected, because selecting an absolute path
    // moves the dialog to that path's folder.
    dialog.setDirectory(QDir::current());
    if (!m_strFileName.IsEmpty())
        dialog.selectFile(QString::fromLocal8Bit(static_cast<LPCTSTR>(m_strFileName)));
    // On cancel m_strPathName keeps its former value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = dialog.selectedFiles().front().toLocal8Bit().toStdString();
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    const std::string& path = m_strPathName.Str();
    const std::size_t nSlash = path.find_last_of('/');
    return CString(nSlash == std::string::npos ? path : path.substr(nSlash + 1));
}

CString CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName().Str();
    const std::size_t nDot = name.find_last_of('.');
    // Only the last dot counts: "a.tar.gz" gives "gz" here and "a.tar" from GetFileTitle.
    return CString(nDot == std::string::npos ? std::string() : name.substr(nDot + 1));
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName().Str();
    // Without a dot the search yields npos, and substr then returns the whole name.
    return CString(name.substr(0, name.find_last_of('.')));
}
