/*
 * Holds one picture block from the opening of the clipboard to its closing, and only then hands it
 * to the backend. OpenClipboard has to come first; EmptyClipboard and SetClipboardData just change
 * the shared state, which records the block and whether anything changed. PackedDibBytes checks a
 * block when it is put and measures it again at the close, because Publish needs the picture's
 * length and the block may be larger.
 */
#include "platform/win32/Clipboard.h"

#include "platform/win32/ClipboardBackend.h"
#include "platform/win32/DibFormat.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/LastError.h"
#include "platform/win32/User.h"

#include <atomic>

namespace {

// The clipboard as this process sees it while it has it open; it is used from the GUI thread.
struct CClipboardState {
    bool bOpen = false;
    HWND hOwner = nullptr;
    bool bChanged = false;  // emptied or given a picture since it was opened
    HGLOBAL hDib = nullptr; // the picture put, which belongs to the clipboard
};

CClipboardState& State()
{
    static CClipboardState state;
    return state;
}

// Kept apart from CClipboardState, so that resetting the state at a close leaves the backend
// installed.
std::atomic<IClipboardBackend*> s_pBackend{nullptr};

void ReleasePicture(CClipboardState& state)
{
    if (state.hDib != nullptr)
        GlobalFree(state.hDib);
    state.hDib = nullptr;
}

// The bytes of a packed DIB that the GDI takes, counted from its header to its last row; 0 when
// the block holds none or its parts do not all lie inside it.
SIZE_T PackedDibBytes(const BYTE* pBlock, SIZE_T nBlockBytes)
{
    if (nBlockBytes < sizeof(BITMAPINFOHEADER))
        return 0;
    const auto* pHeader = reinterpret_cast<const BITMAPINFOHEADER*>(pBlock);
    if (pHeader->biSize > nBlockBytes)
        return 0;
    // With a 40-byte header, 8 bits and biClrUsed 0 the table ends at 40 + 256 * 4 = 1064. This
    // test comes before ParseDibInfo, which reads the masks at offset 40 without knowing the
    // block's length.
    const SIZE_T nTableEnd =
        DibColorTableOffset(*pHeader) + SIZE_T{DibColorCount(*pHeader)} * sizeof(RGBQUAD);
    if (nTableEnd > nBlockBytes)
        return 0;
    DibFormat fmt;
    if (!ParseDibInfo(reinterpret_cast<const BITMAPINFO*>(pBlock), false, fmt))
        return 0;
    const SIZE_T nBytes = nTableEnd + fmt.ImageSize();
    return nBytes <= nBlockBytes ? nBytes : 0;
}

} // namespace

IClipboardBackend* SetClipboardBackend(IClipboardBackend* pBackend)
{
    return s_pBackend.exchange(pBackend);
}

IClipboardBackend* GetClipboardBackend() { return s_pBackend.load(); }

BOOL OpenClipboard(HWND hWndNewOwner)
{
    CClipboardState& state = State();
    if (state.bOpen || s_pBackend.load() == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (hWndNewOwner != nullptr && !IsWindow(hWndNewOwner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Starts unchanged and without a picture, so opening and closing with nothing between
    // publishes nothing.
    state = CClipboardState{true, hWndNewOwner, false, nullptr};
    return TRUE;
}

BOOL EmptyClipboard()
{
    CClipboardState& state = State();
    if (!state.bOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    ReleasePicture(state);
    state.bChanged = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    CClipboardState& state = State();
    if (!state.bOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (uFormat != CF_DIB || hMem == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZE_T nBlockBytes = GlobalSize(hMem);
    const BYTE* const pBlock = static_cast<const BYTE*>(GlobalLock(hMem));
    if (pBlock == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool bValid = PackedDibBytes(pBlock, nBlockBytes) != 0;
    GlobalUnlock(hMem);
    if (!bValid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The earlier picture goes only once the new block has passed, so a refused block leaves it in
    // place. Putting the same handle again must not free it, as the state would then name a freed
    // block.
    if (state.hDib != hMem)
        ReleasePicture(state);
    state.hDib = hMem;
    state.bChanged = true;
    return hMem;
}

BOOL CloseClipboard()
{
    CClipboardState& state = State();
    if (!state.bOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    BOOL bResult = TRUE;
    IClipboardBackend* const pBackend = s_pBackend.load();
    if (state.bChanged && pBackend != nullptr) {
        const BYTE* pBytes = nullptr;
        SIZE_T nBytes = 0;
        // Emptied and given no picture, the state leaves null and 0 here, which tells the backend
        // to empty its clipboard.
        if (state.hDib != nullptr) {
            pBytes = static_cast<const BYTE*>(GlobalLock(state.hDib));
            nBytes = pBytes != nullptr ? PackedDibBytes(pBytes, GlobalSize(state.hDib)) : 0;
        }
        bResult = pBackend->Publish(pBytes, nBytes);
        // The lock lasts until Publish has returned, because pBytes points into the block.
        if (pBytes != nullptr)
            GlobalUnlock(state.hDib);
    }
    ReleasePicture(state);
    state = CClipboardState{};
    return bResult;
}

HWND GetOpenClipboardWindow()
{
    const CClipboardState& state = State();
    // The owner is tested again because the window may have been destroyed since it opened the
    // clipboard.
    return state.bOpen && IsWindow(state.hOwner) ? state.hOwner : nullptr;
}
