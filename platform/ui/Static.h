// CStatic: a static control (text, icon or frame) of a dialog.
#pragma once

#include "platform/ui/Wnd.h"

class CStatic : public CWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;
};
