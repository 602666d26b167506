// The bitmap-file loader behind LoadImage (IMAGE_BITMAP, LR_LOADFROMFILE | LR_CREATEDIBSECTION):
// a ".bmp" file becomes a DIB section. What files it reads, what it refuses and how it bounds
// its allocations is said in BitmapFileDecoder.h.
#pragma once

#include "platform/win32/Types.h"

// Reads the file and returns a new DIB section of its picture (owned by the caller, released
// with DeleteObject), or null: ERROR_INVALID_PARAMETER for a null path, ERROR_FILE_NOT_FOUND
// or ERROR_ACCESS_DENIED when the file cannot be opened, ERROR_INVALID_DATA when it is refused,
// CreateDIBSection's code when the section cannot be made.
HBITMAP ReadBitmapFileAsSection(LPCSTR pszPath);
