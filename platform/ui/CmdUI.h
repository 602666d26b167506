// CCmdUI: the request to update one user-interface item of a command (a menu item, a status-bar
// pane, ...) that an ON_UPDATE_COMMAND_UI handler answers with Enable, SetCheck and SetText.
// The item kinds derive from it and apply each answer at once.
#pragma once

#include "platform/win32/Types.h"

class CCmdTarget;

class CCmdUI {
public:
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 clear, 1 checked
    virtual void SetText(LPCTSTR lpszText);

    // Routes the request through pTarget (which asks the targets after it). When no handler
    // answers and bDisableIfNoHandler is set, the item is disabled. TRUE when a handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bHandled = FALSE; // set by the routing when a handler is found

    // What the handler asked for, for item kinds that read the answer afterwards.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
};
