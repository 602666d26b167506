// Run-time class records: the class name, the base class, the down-cast test and, for the
// classes that ask for it, creation by record.
#pragma once

#include "platform/win32/Types.h"

#include <new>

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)(); // null: the class cannot be created by record

    // Returns a new object of the class, or null when the class is not dynamically creatable
    // or memory is short.
    CObject* CreateObject() const;

    // TRUE when this class is pBaseClass or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// The creation function that a dynamically creatable class puts in its record.
template <class T>
CObject* CreateObjectOf()
{
    return new (std::nothrow) T;
}
