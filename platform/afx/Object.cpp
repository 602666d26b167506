/*
 * Implements run-time type checks by walking a linked chain of static class records, each pointing
 * to its base. The diagnostic and serialising virtuals do nothing here and serve as defaults for
 * derived classes.
 */
#include "platform/afx/Object.h"

// The null base pointer ends the walk in IsDerivedFrom.
const CRuntimeClass CObject::s_runtimeClass = {"CObject", sizeof(CObject), nullptr, nullptr};

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Records are compared by address, not by name, and the walk starts at the class itself, so a
    // class counts as derived from itself. A null pBaseClass gives FALSE.
    for (const CRuntimeClass* pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass) {
        if (pClass == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &s_runtimeClass; }

void CObject::Serialize(CArchive& /*ar*/) {}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext& /*dc*/) const {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    // The virtual call yields the record of the object's real class; a class that does not
    // override GetRuntimeClass is taken for its nearest base that does.
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}
