// CColumnWalk: a picture's bytes read down its columns, every other column, one down and the
// next up, as a fill walks a one-pixel corridor winding between one-pixel walls. No fill can
// walk such corridors faster than the rows' layout lets the caches serve this walk: rows a
// multiple of 4 KB apart fall into a few of the cache's sets, so that a column of thousands of
// rows does not stay cached (the same walk with the rows 64 bytes further apart shows it).
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CColumnWalk {
public:
    // nSize rows of nSize bytes (an 8-bit picture nSize pixels square), each row starting
    // nRowBytes after the one before it (nRowBytes at least nSize).
    CColumnWalk(int nSize, std::size_t nRowBytes)
        : m_nSize(nSize), m_bytes(nRowBytes * static_cast<std::size_t>(nSize), 1)
    {
        for (int y = 0; y < nSize; ++y)
            m_rows.push_back(m_bytes.data() + nRowBytes * static_cast<std::size_t>(y));
    }

    // The bytes one walk reads.
    long long Steps() const
    {
        return static_cast<long long>((m_nSize + 1) / 2) * static_cast<long long>(m_nSize);
    }

    // One walk; the sum of the bytes read, so that no read is left out.
    std::uint64_t operator()() const
    {
        std::uint64_t nSum = 0;
        const int nLast = m_nSize - 1;
        for (int x = 0; x < m_nSize; x += 2) {
            const bool bDown = x % 4 == 0;
            for (int i = 0; i <= nLast; ++i)
                nSum += m_rows[static_cast<std::size_t>(bDown ? i : nLast - i)]
                              [static_cast<std::size_t>(x)];
        }
        return nSum;
    }

private:
    int m_nSize;
    std::vector<BYTE> m_bytes;
    std::vector<BYTE*> m_rows;
};
