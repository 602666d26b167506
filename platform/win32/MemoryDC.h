// CMemoryDC: a memory device context compatible with the screen, deleted by the scope that made
// it. Deleting never changes the thread's last-error code.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/LastError.h"

class CMemoryDC {
public:
    // Get() is null when the context could not be made (CreateCompatibleDC's code stands).
    CMemoryDC() : m_hDC(CreateCompatibleDC(nullptr)) {}
    ~CMemoryDC()
    {
        if (m_hDC != nullptr) {
            const DWORD dwError = GetLastError();
            DeleteDC(m_hDC);
            SetLastError(dwError);
        }
    }
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    HDC Get() const { return m_hDC; }

private:
    HDC m_hDC;
};
