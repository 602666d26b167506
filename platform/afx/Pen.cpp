/*
 * Creates a pen and hands it to the base class, which owns and deletes it.
 */
#include "platform/afx/Pen.h"

const CRuntimeClass CPen::s_runtimeClass = {"CPen", sizeof(CPen), &CGdiObject::s_runtimeClass,
                                            &CreateObjectOf<CPen>};

const CRuntimeClass* CPen::GetRuntimeClass() const { return &s_runtimeClass; }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    // The check comes before the creation: Attach would refuse a second handle, and the new pen
    // would then have no owner. A null result from the platform is refused by Attach and gives
    // FALSE.
    return m_hObject == nullptr ? Attach(::CreatePen(nPenStyle, nWidth, crColor)) : FALSE;
}
