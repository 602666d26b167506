// CFuzzInput: the bytes of one fuzz input read as a stream of small numbers; past its end every
// read gives 0, so every input, however short, describes one case.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>

class CFuzzInput {
public:
    CFuzzInput(const BYTE* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    BYTE Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : BYTE{0}; }
    DWORD Dword()
    {
        DWORD dw = 0;
        for (int i = 0; i < 4; ++i)
            dw |= DWORD{Byte()} << (8 * i);
        return dw;
    }
    // A number in [0, n), n > 0.
    unsigned Below(unsigned n) { return (Byte() | (unsigned{Byte()} << 8)) % n; }

private:
    const BYTE* m_pData;
    std::size_t m_nSize;
    std::size_t m_nAt = 0;
};
