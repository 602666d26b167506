// LoadImage: bitmaps from files (decoded by the bitmap-file reader) and from the application's
// registered resources.
#include "platform/win32/Gdi.h"

#include "platform/win32/BitmapFileReader.h"
#include "platform/win32/GdiState.h"
#include "platform/win32/LastError.h"

#include <new>

namespace {

// A DDB with the pixels of the bitmap (any format), or null.
HBITMAP MakeDeviceCopy(HBITMAP hSource)
{
    const BitmapObject* pSource = FindBitmap(hSource);
    if (pSource == nullptr)
        return nullptr;
    const DibFormat& src = pSource->format;
    const HBITMAP hCopy = AddBitmap(DeviceFormat(src.nWidth, src.nHeight), false, nullptr);
    if (hCopy == nullptr)
        return nullptr;
    BitmapObject& copy = *FindBitmap(hCopy);
    CValueConverter convert(src, copy.format);
    for (LONG y = 0; y < src.nHeight; ++y)
        ConvertPixels(src, pSource->pBits.get(), y, 0, copy.format, copy.pBits.get(), y, 0,
                      src.nWidth, convert);
    return hCopy;
}

} // namespace

HANDLE LoadImageA(HINSTANCE /*hInst*/, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
try {
    if (type != IMAGE_BITMAP || cx != 0 || cy != 0 || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool bSection = (fuLoad & LR_CREATEDIBSECTION) != 0;
    if ((fuLoad & LR_LOADFROMFILE) == 0) {
        if (!IS_INTRESOURCE(name)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return MakeBitmapFromResource(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)),
                                      bSection);
    }
    const HBITMAP hSection = ReadBitmapFileAsSection(name);
    if (hSection == nullptr || bSection)
        return hSection;
    const HBITMAP hDevice = MakeDeviceCopy(hSection);
    DeleteObject(hSection);
    return hDevice;
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
