// A clipboard backend for tests: keeps the last picture published, counts the publications, and
// can be told to refuse them. Install it with CClipboardBackendScope.
#pragma once

#include "platform/win32/ClipboardBackend.h"

#include <vector>

class CTestClipboardBackend : public IClipboardBackend {
public:
    CTestClipboardBackend() = default;
    ~CTestClipboardBackend() override;
    CTestClipboardBackend(const CTestClipboardBackend&) = delete;
    CTestClipboardBackend& operator=(const CTestClipboardBackend&) = delete;

    // The packed DIB last published; empty once the clipboard was emptied.
    const std::vector<BYTE>& Dib() const { return m_dib; }
    int PublishCount() const { return m_nPublishes; }
    // While set, Publish keeps nothing and fails.
    void SetRefuse(bool bRefuse) { m_bRefuse = bRefuse; }

    BOOL Publish(const BYTE* pPackedDib, SIZE_T nBytes) override;

private:
    std::vector<BYTE> m_dib;
    int m_nPublishes = 0;
    bool m_bRefuse = false;
};
