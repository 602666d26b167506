/*
 * Turns the menu, accelerator and icon resources of one number into Qt objects on a frame's main
 * window. Menu actions carry their command id as a property, and both they and the shortcuts send
 * WM_COMMAND to the frame's handle. Before a menu opens, UpdateMenu wraps each command in a
 * CMenuCmdUI and lets the frame set its state. The callbacks hold the handle and look the frame up
 * again when they run.
 */
#include "platform/ui/FrameMenu.h"

#include "platform/ui/AfxRes.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/IconResource.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/Resources.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>

namespace {

constexpr const char* kCommandProperty = "brimloCommandId";

// Null when the handle has no permanent window or that window is not a frame; the callers then do
// nothing.
CFrameWnd* Frame(HWND hFrame)
{
    return dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hFrame));
}

void UpdateMenu(HWND hFrame, QMenu* pMenu)
{
    CFrameWnd* pFrame = Frame(hFrame);
    if (pFrame == nullptr)
        return;
    // The recent-file entry may add items while the menu is updated: walk a copy.
    const QList<QAction*> actions = pMenu->actions();
    for (QAction* pAction : actions) {
        const UINT nID = MenuItemID(pAction);
        if (nID == 0 || !pMenu->actions().contains(pAction))
            continue;
        CMenuCmdUI item(pMenu, pAction);
        item.m_nID = nID;
        pFrame->UpdateMenuItem(item);
    }
}

QAction* AddCommand(QMenu* pMenu, HWND hFrame, const MenuResourceItem& item)
{
    QAction* pAction = pMenu->addAction(QString::fromLocal8Bit(item.pszText));
    SetMenuItemID(pAction, item.nID);
    pAction->setEnabled((item.nFlags & MF_GRAYED) == 0);
    // The id is copied because the callbacks run long after this function has returned.
    const UINT nID = item.nID;
    QObject::connect(pAction, &QAction::triggered,
                     [hFrame, nID] { ::SendMessage(hFrame, WM_COMMAND, nID, 0); });
    QObject::connect(pAction, &QAction::hovered, [hFrame, nID] {
        if (CFrameWnd* pFrame = Frame(hFrame))
            pFrame->SetMessageText(nID);
    });
    return pAction;
}

// Fills pMenu with the items from index i up to the one flagged MF_END; returns the index after.
std::size_t FillMenu(QMenu* pMenu, HWND hFrame, const MenuResourceItem* pItems, std::size_t nItems,
                     std::size_t i)
{
    // The resource is a flat list in which a popup's items directly follow the popup. The nested
    // call consumes them and returns the index at which this level goes on.
    while (i < nItems) {
        const MenuResourceItem& item = pItems[i++];
        if ((item.nFlags & MF_POPUP) != 0) {
            QMenu* pSub = pMenu->addMenu(QString::fromLocal8Bit(item.pszText));
            QObject::connect(pSub, &QMenu::aboutToShow,
                             [hFrame, pSub] { UpdateMenu(hFrame, pSub); });
            i = FillMenu(pSub, hFrame, pItems, nItems, i);
        } else if ((item.nFlags & MF_SEPARATOR) != 0) {
            pMenu->addSeparator();
        } else {
            AddCommand(pMenu, hFrame, item);
        }
        // The flag tested is that of the item read at this level, even after a nested call. With a
        // popup flagged MF_END at 0 and its items at 1 and 2, the nested call returns 3, then the
        // popup's own flag ends this menu and 3 is returned.
        if ((item.nFlags & MF_END) != 0)
            break;
    }
    return i;
}

int QtKey(WORD key)
{
    // Qt's codes for capital letters and digits equal their character codes, so they pass
    // unchanged. A result of 0 means that the key has no counterpart here.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    switch (key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_RETURN: return Qt::Key_Return;
    case VK_TAB: return Qt::Key_Tab;
    default:
        // Both ranges are consecutive: 0x74 is 4 past 0x70 and gives Qt::Key_F5.
        if (key >= 0x70 && key <= 0x7B) // F1 to F12
            return Qt::Key_F1 + (key - 0x70);
        return 0;
    }
}

} // namespace

UINT MenuItemID(const QAction* pAction)
{
    // An action without the property yields an invalid variant, which converts to 0, the value
    // that UpdateMenu skips.
    return pAction != nullptr ? pAction->property(kCommandProperty).toUInt() : 0;
}

void SetMenuItemID(QAction* pAction, UINT nID) { pAction->setProperty(kCommandProperty, nID); }

CMenuCmdUI::CMenuCmdUI(QMenu* pMenu, QAction* pAction) : m_pMenu(pMenu), m_pAction(pAction) {}

void CMenuCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    m_pAction->setEnabled(bOn != 0);
}

void CMenuCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    // Qt ignores setChecked on an action that is not checkable, so this must come first. An item
    // once updated this way stays checkable, even when nCheck is 0.
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

void CMenuCmdUI::SetText(LPCTSTR lpszText) { m_pAction->setText(QString::fromLocal8Bit(lpszText)); }

// Needs the native window to exist already, which is why the frame calls it from OnCreate. The
// three parts are independent: a missing menu, accelerator table or icon is skipped and the others
// are still built.
void BuildFrameCommands(HWND hFrame, UINT nIDResource)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(hFrame) : nullptr;
    auto* pWindow =
        pRecord != nullptr ? qobject_cast<QMainWindow*>(pRecord->pOuter.data()) : nullptr;
    if (pWindow == nullptr)
        return;

    const MenuResourceItem* pItems = nullptr;
    std::size_t nItems = 0;
    if (FindMenuResource(nIDResource, &pItems, &nItems)) {
        QMenuBar* pBar = pWindow->menuBar();
        // The loop header has no increment because i moves in two places: past the popup itself
        // here, and past all of its items through FillMenu's return value.
        for (std::size_t i = 0; i < nItems;) {
            const MenuResourceItem& item = pItems[i++];
            if ((item.nFlags & MF_POPUP) == 0)
                continue; // a menu bar holds popups only
            QMenu* pMenu = pBar->addMenu(QString::fromLocal8Bit(item.pszText));
            QObject::connect(pMenu, &QMenu::aboutToShow,
                             [hFrame, pMenu] { UpdateMenu(hFrame, pMenu); });
            // Hovering over items has put their prompts in the message pane; closing the menu
            // brings back the idle text.
            QObject::connect(pMenu, &QMenu::aboutToHide, [hFrame] {
                if (CFrameWnd* pFrame = Frame(hFrame))
                    pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
            });
            i = FillMenu(pMenu, hFrame, pItems, nItems, i);
        }
    }

    const ACCEL* pAccels = nullptr;
    std::size_t nAccels = 0;
    if (FindAcceleratorResource(nIDResource, &pAccels, &nAccels)) {
        for (std::size_t i = 0; i < nAccels; ++i) {
            const ACCEL& accel = pAccels[i];
            const int nKey = QtKey(accel.key);
            // A key that QtKey does not know gets no shortcut; the rest of the table still counts.
            if (nKey == 0)
                continue;
            int nModifiers = 0;
            if ((accel.fVirt & FCONTROL) != 0)
                nModifiers |= Qt::CTRL;
            if ((accel.fVirt & FSHIFT) != 0)
                nModifiers |= Qt::SHIFT;
            if ((accel.fVirt & FALT) != 0)
                nModifiers |= Qt::ALT;
            // The window is the parent and so frees the shortcut. The key 'O' with FCONTROL
            // becomes Ctrl+O.
            auto* pShortcut = new QShortcut(QKeySequence(nModifiers | nKey), pWindow);
            // The shortcut works wherever the focus is within the frame's window.
            pShortcut->setContext(Qt::WindowShortcut);
            const UINT nCmd = accel.cmd;
            // The 1 in the high word marks the command as coming from an accelerator; menu items
            // send 0 there.
            QObject::connect(pShortcut, &QShortcut::activated, [hFrame, nCmd] {
                ::SendMessage(hFrame, WM_COMMAND, MAKEWPARAM(static_cast<int>(nCmd), 1), 0);
            });
        }
    }

    const QIcon icon = LoadIconResource(nIDResource);
    if (!icon.isNull())
        pWindow->setWindowIcon(icon);
}
