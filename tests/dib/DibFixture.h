// Small packed DIBs for the tests of conversion, bitmap handles and files: a header, masks,
// table and rows built byte by byte here, independent of the pixel code under test.
#pragma once

#include "dib/DibData.h"

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dibtest {

struct DibSpec {
    LONG nWidth = 1;
    LONG nHeight = 1; // negative: top-down
    WORD wBits = 8;
    DWORD dwCompression = BI_RGB;
    std::vector<RGBQUAD> table; // written from entry 0; the rest of the table stays black
    DWORD dwClrUsed = 0;
    DWORD dwClrImportant = 0;
    DWORD adwMasks[3] = {0, 0, 0}; // written when dwCompression is BI_BITFIELDS
};

constexpr RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

inline int RowBytes(LONG nWidth, WORD wBits) { return ((nWidth * wBits + 31) >> 3) & ~3; }
inline int Rows(LONG nHeight) { return nHeight < 0 ? -nHeight : nHeight; }

// The packed DIB's bytes, pixels zero.
inline std::vector<BYTE> PackedDib(const DibSpec& spec)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = spec.nWidth;
    header.biHeight = spec.nHeight;
    header.biPlanes = 1;
    header.biBitCount = spec.wBits;
    header.biCompression = spec.dwCompression;
    header.biClrUsed = spec.dwClrUsed;
    header.biClrImportant = spec.dwClrImportant;
    const size_t nMasks = spec.dwCompression == BI_BITFIELDS ? 12 : 0;
    const size_t nColors = spec.wBits > 8 ? 0 : spec.dwClrUsed != 0 ? spec.dwClrUsed : size_t{1} << spec.wBits;
    const size_t nImage = size_t(Rows(spec.nHeight)) * size_t(RowBytes(spec.nWidth, spec.wBits));
    header.biSizeImage = static_cast<DWORD>(nImage);
    std::vector<BYTE> bytes(sizeof(header) + nMasks + 4 * nColors + nImage);
    std::memcpy(bytes.data(), &header, sizeof(header));
    if (nMasks != 0)
        std::memcpy(bytes.data() + sizeof(header), spec.adwMasks, 12);
    if (!spec.table.empty())
        std::memcpy(bytes.data() + sizeof(header) + nMasks, spec.table.data(), 4 * spec.table.size());
    return bytes;
}

// A movable block holding the bytes (the caller owns it).
inline HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (hMem != nullptr) {
        std::memcpy(GlobalLock(hMem), bytes.data(), bytes.size());
        GlobalUnlock(hMem);
    }
    return hMem;
}

// An attached object of the spec, pixels zero; null when Attach refuses it.
inline std::unique_ptr<CDibData> MakeDib(const DibSpec& spec)
{
    HGLOBAL hMem = BlockOf(PackedDib(spec));
    auto pDib = std::make_unique<CDibData>();
    if (!pDib->Attach(hMem)) {
        GlobalFree(hMem);
        return nullptr;
    }
    return pDib;
}

// Address of picture row y (from the top) of an attached object, found from the header alone.
inline BYTE* RawRow(const CDibData& dib, int y)
{
    const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
    const int nRows = Rows(h.biHeight);
    const int nStored = h.biHeight > 0 ? nRows - 1 - y : y;
    return dib.m_pBits + size_t(nStored) * size_t(RowBytes(h.biWidth, h.biBitCount));
}

// Writes a pixel value straight into row bytes (sub-byte pixels from the top bit down).
inline void PutRawBits(BYTE* row, int x, WORD bits, DWORD value)
{
    if (bits < 8) {
        const int perByte = 8 / bits;
        const int shift = 8 - bits * (x % perByte + 1);
        const BYTE mask = static_cast<BYTE>(((1u << bits) - 1) << shift);
        BYTE& b = row[x / perByte];
        b = static_cast<BYTE>((b & ~mask) | ((value << shift) & mask));
    } else {
        std::memcpy(row + size_t(x) * (bits / 8), &value, bits / 8);
    }
}

inline void PutRaw(CDibData& dib, int x, int y, DWORD value)
{
    PutRawBits(RawRow(dib, y), x, dib.m_pInfoHeader->biBitCount, value);
}

inline DWORD GetRaw(const CDibData& dib, int x, int y)
{
    const BYTE* row = RawRow(dib, y);
    const WORD bits = dib.m_pInfoHeader->biBitCount;
    if (bits < 8) {
        const int perByte = 8 / bits;
        const int shift = 8 - bits * (x % perByte + 1);
        return (row[x / perByte] >> shift) & ((1u << bits) - 1);
    }
    DWORD value = 0;
    std::memcpy(&value, row + size_t(x) * (bits / 8), bits / 8);
    return value;
}

// Fills the picture from rows of characters, each standing for the pixel value in the legend.
inline void Draw(CDibData& dib, const std::vector<std::string>& rows, const std::map<char, DWORD>& legend)
{
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            PutRaw(dib, int(x), int(y), legend.at(rows[y][x]));
}

// Fills every pixel with a random value below nLimit (0: any 32-bit value).
inline void Scatter(CDibData& dib, std::mt19937& rng, unsigned long long nLimit)
{
    std::uniform_int_distribution<unsigned long long> dist(0, nLimit == 0 ? 0xFFFFFFFFull : nLimit - 1);
    for (int y = 0; y < Rows(dib.m_pInfoHeader->biHeight); ++y)
        for (int x = 0; x < dib.m_pInfoHeader->biWidth; ++x)
            PutRaw(dib, x, y, static_cast<DWORD>(dist(rng)));
}

inline std::vector<RGBQUAD> RandomTable(std::mt19937& rng, size_t n)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<RGBQUAD> table(n);
    for (RGBQUAD& q : table)
        q = Quad(BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng)));
    return table;
}

} // namespace dibtest
