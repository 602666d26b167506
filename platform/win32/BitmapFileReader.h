// The bitmap-file loader behind LoadImage (IMAGE_BITMAP, LR_LOADFROMFILE | LR_CREATEDIBSECTION):
// a ".bmp" file becomes a DIB section. What files it reads, what it refuses and how it bounds
// its allocations is said in BitmapFileDecoder.h.
#pragma once

#include "platform/win32/BitmapFileDecoder.h"
#include "platform/win32/Types.h"

// Reads the file and returns a new DIB section of its picture (owned by the caller, released
// with DeleteObject), or null: ERROR_INVALID_PARAMETER for a null path, ERROR_FILE_NOT_FOUND
// or ERROR_ACCESS_DENIED when the file cannot be opened, ERROR_INVALID_DATA when it is refused,
// CreateDIBSection's code when the section cannot be made.
HBITMAP ReadBitmapFileAsSection(LPCSTR pszPath);

// Why ReadBitmapFileAsSection refuses the file with ERROR_INVALID_DATA: the decoder's reason, or
// fileTooLarge. none when the file is not refused for its contents (it reads, or it cannot be
// opened or read, which the last-error code of ReadBitmapFileAsSection says).
BitmapFileFault DiagnoseBitmapFile(LPCSTR pszPath);
