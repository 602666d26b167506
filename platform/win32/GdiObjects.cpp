// GDI objects: the handle table, stock objects, bitmaps (DDBs and DIB sections), pens, brushes,
// the pixel exchange with DIBs, and the application's bitmap resources.
#include "platform/win32/Gdi.h"

#include "platform/win32/GdiState.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A function-local static, so the table exists from the first call, whichever code makes it.
// Bitmaps, pens and brushes share this one table, so a handle's kind is known only from the dwType
// of the object found.
CHandleTable<GdiObject>& Objects()
{
    static CHandleTable<GdiObject> table(0x2000);
    return table;
}

// The stock constants serve directly as indices. NULL_PEN, 8, is the highest one held here, which
// gives nine slots.
constexpr int kStockCount = NULL_PEN + 1;

struct StockObjects {
    HGDIOBJ objects[kStockCount] = {};
    HBITMAP hDefaultBitmap = nullptr;
    // Counts the default bitmap too, although it has no slot in objects; GdiObjectCount subtracts
    // this number.
    SIZE_T nCount = 0;
};

// Adds to the table directly and not through AddObject, because AddObject calls Stock(), which is
// still being initialized while this runs. The bStock mark is what makes DeleteObject leave the
// object alone.
HGDIOBJ AddStock(GdiObject object)
{
    object.bStock = true;
    return Objects().Add(std::move(object));
}

GdiObject MakeBrush(bool bNull, COLORREF cr)
{
    GdiObject object;
    object.dwType = OBJ_BRUSH;
    object.brush.bNull = bNull;
    object.brush.crColor = cr;
    return object;
}

GdiObject MakePen(int nStyle, int nWidth, COLORREF cr)
{
    GdiObject object;
    object.dwType = OBJ_PEN;
    object.pen.nStyle = nStyle;
    // A width of 0 or less becomes 1, so a stored pen is at least one unit wide.
    object.pen.nWidth = nWidth < 1 ? 1 : nWidth;
    object.pen.crColor = cr;
    return object;
}

// Made on first use and kept for the life of the process, as the system's stock objects are.
const StockObjects& Stock()
{
    // The lambda runs once, on the first call. Nothing in it may call Stock() again, directly or
    // through AddObject or AddBitmap, since entering a static's initialization recursively is
    // undefined.
    static const StockObjects stock = [] {
        StockObjects made;
        made.objects[WHITE_BRUSH] = AddStock(MakeBrush(false, RGB(255, 255, 255)));
        made.objects[LTGRAY_BRUSH] = AddStock(MakeBrush(false, RGB(192, 192, 192)));
        made.objects[GRAY_BRUSH] = AddStock(MakeBrush(false, RGB(128, 128, 128)));
        made.objects[DKGRAY_BRUSH] = AddStock(MakeBrush(false, RGB(64, 64, 64)));
        made.objects[BLACK_BRUSH] = AddStock(MakeBrush(false, RGB(0, 0, 0)));
        made.objects[NULL_BRUSH] = AddStock(MakeBrush(true, 0));
        made.objects[WHITE_PEN] = AddStock(MakePen(PS_SOLID, 1, RGB(255, 255, 255)));
        made.objects[BLACK_PEN] = AddStock(MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
        made.objects[NULL_PEN] = AddStock(MakePen(PS_NULL, 1, 0));
        // Built by hand because AddBitmap ends in AddObject and so would come back to Stock().
        GdiObject bitmap;
        bitmap.dwType = OBJ_BITMAP;
        bitmap.bitmap.format = DeviceFormat(1, 1);
        // One 32-bit pixel takes four bytes. They come from calloc because FreeBytes releases them
        // with std::free.
        bitmap.bitmap.pBits.reset(static_cast<BYTE*>(std::calloc(4, 1)));
        made.hDefaultBitmap = static_cast<HBITMAP>(AddStock(std::move(bitmap)));
        // The nine indexed objects and the default bitmap make 10.
        made.nCount = kStockCount + 1;
        return made;
    }();
    return stock;
}

// Packed DIBs by resource ID: header, masks or colour table, then pixels without a gap.
// RegisterBitmapResource stores an entry only after ParsePackedDib has accepted it.
std::map<UINT, std::vector<BYTE>>& Resources()
{
    static std::map<UINT, std::vector<BYTE>> resources;
    return resources;
}

// H only chooses the handle type returned. It is not checked against object.dwType, so the caller
// must pair them correctly.
template <class H>
H AddObject(GdiObject object)
{
    Stock(); // the stock objects take the first handles
    return static_cast<H>(Objects().Add(std::move(object)));
}

// Copies the DIB's scan lines [uStartScan, uStartScan + cScanLines), cut to its height, between
// the buffer pDib (the first of them at its start) and the bitmap: into the buffer when DibByte
// is BYTE, into the bitmap when it is const BYTE. Scan lines count from the bottom of a bottom-up
// DIB and from the top of a top-down one; those that miss the bitmap's rows are skipped. Returns
// the number of lines copied.
template <class DibByte>
int CopyScanLines(DibFormat dib, DibByte* pDib, BitmapObject& bitmap, UINT uStartScan,
                  UINT cScanLines)
{
    // The clamp is done unsigned, before the cast: a huge uStartScan would turn negative as a
    // LONG. Clamped to the height, it leaves an empty range and no lines are copied.
    const LONG nFirst =
        static_cast<LONG>(std::min<UINT>(uStartScan, static_cast<UINT>(dib.nHeight)));
    // The sum is formed in 64 bits because callers may pass a very large cScanLines for "the
    // rest". With height 10, start 2 and count 0xFFFFFFFF, a 32-bit sum would wrap to 1 and copy
    // nothing; here the end is 10 and eight lines are in range.
    const LONG nEnd = static_cast<LONG>(
        std::min<std::int64_t>(static_cast<std::int64_t>(uStartScan) + cScanLines, dib.nHeight));
    // Saved first, because dib.bTopDown is overwritten below while the loop still needs the DIB's
    // real row order.
    const bool bTopDown = dib.bTopDown;
    // From here on dib describes the buffer: the lines copied, top-down from its start.
    dib.bTopDown = true;
    // An empty range still gets height 1, so the format handed to the converter describes at least
    // one row; the loop then does not run.
    dib.nHeight = std::max<LONG>(nEnd - nFirst, 1);
    const DibFormat& own = bitmap.format;
    constexpr bool bToDib = !std::is_const_v<DibByte>;
    // The source format comes first and the destination second, matching the argument order of the
    // ConvertPixels calls below.
    CValueConverter convert = bToDib ? CValueConverter(own, dib) : CValueConverter(dib, own);
    // Only the columns that both images have are converted.
    const LONG nColumns = std::min(dib.nWidth, own.nWidth);
    int nCopied = 0;
    for (LONG s = nFirst; s < nEnd; ++s) {
        const LONG y = bTopDown ? s : own.nHeight - 1 - s;
        if (y < 0 || y >= own.nHeight)
            continue;
        // The buffer line is s - nFirst even after skipped lines, so a skipped line keeps its
        // place in the buffer and later lines do not move up.
        BYTE* pOwn = bitmap.pBits.get();
        if constexpr (bToDib)
            ConvertPixels(own, pOwn, y, 0, dib, pDib, s - nFirst, 0, nColumns, convert);
        else
            ConvertPixels(dib, pDib, s - nFirst, 0, own, pOwn, y, 0, nColumns, convert);
        ++nCopied;
    }
    return nCopied;
}

// Fills in the description of a bitmap's own format (GetDIBits with biBitCount 0).
void DescribeOwnFormat(const BitmapObject& bitmap, BITMAPINFOHEADER& bmih)
{
    // The caller's biSize is kept across the overwrite, since it states the size of the caller's
    // own structure.
    const DWORD dwSize = bmih.biSize;
    if (bitmap.bSection) {
        bmih = bitmap.bmih;
    } else {
        bmih = BITMAPINFOHEADER{};
        bmih.biWidth = bitmap.format.nWidth;
        bmih.biHeight = bitmap.format.nHeight;
        bmih.biPlanes = 1;
        bmih.biBitCount = bitmap.format.wBitCount;
        bmih.biCompression = BI_RGB;
        bmih.biSizeImage = bitmap.format.ImageSize();
    }
    bmih.biSize = dwSize;
}

// Checks a packed DIB completely and finds where its pixels start. The order matters: the fixed
// header is proved present first, then the masks and colours it announces, and only then the pixel
// rows.
bool ParsePackedDib(const std::vector<BYTE>& dib, DibFormat& fmt, SIZE_T& nBitsOffset)
{
    if (dib.size() < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto* pbmi = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const BITMAPINFOHEADER& bmih = pbmi->bmiHeader;
    // The header, masks and colour table must lie inside the bytes before they are read.
    if (bmih.biSize != sizeof(BITMAPINFOHEADER) ||
        DibColorTableOffset(bmih) + SIZE_T{4} * DibColorCount(bmih) > dib.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!ParseDibInfo(pbmi, true, fmt))
        return false;
    // With the colour table right after the 40-byte header and 256 colours, the pixels start at 40
    // + 4 * 256 = 1064.
    nBitsOffset = DibColorTableOffset(bmih) + SIZE_T{4} * fmt.colors.size();
    // The whole image must be present, because SetDIBits gets a bare pointer and cannot check the
    // length. Extra bytes at the end are accepted.
    if (nBitsOffset + fmt.ImageSize() > dib.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// A section keeps the DIB's own depth and colours; otherwise the pixels are converted into a
// 32-bit DDB. Both start zeroed and are then filled by SetDIBits. The caller owns the handle
// returned.
HBITMAP MakeBitmapFromPackedDib(const std::vector<BYTE>& dib, bool bSection)
{
    DibFormat fmt;
    SIZE_T nBitsOffset = 0;
    if (!ParsePackedDib(dib, fmt, nBitsOffset))
        return nullptr;
    const auto* pbmi = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const HBITMAP hBitmap =
        bSection ? CreateDIBSection(nullptr, pbmi, DIB_RGB_COLORS, nullptr, nullptr, 0)
                 : CreateBitmap(fmt.nWidth, fmt.nHeight, 1, 32, nullptr);
    if (hBitmap == nullptr)
        return nullptr;
    // SetDIBits returns the number of lines copied, so 0 means failure, and the new bitmap must be
    // deleted here because no one else has its handle.
    if (SetDIBits(nullptr, hBitmap, 0, static_cast<UINT>(fmt.nHeight), dib.data() + nBitsOffset,
                  pbmi, DIB_RGB_COLORS) == 0) {
        DeleteObject(hBitmap);
        return nullptr;
    }
    return hBitmap;
}

} // namespace

// ---- Internal lookups -----------------------------------------------------------------------

GdiObject* FindGdiObject(HGDIOBJ h) { return Objects().Find(h); }

// A pen or brush handle fails just as an unknown one does, so callers can use the bitmap member
// without looking at dwType.
BitmapObject* FindBitmap(HBITMAP h)
{
    GdiObject* pObject = Objects().Find(h);
    if (pObject == nullptr || pObject->dwType != OBJ_BITMAP) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &pObject->bitmap;
}

HBITMAP DefaultBitmap() { return Stock().hDefaultBitmap; }

// DDBs have this one layout: 32 bits per pixel, top row first. A width of 3 gives rows of 12
// bytes.
DibFormat DeviceFormat(LONG cx, LONG cy)
{
    DibFormat fmt;
    fmt.nWidth = cx;
    fmt.nHeight = cy;
    fmt.bTopDown = true;
    fmt.wBitCount = 32;
    SetDefaultMasks(fmt);
    fmt.nStride = DibRowBytes(cx, 32);
    return fmt;
}

HBITMAP AddBitmap(DibFormat format, bool bSection, const BITMAPINFOHEADER* pbmih)
{
    // The product is formed in 64 bits, before any size is used. At 40000 x 40000 pixels of 4
    // bytes it is 6,400,000,000, which a 32-bit product would wrap to a smaller number that might
    // pass the limit.
    if (format.nStride == 0 ||
        static_cast<std::int64_t>(format.nStride) * format.nHeight > kMaxImageBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    GdiObject object;
    object.dwType = OBJ_BITMAP;
    const SIZE_T nBytes = std::max<SIZE_T>(format.ImageSize(), 1);
    // FreeBytes will release this memory with std::free, so AllocatePlatformBytes has to return
    // memory that std::free accepts.
    object.bitmap.pBits.reset(AllocatePlatformBytes(nBytes, true));
    if (!object.bitmap.pBits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The format is moved from here on, so its size had to be taken above.
    object.bitmap.format = std::move(format);
    object.bitmap.bSection = bSection;
    // A DDB passes null and keeps a zeroed header; DescribeOwnFormat and GetObjectA read bmih only
    // for sections.
    if (pbmih != nullptr)
        object.bitmap.bmih = *pbmih;
    return AddObject<HBITMAP>(std::move(object));
}

HBITMAP MakeBitmapFromResource(UINT nID, bool bSection)
{
    const auto it = Resources().find(nID);
    if (it == Resources().end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return MakeBitmapFromPackedDib(it->second, bSection);
}

// ---- Bitmaps --------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset)
try {
    // Cleared before the first check, so each failing return leaves the caller with null and not
    // an old pointer.
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    DibFormat fmt;
    // Sections backed by a file mapping and colour tables of palette indices are refused; the
    // pixels are in memory owned by the bitmap.
    if (usage != DIB_RGB_COLORS || hSection != nullptr || offset != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ParseDibInfo(pbmi, true, fmt))
        return nullptr;
    // This copy is what GetObjectA reports later. Its size, image size and colour count are set
    // from the parsed format, which must happen before fmt is moved into AddBitmap.
    BITMAPINFOHEADER bmih = pbmi->bmiHeader;
    bmih.biSize = sizeof(BITMAPINFOHEADER);
    bmih.biSizeImage = fmt.ImageSize();
    // A palette DIB that gave 0, meaning the full table for its depth, keeps 0; a count it did
    // give is replaced by the number of colours parsed. Without a palette the field is 0.
    bmih.biClrUsed =
        fmt.HasPalette() && bmih.biClrUsed != 0 ? static_cast<DWORD>(fmt.colors.size()) : 0;
    const HBITMAP hBitmap = AddBitmap(std::move(fmt), true, &bmih);
    // The pointer belongs to the bitmap and is valid until DeleteObject removes it; the caller
    // must not free it.
    if (hBitmap != nullptr && ppvBits != nullptr)
        *ppvBits = FindBitmap(hBitmap)->pBits.get();
    return hBitmap;
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
try {
    // Stays null when hdc is null, and the result is then a DDB. Otherwise the bitmap selected in
    // the device context decides: a section gives a section, a DDB gives a DDB.
    const BitmapObject* pModel = nullptr;
    if (hdc != nullptr) {
        const DeviceContext* pDC = FindDC(hdc);
        if (pDC == nullptr)
            return nullptr;
        pModel = FindBitmap(pDC->hBitmap);
        if (pModel == nullptr)
            return nullptr;
    }
    if (cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copying the section's format carries over its depth, masks, colours and row order; the
    // width, height and stride below are then replaced together, as the stride depends on both
    // width and depth.
    DibFormat fmt = pModel != nullptr && pModel->bSection ? pModel->format : DeviceFormat(cx, cy);
    fmt.nWidth = cx;
    fmt.nHeight = cy;
    fmt.nStride = DibRowBytes(cx, fmt.wBitCount);
    if (pModel == nullptr || !pModel->bSection)
        return AddBitmap(std::move(fmt), false, nullptr);
    BITMAPINFOHEADER bmih = pModel->bmih;
    bmih.biWidth = cx;
    // In a DIB header the sign of the height holds the row order: for cy = 20, a top-down section
    // gets -20 and a bottom-up one 20.
    bmih.biHeight = fmt.bTopDown ? -cy : cy;
    bmih.biSizeImage = fmt.ImageSize();
    return AddBitmap(std::move(fmt), true, &bmih);
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
try {
    if (nWidth <= 0 || nHeight <= 0 || nPlanes * nBitCount != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DibFormat fmt = DeviceFormat(nWidth, nHeight);
    // Taken now because fmt is moved into AddBitmap on the next line.
    const SIZE_T nBytes = fmt.ImageSize();
    const HBITMAP hBitmap = AddBitmap(std::move(fmt), false, nullptr);
    // lpBits must hold the full image, top row first with no gaps: a 4 x 2 bitmap reads 4 * 4 * 2
    // = 32 bytes.
    if (hBitmap != nullptr && lpBits != nullptr)
        std::memcpy(FindBitmap(hBitmap)->pBits.get(), lpBits, nBytes);
    return hBitmap;
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Describes bitmaps only; a pen or brush handle gives ERROR_INVALID_PARAMETER. A null pv asks for
// the size needed, which is larger for a section than for a DDB.
int GetObjectA(HANDLE h, int c, LPVOID pv)
{
    const GdiObject* pObject = FindGdiObject(h);
    if (pObject == nullptr)
        return 0;
    if (pObject->dwType != OBJ_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BitmapObject& bitmap = pObject->bitmap;
    const int nFull = static_cast<int>(bitmap.bSection ? sizeof(DIBSECTION) : sizeof(BITMAP));
    if (pv == nullptr)
        return nFull;
    if (c < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DIBSECTION ds{};
    ds.dsBm.bmType = 0;
    ds.dsBm.bmWidth = bitmap.format.nWidth;
    ds.dsBm.bmHeight = bitmap.format.nHeight;
    ds.dsBm.bmWidthBytes = bitmap.format.nStride;
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = bitmap.format.wBitCount;
    // A DDB reports no pixel pointer; GetDeviceBitmapSurface is the way to its pixels.
    ds.dsBm.bmBits = bitmap.bSection ? bitmap.pBits.get() : nullptr;
    // A section asked for with a buffer too small for DIBSECTION falls through and gets just the
    // BITMAP part, so the return value tells the caller which structure was filled.
    if (bitmap.bSection && c >= static_cast<int>(sizeof(DIBSECTION))) {
        ds.dsBmih = bitmap.bmih;
        if (!bitmap.format.HasPalette())
            std::memcpy(ds.dsBitfields, bitmap.format.dwMask, sizeof ds.dsBitfields);
        std::memcpy(pv, &ds, sizeof ds);
        return static_cast<int>(sizeof(DIBSECTION));
    }
    std::memcpy(pv, &ds.dsBm, sizeof ds.dsBm);
    return static_cast<int>(sizeof(BITMAP));
}

DWORD GetObjectType(HGDIOBJ h)
{
    if (const GdiObject* pObject = Objects().Find(h))
        return pObject->dwType;
    // Device contexts are not in the Objects() table, so they are looked up separately, and every
    // one found is reported as a memory device context.
    if (FindDC(static_cast<HDC>(h)) != nullptr)
        return OBJ_MEMDC;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, LPVOID lpvBits,
              LPBITMAPINFO lpbmi, UINT usage)
try {
    // The device context is only checked for validity; its contents play no part in the
    // conversion.
    if (FindDC(hdc) == nullptr)
        return 0;
    BitmapObject* pBitmap = FindBitmap(hbm);
    if (pBitmap == nullptr)
        return 0;
    if (lpbmi == nullptr || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& bmih = lpbmi->bmiHeader;
    // A bit count of 0 asks for the bitmap's own format. No pixels can be delivered in that mode,
    // and the header must be large enough to be filled in.
    if (bmih.biBitCount == 0) {
        if (lpvBits != nullptr || bmih.biSize < sizeof(BITMAPINFOHEADER)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        DescribeOwnFormat(*pBitmap, bmih);
        return 1;
    }
    DibFormat want;
    if (!ParseDibInfo(lpbmi, false, want))
        return 0;
    const DibFormat& own = pBitmap->format;
    BYTE* pInfo = reinterpret_cast<BYTE*>(lpbmi);
    if (want.HasPalette()) {
        // At equal depth the bitmap's own colours are used, otherwise the default palette. The
        // table written to the caller is also the one used for the conversion, so the pixel
        // indices agree with it.
        want.colors = own.HasPalette() && own.wBitCount == want.wBitCount
                          ? own.colors
                          : DefaultPalette(want.wBitCount);
        // Cut or padded with black to the count the header calls for, which is the room the caller
        // must provide. For a count of 16, a palette of 256 keeps its first 16 entries and 64
        // bytes are written.
        want.colors.resize(DibColorCount(bmih), RGBQUAD{0, 0, 0, 0});
        std::memcpy(pInfo + DibColorTableOffset(bmih), want.colors.data(),
                    want.colors.size() * sizeof(RGBQUAD));
    }
    if (bmih.biCompression == BI_BITFIELDS) {
        DWORD dwGiven[3];
        std::memcpy(dwGiven, pInfo + 40, sizeof dwGiven);
        // The caller's masks are honoured only when pixels are wanted and at least one mask is
        // set. Otherwise masks are chosen here and written back after the 40-byte header: the
        // bitmap's own at equal depth, else the defaults.
        if (lpvBits == nullptr || (dwGiven[0] | dwGiven[1] | dwGiven[2]) == 0) {
            if (own.wBitCount == want.wBitCount)
                std::memcpy(want.dwMask, own.dwMask, sizeof want.dwMask);
            else
                SetDefaultMasks(want);
            std::memcpy(pInfo + 40, want.dwMask, sizeof want.dwMask);
        }
    }
    // The size of the whole image the header describes, not of the lines asked for, so a first
    // call with null lpvBits tells the caller how much to allocate.
    bmih.biSizeImage = want.ImageSize();
    if (lpvBits == nullptr)
        return 1;
    // The non-const BYTE pointer selects the direction out of the bitmap. The buffer needs room
    // for the requested lines, cut to the image height, at the row size of the wanted format.
    return CopyScanLines(std::move(want), static_cast<BYTE*>(lpvBits), *pBitmap, uStartScan,
                         cScanLines);
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

int SetDIBits(HDC /*hdc*/, HBITMAP hbm, UINT uStartScan, UINT cScanLines, const void* lpvBits,
              const BITMAPINFO* lpbmi, UINT usage)
try {
    BitmapObject* pBitmap = FindBitmap(hbm);
    if (pBitmap == nullptr)
        return 0;
    DibFormat given;
    if (lpvBits == nullptr || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!ParseDibInfo(lpbmi, true, given))
        return 0;
    // The const BYTE pointer selects the direction into the bitmap. The caller must supply the
    // requested lines in full, as no buffer length is passed.
    return CopyScanLines(std::move(given), static_cast<const BYTE*>(lpvBits), *pBitmap, uStartScan,
                         cScanLines);
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

BOOL DeleteObject(HGDIOBJ ho)
{
    const GdiObject* pObject = FindGdiObject(ho);
    if (pObject == nullptr)
        return FALSE;
    // Reported as success though nothing is removed, so code that deletes a stock object needs no
    // special case.
    if (pObject->bStock)
        return TRUE;
    // An object still selected stays alive, since a device context holds its handle. A pen
    // selected into two contexts can be deleted only after both have let it go.
    if (pObject->nSelections > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Objects().Remove(ho) ? TRUE : FALSE;
}

// Direct access to a DDB's pixels, top row first; sections are refused, as their pointer comes
// from CreateDIBSection. The memory stays owned by the bitmap and the stride is in bytes.
LPVOID GetDeviceBitmapSurface(HBITMAP hbm, LONG* plStride)
{
    BitmapObject* pBitmap = FindBitmap(hbm);
    if (pBitmap == nullptr)
        return nullptr;
    if (pBitmap->bSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (plStride != nullptr)
        *plStride = pBitmap->format.nStride;
    return pBitmap->pBits.get();
}

// ---- Resources ------------------------------------------------------------------------------

BOOL RegisterBitmapResource(UINT nID, const void* pData, SIZE_T nBytes)
{
    if (pData == nullptr || nBytes < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    // The bytes are copied, so pData need only last for this call. The copy also puts the DIB
    // header at the start of the vector, where it can be read in place.
    std::vector<BYTE> dib;
    BITMAPFILEHEADER bfh{};
    std::memcpy(&bfh, pBytes, std::min(nBytes, sizeof bfh));
    if (bfh.bfType == BITMAP_FILE_TYPE && nBytes >= sizeof bfh + sizeof(BITMAPINFOHEADER)) {
        // A file image: the header and colour table follow the file header, the rows start at
        // bfOffBits (or right after the colour table when that offset is not usable).
        BITMAPINFOHEADER bmih{};
        // Copied out because the header sits 14 bytes into the file image and may not be aligned
        // for direct access.
        std::memcpy(&bmih, pBytes + sizeof bfh, sizeof bmih);
        // Measured from the start of the file image: with 256 colours after a plain header it is
        // 14 + 40 + 1024 = 1078.
        const SIZE_T nInfo =
            sizeof bfh + DibColorTableOffset(bmih) + 4 * SIZE_T{DibColorCount(bmih)};
        const SIZE_T nBits =
            bfh.bfOffBits >= nInfo && bfh.bfOffBits < nBytes ? bfh.bfOffBits : nInfo;
        // Must come before the ranges below are formed. Once nInfo fits, nBits does too, since it
        // is either nInfo or an offset below nBytes.
        if (nInfo > nBytes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        dib.assign(pBytes + sizeof bfh, pBytes + nInfo);
        // Joining the rows straight to the colour table drops any gap the file had, which gives
        // the packed layout ParsePackedDib expects.
        dib.insert(dib.end(), pBytes + nBits, pBytes + nBytes);
    } else {
        dib.assign(pBytes, pBytes + nBytes);
    }
    DibFormat fmt;
    SIZE_T nBitsOffset = 0;
    if (!ParsePackedDib(dib, fmt, nBitsOffset))
        return FALSE;
    // A second registration under the same ID replaces the first; bitmaps already made from it
    // have their own pixels and do not change.
    Resources()[nID] = std::move(dib);
    return TRUE;
}

HBITMAP LoadBitmapA(HINSTANCE /*hInstance*/, LPCSTR lpBitmapName)
{
    // Resources are known by number only, so a name that is a real string pointer is refused and
    // never read.
    if (lpBitmapName == nullptr || !IS_INTRESOURCE(lpBitmapName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return MakeBitmapFromResource(static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpBitmapName)),
                                  false);
}

// ---- Pens and brushes -----------------------------------------------------------------------

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    if (iStyle != PS_SOLID && iStyle != PS_NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddObject<HPEN>(MakePen(iStyle, cWidth, color));
}

HBRUSH CreateSolidBrush(COLORREF color) { return AddObject<HBRUSH>(MakeBrush(false, color)); }

HGDIOBJ GetStockObject(int i)
{
    // Only the brushes and pens up to NULL_PEN exist here; a font such as SYSTEM_FONT, 13, is
    // refused.
    if (i < 0 || i >= kStockCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Stock().objects[i];
}

SIZE_T GdiObjectCount()
{
    // In a single expression the table might be counted before the stock objects were added, and 0
    // - 10 would wrap around in the unsigned type.
    const SIZE_T nStock = Stock().nCount; // made first, so that they are counted below
    return Objects().Count() - nStock;
}
