// CGdiObject: the owner of one GDI object handle (bitmap, pen or brush). The destructor deletes
// the handle unless it was detached; copying is deleted, moving hands the handle over.
#pragma once

#include "platform/afx/Object.h"
#include "platform/win32/Gdi.h"

class CGdiObject : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CGdiObject() = default;
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept;
    CGdiObject& operator=(CGdiObject&& other) noexcept;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // Takes over the handle; FALSE (and the handle left alone) when it is null or the object
    // already holds one.
    BOOL Attach(HGDIOBJ hObject);
    // Gives the handle back without deleting it; null when none is held.
    HGDIOBJ Detach();
    // Deletes the handle and forgets it (also when the platform refuses the deletion, as for
    // an object still selected into a device context); FALSE when none is held or it failed.
    BOOL DeleteObject();

    // Takes over a stock object (deleting it later does nothing).
    BOOL CreateStockObject(int nIndex);
    int GetObject(int nCount, LPVOID lpObject) const;
    UINT GetObjectType() const;

    HGDIOBJ m_hObject = nullptr;
};
