/*
 * Holds one GDI handle and makes sure a single wrapper is responsible for it. Handles enter
 * through Attach and leave through Detach, and moving, deleting and taking a stock object are
 * built on these two. Null is the empty state throughout.
 */
#include "platform/afx/GdiObject.h"

#include <utility>

const CRuntimeClass CGdiObject::s_runtimeClass = {
    "CGdiObject", sizeof(CGdiObject), &CObject::s_runtimeClass, &CreateObjectOf<CGdiObject>};

const CRuntimeClass* CGdiObject::GetRuntimeClass() const { return &s_runtimeClass; }

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject::CGdiObject(CGdiObject&& other) noexcept : CObject(), m_hObject(other.Detach()) {}

CGdiObject& CGdiObject::operator=(CGdiObject&& other) noexcept
{
    if (this != &other) {
        // The old handle is deleted before the new one is stored, since nothing else would refer
        // to it afterwards. The self-assignment test keeps the object from deleting its own
        // handle.
        DeleteObject();
        m_hObject = other.Detach();
    }
    return *this;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Refusing while a handle is held prevents the old one from being overwritten and lost; the
    // caller still owns the handle it offered.
    if (hObject == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    // Detach runs first, as the argument, so the member is null whatever the platform answers and
    // the destructor will not try the same handle again.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return ::GetObject(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
