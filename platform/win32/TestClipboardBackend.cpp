/*
 * Stores a copy of the last picture published unless told to refuse, and uninstalls itself on
 * destruction.
 */
#include "platform/win32/TestClipboardBackend.h"

CTestClipboardBackend::~CTestClipboardBackend()
{
    if (GetClipboardBackend() == this)
        SetClipboardBackend(nullptr);
}

BOOL CTestClipboardBackend::Publish(const BYTE* pPackedDib, SIZE_T nBytes)
{
    // Counted before the refusal test, so refused attempts count too.
    ++m_nPublishes;
    if (m_bRefuse)
        return FALSE;
    if (pPackedDib == nullptr)
        m_dib.clear();
    else
        m_dib.assign(pPackedDib, pPackedDib + nBytes);
    return TRUE;
}
