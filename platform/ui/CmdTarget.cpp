/*
 * Looks up handlers in the chain of message maps, starting with the map GetMessageMap returns and
 * following pfnGetBaseMap towards the base classes. The first fitting entry wins, so a derived
 * class's entry comes before one of its base. OnCmdMsg matches commands by code and id range and
 * runs the handler; FindMessageEntry only finds the entry of a window message.
 */
#include "platform/ui/CmdTarget.h"

#include "platform/ui/CmdUI.h"

const CRuntimeClass CCmdTarget::s_runtimeClass = {"CCmdTarget", sizeof(CCmdTarget),
                                                  &CObject::s_runtimeClass, nullptr};

const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return &s_runtimeClass; }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry with a null pfnThunk ends the list; both searches stop on it. The null base
    // function in s_map ends the chain.
    static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr, false}};
    static const AFX_MSGMAP s_map = {nullptr, &s_entries[0]};
    return &s_map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->pfnThunk != nullptr;
             ++pEntry) {
            if (pEntry->nMessage != WM_COMMAND || pEntry->nCode != nCode || nID < pEntry->nID ||
                nID > pEntry->nLastID)
                continue;
            if (nCode == CN_COMMAND && pExtra != nullptr)
                return TRUE; // asked only whether a handler exists
            CCmdUI* pCmdUI = nCode == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(pExtra) : nullptr;
            // Marked before the handler runs; CCmdUI::DoUpdate reads it afterwards to decide
            // whether to disable the item.
            if (pCmdUI != nullptr)
                pCmdUI->m_bHandled = TRUE;
            const AFX_MSGARGS args{WM_COMMAND, 0, 0, nID, pCmdUI};
            const LRESULT result = pEntry->pfnThunk(this, args);
            // A plain entry ends the search whatever it returns, a bCommandEx entry only with a
            // nonzero result.
            if (!pEntry->bCommandEx || result != 0)
                return TRUE;
        }
    }
    return FALSE;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage)
{
    for (; pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->pfnThunk != nullptr;
             ++pEntry) {
            // WM_COMMAND entries are passed over because the message number alone cannot tell them
            // apart; OnCmdMsg also compares code and id.
            if (pEntry->nMessage == nMessage && nMessage != WM_COMMAND)
                return pEntry;
        }
    }
    return nullptr;
}
