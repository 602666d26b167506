// The menu bar, accelerators and icon of a frame, built from the resources of one number, and
// the update object of a menu item.
#pragma once

#include "platform/ui/CmdUI.h"

class QAction;
class QMenu;

// Builds them on the frame window hFrame. Menu items and accelerators send WM_COMMAND with their
// command id to the frame; a highlighted item shows its prompt in the message pane; a menu runs
// its items' update handlers before it opens.
void BuildFrameCommands(HWND hFrame, UINT nIDResource);

// A menu item being updated: Enable, SetCheck and SetText change the item at once.
class CMenuCmdUI : public CCmdUI {
public:
    CMenuCmdUI(QMenu* pMenu, QAction* pAction);

    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;

    QMenu* m_pMenu;
    QAction* m_pAction;
};

// The command id of a menu item built by BuildFrameCommands (0 for separators and popups).
UINT MenuItemID(const QAction* pAction);
void SetMenuItemID(QAction* pAction, UINT nID);
