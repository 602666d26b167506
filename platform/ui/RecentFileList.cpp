/*
 * Keeps a list of absolute paths, newest first, and carries it between the application's profile
 * and a menu. ReadList replaces the list from numbered profile entries, Add and Remove change it
 * in memory, and WriteList must run for those changes to reach the profile. UpdateMenu rebuilds
 * the menu items from the list on each call, using one existing item for the first file and its
 * own marked actions for the rest.
 */
#include "platform/ui/RecentFileList.h"

#include "platform/ui/FrameMenu.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>

namespace {

// Marks the actions that UpdateMenu adds, so that its next call deletes those and leaves the
// menu's other items alone.
constexpr const char* kRecentProperty = "brimloRecentFile";

// Normalizing is purely textual: /a/b/../c.txt becomes /a/c.txt, and symbolic links are not
// resolved. If no absolute path can be formed, the given string is used.
CString Absolute(LPCTSTR lpszPathName)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(lpszPathName, error);
    return CString(error ? std::string(lpszPathName) : path.lexically_normal().string());
}

} // namespace

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat,
                                 int nSize)
    : m_nStart(nStart), m_strSection(lpszSection), m_strEntryFormat(lpszEntryFormat),
      m_nSize(std::max(nSize, 0))
{}

CString CRecentFileList::operator[](int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_files[static_cast<std::size_t>(nIndex)]
                                              : CString();
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    if (lpszPathName == nullptr || *lpszPathName == '\0' || m_nSize == 0)
        return;
    const CString path = Absolute(lpszPathName);
    // Erasing before inserting keeps a path from being listed twice: with A, B, C held, adding C
    // gives C, A, B.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_nSize)
        m_files.resize(static_cast<std::size_t>(m_nSize));
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount())
        m_files.erase(m_files.begin() + nIndex);
}

void CRecentFileList::ReadList()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return;
    m_files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        const CString path = pApp->GetProfileString(m_strSection, entry, "");
        // Empty entries are skipped, so a gap closes up: values under 1 and 3 land at indexes 0
        // and 1.
        if (!path.IsEmpty())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return;
    // Goes through all the slots, not just those in use; the ones past the last file are passed
    // null.
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        pApp->WriteProfileString(
            m_strSection, entry,
            i < GetCount() ? static_cast<LPCTSTR>(m_files[static_cast<std::size_t>(i)]) : nullptr);
    }
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    auto* pItem = dynamic_cast<CMenuCmdUI*>(pCmdUI);
    if (pItem == nullptr)
        return;
    QMenu* pMenu = pItem->m_pMenu;
    QAction* pPlaceholder = pItem->m_pAction;
    // Must be saved before the first path overwrites the text below; later calls find it set and
    // keep it.
    if (m_strOriginal.IsEmpty())
        m_strOriginal = pPlaceholder->text().toStdString();
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->property(kRecentProperty).toBool()) {
            pMenu->removeAction(pAction);
            delete pAction;
        }
    }
    if (m_files.empty()) {
        pPlaceholder->setText(QString::fromLocal8Bit(static_cast<LPCTSTR>(m_strOriginal)));
        pPlaceholder->setEnabled(false);
        return;
    }
    // Read again after the deletions, so that pBefore cannot point to a deleted action.
    const QList<QAction*> actions = pMenu->actions();
    const int nPlaceholder = static_cast<int>(actions.indexOf(pPlaceholder));
    QAction* pBefore = nPlaceholder + 1 < actions.size() ? actions[nPlaceholder + 1] : nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        const std::string& path = m_files[static_cast<std::size_t>(i)].Str();
        // The path is substituted last, so a %1 within it stays as it is.
        const QString text = QString("&%1 %2").arg(i + 1).arg(QString::fromLocal8Bit(path.c_str()));
        if (i == 0) {
            pPlaceholder->setText(text);
            pPlaceholder->setEnabled(true);
            continue;
        }
        auto* pAction = new QAction(text, pMenu);
        pAction->setProperty(kRecentProperty, true);
        const UINT nID = m_nStart + static_cast<UINT>(i);
        SetMenuItemID(pAction, nID);
        QObject::connect(pAction, &QAction::triggered, pMenu, [nID] {
            CWinApp* pApp = AfxGetApp();
            if (pApp != nullptr && pApp->m_pMainWnd != nullptr)
                pApp->m_pMainWnd->SendMessage(WM_COMMAND, nID, 0);
        });
        // Inserting each action before the same neighbour keeps list order; a null neighbour
        // appends at the end.
        pMenu->insertAction(pBefore, pAction);
    }
}
