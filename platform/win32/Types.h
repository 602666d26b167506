// The Windows scalar types, handles, structures and constants that the system's code uses.
// Sizes are exact on every platform: LONG and DWORD are 32 bits, never `long`; structures that
// are file formats or memory layouts have the byte layout of the published formats.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Scalar types -------------------------------------------------------------------------
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using SHORT = std::int16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using CHAR = char;
using TCHAR = char;
using COLORREF = DWORD;
using SIZE_T = std::size_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using MMRESULT = UINT;

using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPINT = INT*;

// BOOL is a 32-bit integer and a condition takes any non-zero value as true, so test a result
// directly or against FALSE; a 2 would fail a comparison with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---- Handles ------------------------------------------------------------------------------
// Every handle is an opaque number issued by the platform's handle tables; the platform never
// dereferences one, so a made-up or stale handle is detected instead of followed.
using HANDLE = void*;
using HGLOBAL = HANDLE;
using HGDIOBJ = void*;
// The tags are left incomplete and serve to make each handle a distinct pointer type: an HPEN
// passed for an HBRUSH does not compile. HGDIOBJ is void*, so it accepts any of them, but the way
// back needs a cast.
struct HBITMAP__;
struct HDC__;
struct HPEN__;
struct HBRUSH__;
struct HWND__;
struct HINSTANCE__;
struct HRGN__;
using HBITMAP = HBITMAP__*;
using HDC = HDC__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HRGN = HRGN__*;

// ---- Geometry -----------------------------------------------------------------------------
struct RECT {
    LONG left;
    LONG top;
    // Right and bottom are exclusive: the width is right - left, so {0, 0, 640, 480} covers x from
    // 0 to 639.
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};

// ---- Bitmap formats (byte-exact) ----------------------------------------------------------
#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;
    // Follows a 2-byte field, so without the packing the compiler would insert 2 bytes here to
    // align it, making the header 16 bytes and shifting the later fields.
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPCOREHEADER {
    // Both header kinds begin with their own size, so a reader can take these 4 bytes first and
    // choose the structure by whether they say 12 or 40.
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive for bottom-up rows, negative for top-down ones. Take the magnitude before computing
    // sizes, in a wider type, as -2^31 has no positive LONG.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be 0 for BI_RGB; the size then follows from the rows, which are padded to 4 bytes. 5
    // pixels of 24 bits take 15 bytes, so the row is 16.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // 0 stands for the full palette of the depth, for example 256 entries at 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

// Blue comes first, the reverse of a COLORREF in little-endian memory, so the two cannot be copied
// onto each other byte by byte.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // The first entry of a table whose length varies. sizeof(BITMAPINFO) covers just this one, so
    // a header with 256 colours needs 40 + 256 * 4 = 1064 bytes.
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included; step through rows with this, not with the
    // width.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    // A pointer, so the structure's size depends on the build: 24 bytes with 32-bit pointers, 32
    // with 64-bit ones. It is a memory layout, not a file format.
    LPVOID bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

// Readers that overlay these structures on file bytes depend on the exact sizes, so a change of
// layout stops the build here.
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes packed");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
static_assert(sizeof(RGBTRIPLE) == 3, "RGBTRIPLE is 3 bytes");
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4, "LONG and DWORD are 32 bits");

// ---- Colours ------------------------------------------------------------------------------
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    // Red lands in the low byte: RGB(0x11, 0x22, 0x33) is 0x00332211. The top byte stays 0.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF cr) { return static_cast<BYTE>(cr); }
// The narrowing cast does the masking: 0x00332211 >> 8 is 0x3322, of which 0x22 remains.
constexpr BYTE GetGValue(COLORREF cr) { return static_cast<BYTE>(cr >> 8); }
constexpr BYTE GetBValue(COLORREF cr) { return static_cast<BYTE>(cr >> 16); }

constexpr WORD LOWORD(DWORD dw) { return static_cast<WORD>(dw & 0xFFFF); }
constexpr WORD HIWORD(DWORD dw) { return static_cast<WORD>(dw >> 16); }
constexpr DWORD MAKELONG(WORD lo, WORD hi)
{
    // Widening hi before the shift matters: as a promoted int, a value of 0x8000 or more would run
    // into the sign bit. MAKELONG(0x5678, 0x1234) is 0x12345678.
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}

// ---- Error codes --------------------------------------------------------------------------
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BAD_DRIVER_LEVEL = 119;
constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_ALREADY_INITIALIZED = 1247;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// ---- Memory -------------------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
// GMEM_FIXED is 0 and cannot be tested as a bit; a block is fixed when this flag is absent.
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// ---- Bitmaps ------------------------------------------------------------------------------
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr DWORD BI_JPEG = 4;
constexpr DWORD BI_PNG = 5;
constexpr DWORD BI_ALPHABITFIELDS = 6;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr WORD BITMAP_FILE_TYPE = 0x4D42; // "BM" read as a little-endian WORD

// A resource named by number: the id in the low word of a pointer-sized value.
inline LPCSTR MAKEINTRESOURCE(UINT_PTR id)
{
    // Cutting the id to 16 bits is what lets IS_INTRESOURCE recognise it: 128 becomes the pointer
    // value 0x80, and so does 0x10080. The result is a number in pointer form and must not be
    // dereferenced.
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id)));
}
// Test this before reading a name as text. A null name passes as well, as number 0.
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// ---- Device contexts and drawing ----------------------------------------------------------
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
// Drawing the same shape twice in this mode restores the pixels, since d ^ p ^ p = d.
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr int OPAQUE = 2;
constexpr int TRANSPARENT = 1;
constexpr int ERROR = 0; // region results
// An empty region is a successful result, so failure has to be tested against ERROR, not against
// this value.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_MEMDC = 10;
constexpr int OBJ_BITMAP = 7;
// Has the top byte set, which RGB leaves 0, so no colour built by RGB equals it.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Windows and input --------------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_ESCAPE = 0x1B;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;

// ---- Multimedia timer ---------------------------------------------------------------------
struct TIMECAPS {
    UINT wPeriodMin;
    // A full 32-bit UINT in spite of the prefix; the maximum of 1000000 that timeGetDevCaps stores
    // would not fit 16 bits.
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;
// Success is 0 here, the opposite of a BOOL result, so compare with this constant instead of
// testing for truth.
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
