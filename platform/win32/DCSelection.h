// CDCSelection: selects an object into a device context; the scope that did it selects the
// previous object back. Restoring never changes the thread's last-error code.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/LastError.h"

class CDCSelection {
public:
    CDCSelection(HDC hDC, HGDIOBJ hObject) : m_hDC(hDC), m_hPrevious(SelectObject(hDC, hObject)) {}
    ~CDCSelection()
    {
        if (m_hPrevious != nullptr) {
            const DWORD dwError = GetLastError();
            SelectObject(m_hDC, m_hPrevious);
            SetLastError(dwError);
        }
    }
    CDCSelection(const CDCSelection&) = delete;
    CDCSelection& operator=(const CDCSelection&) = delete;

    // False when SelectObject refused (a null context or object, one it cannot hold).
    bool IsSelected() const { return m_hPrevious != nullptr; }

private:
    HDC m_hDC;
    HGDIOBJ m_hPrevious;
};
