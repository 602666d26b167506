// The window system's clipboard behind the clipboard calls (Clipboard.h), installed by whoever
// owns the windows: the Qt layer in the program, CTestClipboardBackend in tests, none in headless
// tools (which then have no clipboard).
#pragma once

#include "platform/win32/Types.h"

class IClipboardBackend {
public:
    virtual ~IClipboardBackend() = default;

    // Makes the window system's clipboard offer exactly this picture: a packed DIB of nBytes
    // (header, masks, colour table, rows) that the facade has checked. A null pPackedDib empties
    // the clipboard. The bytes are the caller's: the backend copies what it keeps.
    virtual BOOL Publish(const BYTE* pPackedDib, SIZE_T nBytes) = 0;
};

// Installs the clipboard backend (null removes it) and returns the one it replaces. The caller
// keeps ownership and must remove the backend before destroying it.
IClipboardBackend* SetClipboardBackend(IClipboardBackend* pBackend);
IClipboardBackend* GetClipboardBackend();

// Installs a backend for the life of the scope and puts the previous one back at its end.
class CClipboardBackendScope {
public:
    explicit CClipboardBackendScope(IClipboardBackend& backend)
        : m_pPrevious(SetClipboardBackend(&backend))
    {}
    ~CClipboardBackendScope() { SetClipboardBackend(m_pPrevious); }
    CClipboardBackendScope(const CClipboardBackendScope&) = delete;
    CClipboardBackendScope& operator=(const CClipboardBackendScope&) = delete;

private:
    IClipboardBackend* const m_pPrevious;
};
