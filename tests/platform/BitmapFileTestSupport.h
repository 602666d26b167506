// Test support for the bitmap-file loader: files built field by field, pictures written as rows
// of characters, and a plain per-pixel reader of decoded pictures that shares no code with the
// loader.
#pragma once

#include "platform/win32/BitmapFileDecoder.h"

#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// A bitmap file described field by field; Build() lays it out as a writer would.
struct CTestBmp {
    DWORD biSize = 40;
    LONG width = 1;
    LONG height = 1;
    WORD planes = 1;
    WORD bits = 8;
    DWORD compression = BI_RGB;
    DWORD clrUsed = 0;
    std::vector<DWORD> masks;     // in the header when biSize >= 52 (not OS/2), else after it
    std::vector<RGBQUAD> colors;  // RGBTRIPLEs for a 12-byte header
    std::size_t gap = 0;          // bytes of 0xEE between the colour table and the pixels
    std::optional<DWORD> offBits; // default: where the pixels are
    Bytes pixels;

    Bytes Build() const;
};

// Rows of hex digits (one per pixel, top row first) packed into DIB rows of 1, 4 or 8 bits,
// each padded to 4 bytes, stored bottom-up unless bTopDown.
Bytes PackIndexRows(const std::vector<std::string>& rows, WORD bits, bool bTopDown = false);

// The picture's pixel values as rows of hex digits, top row first (values above 15 as '*').
std::vector<std::string> IndexRows(const CDecodedBitmap& pic);

int PictureWidth(const CDecodedBitmap& pic);
int PictureHeight(const CDecodedBitmap& pic);

// The raw pixel value at (x, y), y counted from the top, read from the section's rows.
DWORD PixelValue(const CDecodedBitmap& pic, int x, int y);

// One channel as an n-bit value and its width.
struct CChannel {
    DWORD value;
    int nBits;
};

// Red, green and blue of the pixel at (x, y): through the colour table (index beyond it:
// black), the masks, or the default 5-5-5 / 8-8-8 layout.
void PixelChannels(const CDecodedBitmap& pic, int x, int y, CChannel (&rgb)[3]);

// The pixel's colour with every channel widened to 8 bits by rounding v * 255 / (2^n - 1)
// (channels wider than 8 bits keep their top 8).
COLORREF PixelColor(const CDecodedBitmap& pic, int x, int y);

// The file's bytes, or empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
