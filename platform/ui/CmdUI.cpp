/*
 * Records the answers to an update request and disables an item whose command has no handler.
 */
#include "platform/ui/CmdUI.h"

#include "platform/ui/CmdTarget.h"

void CCmdUI::Enable(BOOL bOn) { m_bEnabled = bOn != 0 ? TRUE : FALSE; }

void CCmdUI::SetCheck(int nCheck) { m_nCheck = nCheck; }

void CCmdUI::SetText(LPCTSTR /*lpszText*/) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    // Cleared first, so an answer from an earlier update does not count for this one.
    m_bHandled = FALSE;
    if (pTarget != nullptr)
        pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (!m_bHandled && bDisableIfNoHandler)
        Enable(FALSE);
    return m_bHandled;
}
