// CPen: the owner of one pen handle.
#pragma once

#include "platform/afx/GdiObject.h"

class CPen : public CGdiObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CPen() = default;
    // Makes the pen at once; the object stays empty when the platform refuses it.
    CPen(int nPenStyle, int nWidth, COLORREF crColor);

    operator HPEN() const { return static_cast<HPEN>(m_hObject); }

    // FALSE, making nothing, when the object already holds a handle.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};
