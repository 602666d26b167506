// The clipboard calls of this platform. One caller at a time opens the clipboard, empties it,
// puts a picture on it and closes it; closing hands the picture to the window system's clipboard
// through the installed backend (ClipboardBackend.h), and then releases the block.
//
// The one format is CF_DIB: a movable block holding a packed DIB (a 40-, 108- or 124-byte header,
// masks, colour table and rows, at a depth the GDI takes). Without a backend there is no
// clipboard: OpenClipboard fails with ERROR_ACCESS_DENIED.
#pragma once

#include "platform/win32/Types.h"

// Opens the clipboard for hWndNewOwner (null or a window). FALSE with ERROR_ACCESS_DENIED when it
// is already open or there is no backend, ERROR_INVALID_WINDOW_HANDLE for a handle that is not
// a window.
BOOL OpenClipboard(HWND hWndNewOwner);

// Drops what was put since the clipboard was opened; once closed, the window system's clipboard
// is empty unless a picture is put meanwhile. FALSE with ERROR_CLIPBOARD_NOT_OPEN when closed.
BOOL EmptyClipboard();

// Puts the block on the open clipboard and returns it; from then on it belongs to the clipboard
// (a picture put earlier in the same opening is released). Null, the block staying the caller's:
// ERROR_CLIPBOARD_NOT_OPEN when closed, ERROR_INVALID_PARAMETER for a format other than CF_DIB,
// a null handle, or a block that does not hold a packed DIB whose parts all lie inside it.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);

// Closes the clipboard. When it was emptied or given a picture since it was opened, the backend
// is handed the picture (or told to empty its clipboard), and the block is released. FALSE with
// ERROR_CLIPBOARD_NOT_OPEN when closed; FALSE when the backend refused the picture (the
// clipboard is closed and the block released all the same).
BOOL CloseClipboard();

// The window that has the clipboard open, or null (also when it was opened without one).
HWND GetOpenClipboardWindow();
