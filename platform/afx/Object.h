// The root of the framework's class tree: run-time class information and the diagnostic
// virtuals every framework object carries.
#pragma once

#include "platform/afx/RuntimeClass.h"

class CArchive;
class CDumpContext;

class CObject {
public:
    static const CRuntimeClass s_runtimeClass;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    // TRUE when the object's class is pClass or derives from it.
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The record of class T: RuntimeClassOf<CDibData>() in place of the framework's macro.
template <class T>
const CRuntimeClass* RuntimeClassOf()
{
    return &T::s_runtimeClass;
}
