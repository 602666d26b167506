// Packed DIBs built byte by byte, a plain per-pixel model of the row bytes, and counts of what a
// scope leaves allocated, for the tests of the DIB object, its pixel access and span primitives,
// conversion, bitmap handles and files. Nothing here uses the code under test.
#pragma once

#include "dib/DibData.h"
#include "platform/win32/GlobalBlock.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dibtest {

struct SDibShape {
    LONG nWidth = 1;
    LONG nHeight = 1; // negative: top-down
    WORD wBits = 8;
    DWORD dwCompression = BI_RGB;
    DWORD adwMasks[3] = {0, 0, 0}; // written when dwCompression is BI_BITFIELDS
    DWORD dwClrUsed = 0;
    DWORD dwClrImportant = 0;
    std::vector<RGBQUAD> table; // written from entry 0; the rest of the table stays black
    DWORD dwSizeImage = 0;
    WORD wPlanes = 1;
};

inline SDibShape DibShape(LONG nWidth, LONG nHeight, WORD wBits, DWORD dwCompression = BI_RGB)
{
    SDibShape shape;
    shape.nWidth = nWidth;
    shape.nHeight = nHeight;
    shape.wBits = wBits;
    shape.dwCompression = dwCompression;
    return shape;
}

constexpr RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

inline std::size_t RowBytes(LONG nWidth, unsigned nBits)
{
    return ((static_cast<std::size_t>(nWidth) * nBits + 31) / 32) * 4;
}
// The row count of a height (not INT_MIN).
inline int Rows(LONG nHeight) { return nHeight < 0 ? -nHeight : nHeight; }
inline std::size_t MaskBytes(const SDibShape& s)
{
    return s.dwCompression == BI_BITFIELDS ? 12 : 0;
}
inline std::size_t TableEntries(const SDibShape& s)
{
    return s.wBits > 8 ? 0 : s.dwClrUsed != 0 ? s.dwClrUsed : std::size_t{1} << s.wBits;
}
inline std::size_t BitsOffset(const SDibShape& s)
{
    return 40 + MaskBytes(s) + 4 * TableEntries(s);
}

// A 40-byte header with the given fields, the others 0.
inline BITMAPINFOHEADER Header(LONG nWidth, LONG nHeight, WORD wBits, DWORD dwCompression = BI_RGB,
                               DWORD dwSizeImage = 0, DWORD dwClrUsed = 0, WORD wPlanes = 1)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = nWidth;
    h.biHeight = nHeight;
    h.biPlanes = wPlanes;
    h.biBitCount = wBits;
    h.biCompression = dwCompression;
    h.biSizeImage = dwSizeImage;
    h.biClrUsed = dwClrUsed;
    return h;
}

// Header, masks, table and zero rows (rows x row bytes, whatever biSizeImage says).
inline std::vector<BYTE> PackedDib(const SDibShape& s)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = s.nWidth;
    h.biHeight = s.nHeight;
    h.biPlanes = s.wPlanes;
    h.biBitCount = s.wBits;
    h.biCompression = s.dwCompression;
    h.biSizeImage = s.dwSizeImage;
    h.biClrUsed = s.dwClrUsed;
    h.biClrImportant = s.dwClrImportant;
    std::vector<BYTE> bytes(BitsOffset(s) +
                            std::size_t(Rows(s.nHeight)) * RowBytes(s.nWidth, s.wBits * s.wPlanes));
    std::memcpy(bytes.data(), &h, sizeof h);
    if (MaskBytes(s) != 0)
        std::memcpy(bytes.data() + 40, s.adwMasks, 12);
    if (!s.table.empty())
        std::memcpy(bytes.data() + 40 + MaskBytes(s), s.table.data(), 4 * s.table.size());
    return bytes;
}

// A new movable block holding a copy of the bytes, owned until Release() hands it on (to a
// successful Attach).
inline CGlobalBlock BlockOf(const std::vector<BYTE>& bytes)
{
    return CGlobalBlock::AllocCopy(bytes.size(), bytes.data(), bytes.size());
}

// Attaches the bytes to dib; on success the object owns the block.
inline ::testing::AssertionResult AttachBytes(CDibData& dib, const std::vector<BYTE>& bytes)
{
    CGlobalBlock block = BlockOf(bytes);
    if (!dib.Attach(block.Get()))
        return ::testing::AssertionFailure() << "Attach refused, error " << GetLastError();
    block.Release();
    return ::testing::AssertionSuccess();
}

// A new object attached to the packed DIB, pixels zero; null, with a test failure, when Attach
// refuses it.
inline std::unique_ptr<CDibData> MakeDib(const SDibShape& s)
{
    auto pDib = std::make_unique<CDibData>();
    const ::testing::AssertionResult attached = AttachBytes(*pDib, PackedDib(s));
    if (!attached) {
        ADD_FAILURE() << attached.message();
        return nullptr;
    }
    return pDib;
}

// Picture row y (from the top) of an attached object, found from the header alone.
inline BYTE* RawRow(const CDibData& dib, int y)
{
    const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
    const std::size_t nStored = std::size_t(h.biHeight > 0 ? Rows(h.biHeight) - 1 - y : y);
    return dib.m_pBits + nStored * RowBytes(h.biWidth, h.biBitCount);
}

// The whole block of an attached object, header included.
inline std::vector<BYTE> BlockBytes(const CDibData& dib)
{
    const auto* p = reinterpret_cast<const BYTE*>(dib.m_pInfoHeader);
    return std::vector<BYTE>(p, p + GlobalSize(dib.m_hDib));
}

// Equal bytes, or the first difference with both values.
inline ::testing::AssertionResult SameBytes(const std::vector<BYTE>& actual,
                                            const std::vector<BYTE>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "sizes " << actual.size() << " and " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure()
                   << "first difference at block byte " << i << ": " << int(actual[i]) << ", model "
                   << int(expected[i]);
    }
    return ::testing::AssertionSuccess();
}

// Counts of live blocks, GDI objects and device contexts, to prove that a scope leaves none.
struct Counts {
    SIZE_T nBlocks = GlobalBlockCount();
    SIZE_T nObjects = GdiObjectCount();
    SIZE_T nContexts = DeviceContextCount();
};

inline void ExpectNothingLeft(const Counts& before)
{
    EXPECT_EQ(GlobalBlockCount(), before.nBlocks) << "memory blocks";
    EXPECT_EQ(GdiObjectCount(), before.nObjects) << "GDI objects";
    EXPECT_EQ(DeviceContextCount(), before.nContexts) << "device contexts";
}

// ---- The model: one pixel at a time, straight from the bit layout ----

inline DWORD ModelGet(const BYTE* pRow, unsigned nBits, int x)
{
    if (nBits < 8) {
        const std::size_t nBit = std::size_t(x) * nBits;
        return (pRow[nBit / 8] >> (8 - nBits - nBit % 8)) & ((1u << nBits) - 1);
    }
    DWORD v = 0;
    for (unsigned i = 0; i < nBits / 8; ++i)
        v |= DWORD{pRow[std::size_t(x) * (nBits / 8) + i]} << (8 * i);
    return v;
}

inline void ModelSet(BYTE* pRow, unsigned nBits, int x, DWORD v)
{
    if (nBits < 8) {
        const std::size_t nBit = std::size_t(x) * nBits;
        const unsigned nShift = 8 - nBits - nBit % 8;
        const unsigned nMask = ((1u << nBits) - 1) << nShift;
        BYTE& b = pRow[nBit / 8];
        b = BYTE((b & ~nMask) | ((v << nShift) & nMask));
        return;
    }
    for (unsigned i = 0; i < nBits / 8; ++i)
        pRow[std::size_t(x) * (nBits / 8) + i] = BYTE(v >> (8 * i));
}

// The model's pixel (x, y) of an attached object, read and written through the header alone.
inline DWORD GetRaw(const CDibData& dib, int x, int y)
{
    return ModelGet(RawRow(dib, y), dib.m_pInfoHeader->biBitCount, x);
}

inline void PutRaw(CDibData& dib, int x, int y, DWORD value)
{
    ModelSet(RawRow(dib, y), dib.m_pInfoHeader->biBitCount, x, value);
}

// The pixel a run fill stores for a value: any nonzero value is 1 at 1 bit, else the low bits.
inline DWORD ModelFillPixel(unsigned nBits, DWORD v)
{
    if (nBits == 1)
        return v != 0 ? 1 : 0;
    return nBits == 32 ? v : v & ((DWORD{1} << nBits) - 1);
}

// Whether a scan counts the pixel as equal to the value (24 bits: the whole value).
inline bool ModelMatches(unsigned nBits, DWORD dwPixel, DWORD v)
{
    return nBits == 24 ? dwPixel == v : dwPixel == ModelFillPixel(nBits, v);
}

constexpr WORD kDepths[] = {1, 2, 4, 8, 16, 24, 32};

// Fills the picture from rows of characters, each standing for the pixel value in the legend.
inline void Draw(CDibData& dib, const std::vector<std::string>& rows,
                 const std::map<char, DWORD>& legend)
{
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            PutRaw(dib, int(x), int(y), legend.at(rows[y][x]));
}

// Fills every pixel with a random value below nLimit (0: any 32-bit value).
inline void Scatter(CDibData& dib, std::mt19937& rng, unsigned long long nLimit)
{
    std::uniform_int_distribution<unsigned long long> dist(0, nLimit == 0 ? 0xFFFFFFFFull
                                                                          : nLimit - 1);
    for (int y = 0; y < Rows(dib.m_pInfoHeader->biHeight); ++y)
        for (int x = 0; x < dib.m_pInfoHeader->biWidth; ++x)
            PutRaw(dib, x, y, static_cast<DWORD>(dist(rng)));
}

inline std::vector<RGBQUAD> RandomTable(std::mt19937& rng, std::size_t n)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<RGBQUAD> table(n);
    for (RGBQUAD& q : table)
        q = Quad(BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng)));
    return table;
}

} // namespace dibtest
