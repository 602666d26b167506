// CFuzzLeakCheck: the platform's counts of movable blocks, GDI objects and device contexts when
// a fuzz case starts, so that its end can prove that the case released everything it made.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"

#include <string>

class CFuzzLeakCheck {
public:
    CFuzzLeakCheck()
        : m_nBlocks(GlobalBlockCount()), m_nObjects(GdiObjectCount()),
          m_nContexts(DeviceContextCount())
    {}

    // Empty when the counts are back where they were, else which is not.
    std::string Leaks() const
    {
        if (GlobalBlockCount() != m_nBlocks)
            return "a movable block was left allocated";
        if (GdiObjectCount() != m_nObjects)
            return "a GDI object was left undeleted";
        if (DeviceContextCount() != m_nContexts)
            return "a device context was left undeleted";
        return {};
    }

private:
    SIZE_T m_nBlocks;
    SIZE_T m_nObjects;
    SIZE_T m_nContexts;
};
