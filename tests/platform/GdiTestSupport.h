// Test support for the GDI: the pixel formats under test, a plain colour model of each format
// (written without the GDI's code), bitmaps filled through raw bytes, and a fixture that proves
// every test deletes the objects and contexts it made.
#pragma once

#include "platform/win32/DCSelection.h"
#include "platform/win32/GdiObjectOwner.h"
#include "platform/win32/MemoryDC.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace gdi_test {

// One pixel format: a DIB section (with the test palette at 8 bits or less) or the DDB.
struct Format {
    const char* name;
    WORD bits;
    DWORD compression;
    DWORD masks[3];
    bool topDown;
    bool ddb;
};

inline const Format kFormats[] = {
    {"1", 1, BI_RGB, {0, 0, 0}, false, false},
    {"4", 4, BI_RGB, {0, 0, 0}, false, false},
    {"8 top-down", 8, BI_RGB, {0, 0, 0}, true, false},
    {"16 5-5-5", 16, BI_RGB, {0, 0, 0}, false, false},
    {"16 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, true, false},
    {"24", 24, BI_RGB, {0, 0, 0}, false, false},
    {"24 top-down", 24, BI_RGB, {0, 0, 0}, true, false},
    {"32", 32, BI_RGB, {0, 0, 0}, false, false},
    {"32 bitfields BGR", 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, false, false},
    {"DDB", 32, BI_RGB, {0, 0, 0}, true, true},
};

// The palette of the test's palette sections: black and white; 16 and 256 fixed colours that
// are not the platform's defaults.
inline std::vector<RGBQUAD> TestPalette(WORD bits)
{
    std::vector<RGBQUAD> colors;
    if (bits == 1)
        return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
        colors.push_back(RGBQUAD{static_cast<BYTE>((i * 53) & 0xFF),
                                 static_cast<BYTE>((i * 97 + 40) & 0xFF),
                                 static_cast<BYTE>((255 - i * 31) & 0xFF), 0});
    }
    return colors;
}

// The default masks of a depth, or the format's own.
inline void EffectiveMasks(const Format& f, DWORD (&masks)[3])
{
    if (f.compression == BI_BITFIELDS) {
        std::memcpy(masks, f.masks, sizeof masks);
    } else if (f.bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
}

// The plain model of a format: what a colour becomes when stored (nearest palette entry by the
// sum of channel differences, first on a tie; masks keep the top bits of each channel).
struct Model {
    WORD bits = 24;
    DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
    std::vector<RGBQUAD> palette;

    COLORREF Stored(COLORREF cr) const
    {
        const int rgb[3] = {GetRValue(cr), GetGValue(cr), GetBValue(cr)};
        if (bits <= 8) {
            size_t best = 0;
            int bestDistance = 1 << 30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const RGBQUAD& q = palette[i];
                const int d = std::abs(q.rgbRed - rgb[0]) + std::abs(q.rgbGreen - rgb[1]) +
                              std::abs(q.rgbBlue - rgb[2]);
                if (d < bestDistance)
                    bestDistance = d, best = i;
            }
            const RGBQUAD& q = palette[best];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        BYTE out[3];
        for (int c = 0; c < 3; ++c) {
            int width = 0;
            for (DWORD m = masks[c]; m != 0; m >>= 1)
                width += static_cast<int>(m & 1);
            const int keep = width >= 8 ? 0xFF : (0xFF << (8 - width)) & 0xFF;
            out[c] = static_cast<BYTE>(rgb[c] & keep);
        }
        return RGB(out[0], out[1], out[2]);
    }
};

inline Model ModelOf(const Format& f)
{
    Model m;
    m.bits = f.bits;
    EffectiveMasks(f, m.masks);
    if (f.bits <= 8)
        m.palette = TestPalette(f.bits);
    return m;
}

// A BITMAPINFO (header, masks, colour table) in DWORD-aligned storage.
struct Info {
    std::vector<DWORD> storage;

    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(storage.data()); }
    BITMAPINFOHEADER& Header() { return Get()->bmiHeader; }
    DWORD* Masks() { return storage.data() + 10; }
    RGBQUAD* Colors()
    {
        const size_t offset = 40 + (Header().biCompression == BI_BITFIELDS ? 12 : 0);
        return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(storage.data()) + offset);
    }
};

// The header of the format at width x height, with its masks; the colour table slots are
// filled with the test palette when withPalette, else zero.
inline Info MakeInfo(const Format& f, int width, int height, bool withPalette = true)
{
    Info info;
    info.storage.assign((40 + 12 + 4 * 256) / 4, 0);
    BITMAPINFOHEADER& h = info.Header();
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = f.topDown ? -height : height;
    h.biPlanes = 1;
    h.biBitCount = f.bits;
    h.biCompression = f.compression;
    if (f.compression == BI_BITFIELDS)
        std::memcpy(info.Masks(), f.masks, 12);
    if (f.bits <= 8 && withPalette) {
        const std::vector<RGBQUAD> palette = TestPalette(f.bits);
        std::memcpy(info.Colors(), palette.data(), palette.size() * 4);
    }
    return info;
}

inline int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Pixel (x, y) (y from the top) of DIB rows of the given orientation, read without the GDI.
inline DWORD RawPixel(const BYTE* bits, int width, int height, int bpp, bool topDown, int x, int y)
{
    const BYTE* row =
        bits + static_cast<size_t>(topDown ? y : height - 1 - y) * RowBytes(width, bpp);
    switch (bpp) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
}

// The colour of a raw pixel value in the model.
inline COLORREF RawColor(const Model& m, DWORD value)
{
    if (m.bits <= 8) {
        const RGBQUAD& q = m.palette.at(value);
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    BYTE out[3];
    for (int c = 0; c < 3; ++c) {
        DWORD mask = m.masks[c];
        DWORD v = value & mask;
        while (mask != 0 && (mask & 1) == 0)
            mask >>= 1, v >>= 1;
        int width = 0;
        while (mask & 1)
            mask >>= 1, ++width;
        out[c] = static_cast<BYTE>(width >= 8 ? v >> (width - 8) : v << (8 - width));
    }
    return RGB(out[0], out[1], out[2]);
}

// Random colours, one per pixel, top row first.
inline std::vector<COLORREF> RandomColors(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<COLORREF> colors(static_cast<size_t>(count));
    for (COLORREF& cr : colors)
        cr = rng() & 0xFFFFFF;
    return colors;
}

// A 24-bit top-down DIB of the colours (top row first).
struct Rgb24 {
    Info info;
    std::vector<BYTE> bits;
};

inline Rgb24 MakeRgb24(const std::vector<COLORREF>& colors, int width, int height)
{
    const Format f{"24 top-down", 24, BI_RGB, {0, 0, 0}, true, false};
    Rgb24 dib{MakeInfo(f, width, height),
              std::vector<BYTE>(static_cast<size_t>(RowBytes(width, 24)) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF cr = colors[static_cast<size_t>(y * width + x)];
            BYTE* p = &dib.bits[static_cast<size_t>(y) * RowBytes(width, 24) + 3 * x];
            p[0] = GetBValue(cr), p[1] = GetGValue(cr), p[2] = GetRValue(cr);
        }
    }
    return dib;
}

// A new bitmap of the format (pixels zero).
inline HBITMAP MakeBitmap(const Format& f, int width, int height, void** ppBits = nullptr)
{
    if (f.ddb)
        return CreateBitmap(width, height, 1, 32, nullptr);
    Info info = MakeInfo(f, width, height);
    return CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, ppBits, nullptr, 0);
}

inline const Format& DdbFormat() { return kFormats[std::size(kFormats) - 1]; }

// Deletes a GDI object on leaving the scope; declare it before the CSelected that uses it.
using COwned = CGdiObjectOwner;

// A memory device context holding a bitmap for one scope; the previous bitmap goes back and
// the context is deleted on leaving.
class CSelected {
public:
    explicit CSelected(HBITMAP hBitmap) : m_selection(m_dc.Get(), hBitmap) {}

    HDC dc() const { return m_dc.Get(); }
    bool ok() const { return m_dc.Get() != nullptr && m_selection.IsSelected(); }

private:
    CMemoryDC m_dc;
    CDCSelection m_selection;
};

// Every GDI object and device context made in a test is deleted by its end.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nObjects = GdiObjectCount();
        m_nContexts = DeviceContextCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(GdiObjectCount(), m_nObjects) << "GDI objects leaked";
        EXPECT_EQ(DeviceContextCount(), m_nContexts) << "device contexts leaked";
    }

private:
    SIZE_T m_nObjects = 0;
    SIZE_T m_nContexts = 0;
};

// The stored colour of pixel (x, y) of a bitmap, read from its own memory without the GDI.
inline COLORREF StoredColor(HBITMAP hBitmap, const Format& f, int x, int y)
{
    DIBSECTION ds{};
    GetObject(hBitmap, sizeof ds, &ds);
    if (f.ddb) {
        LONG stride = 0;
        const BYTE* p = static_cast<const BYTE*>(GetDeviceBitmapSurface(hBitmap, &stride)) +
                        static_cast<size_t>(y) * stride + 4 * x;
        return RGB(p[2], p[1], p[0]);
    }
    return RawColor(ModelOf(f), RawPixel(static_cast<const BYTE*>(ds.dsBm.bmBits), ds.dsBm.bmWidth,
                                         ds.dsBm.bmHeight, f.bits, f.topDown, x, y));
}

// Fills a bitmap with the colours (top row first) through SetDIBits from a 24-bit DIB.
inline void FillWithColors(HBITMAP hBitmap, const std::vector<COLORREF>& colors, int width,
                           int height)
{
    Rgb24 dib = MakeRgb24(colors, width, height);
    ASSERT_EQ(SetDIBits(nullptr, hBitmap, 0, static_cast<UINT>(height), dib.bits.data(),
                        dib.info.Get(), DIB_RGB_COLORS),
              height);
}

// The raw bytes of a bitmap's pixels (a section's rows or a DDB's surface).
inline std::vector<BYTE> PixelBytes(HBITMAP hBitmap)
{
    DIBSECTION ds{};
    GetObject(hBitmap, sizeof ds, &ds);
    LONG stride = ds.dsBm.bmWidthBytes;
    const void* p =
        ds.dsBm.bmBits != nullptr ? ds.dsBm.bmBits : GetDeviceBitmapSurface(hBitmap, &stride);
    const BYTE* bytes = static_cast<const BYTE*>(p);
    return std::vector<BYTE>(bytes, bytes + static_cast<size_t>(stride) * ds.dsBm.bmHeight);
}

inline std::string Hex(DWORD v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

} // namespace gdi_test
