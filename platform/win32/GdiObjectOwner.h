// CGdiObjectOwner: the one owner of a GDI object (a bitmap, a pen), deleted with it.
//
// Deleting never changes the thread's last-error code, so a failure path can set its code first
// and let its owners clean up afterwards. Declare it before any CDCSelection of its object, so
// that the object is selected out before it is deleted.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/LastError.h"

#include <utility>

class CGdiObjectOwner {
public:
    CGdiObjectOwner() = default;
    // Takes over hObject (may be null).
    explicit CGdiObjectOwner(HGDIOBJ hObject) : m_hObject(hObject) {}
    ~CGdiObjectOwner() { Delete(); }
    CGdiObjectOwner(const CGdiObjectOwner&) = delete;
    CGdiObjectOwner& operator=(const CGdiObjectOwner&) = delete;
    CGdiObjectOwner(CGdiObjectOwner&& other) noexcept : m_hObject(other.Release()) {}
    CGdiObjectOwner& operator=(CGdiObjectOwner&& other) noexcept
    {
        if (this != &other) {
            Delete();
            m_hObject = other.Release();
        }
        return *this;
    }

    HGDIOBJ Get() const { return m_hObject; }
    HBITMAP GetBitmap() const { return static_cast<HBITMAP>(m_hObject); }
    explicit operator bool() const { return m_hObject != nullptr; }

    // Gives the object up without deleting it; the caller owns it now.
    HGDIOBJ Release() { return std::exchange(m_hObject, nullptr); }

    // Deletes the object now and forgets it.
    void Delete()
    {
        if (m_hObject != nullptr) {
            const DWORD dwError = GetLastError();
            DeleteObject(std::exchange(m_hObject, nullptr));
            SetLastError(dwError);
        }
    }

private:
    HGDIOBJ m_hObject = nullptr;
};
