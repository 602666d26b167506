// CGlobalLock: one lock on a movable global memory block, released by the scope that took it.
//
// Unlocking never changes the thread's last-error code, so a failure path can set its code first
// and let its owners clean up afterwards.
#pragma once

#include "platform/win32/GlobalMemory.h"
#include "platform/win32/LastError.h"

class CGlobalLock {
public:
    // Locks hMem; Get() is null when the lock failed (GlobalLock's error code stands).
    explicit CGlobalLock(HGLOBAL hMem) : m_hMem(hMem), m_pData(static_cast<BYTE*>(GlobalLock(hMem)))
    {}
    ~CGlobalLock() { Unlock(); }
    CGlobalLock(const CGlobalLock&) = delete;
    CGlobalLock& operator=(const CGlobalLock&) = delete;

    BYTE* Get() const { return m_pData; }

    // Releases the lock now rather than at the end of the scope.
    void Unlock()
    {
        if (m_pData != nullptr) {
            const DWORD dwError = GetLastError();
            m_pData = nullptr;
            GlobalUnlock(m_hMem);
            SetLastError(dwError);
        }
    }

private:
    HGLOBAL m_hMem;
    BYTE* m_pData;
};
