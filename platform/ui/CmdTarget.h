// CCmdTarget: the base of every class that has a message map. OnCmdMsg runs the command,
// update or notification handler that this object's map chain holds for an id.
#pragma once

#include "platform/afx/Object.h"
#include "platform/ui/MsgMap.h"

class CCmdTarget : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Runs this object's handler of nID for nCode (CN_COMMAND, CN_UPDATE_COMMAND_UI with the
    // CCmdUI in pExtra, or a control notification). TRUE when a handler ran; an
    // ON_COMMAND_EX_RANGE handler that returns FALSE lets the search go on. Routing classes
    // override this to ask further targets after themselves. With CN_COMMAND and an
    // AFX_CMDHANDLERINFO in pExtra nothing runs: the result tells whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra);

    // The first entry of the chain that starts at pMap for the message (window messages: nCode
    // and nID are not looked at), or null.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage);

protected:
    CCmdTarget() = default;
};
