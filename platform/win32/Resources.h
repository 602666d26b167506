// The application's resource table beyond bitmaps (Gdi.h): strings, menus, accelerator tables,
// dialog templates and icons, each registered by number at start-up from the application's own
// data and looked up by number afterwards.
//
// The application has one resource table, so module handles are not looked at. Strings are
// copied; menus, accelerator tables, dialog templates and icons are referenced, not copied, and
// must live as long as the process (static tables do).
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>

// ---- Strings --------------------------------------------------------------------------------

// Registers string nID; a later registration of the same id replaces the earlier one.
void RegisterStringResource(UINT nID, LPCSTR pszText);
// The registered text, or null when there is none.
LPCSTR FindStringResource(UINT nID);
// Copies string uID into lpBuffer (at most cchBufferMax - 1 characters and a terminating zero)
// and returns the number of characters copied; 0 when there is no such string.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
inline int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    return LoadStringA(hInstance, uID, lpBuffer, cchBufferMax);
}

// ---- Menus ----------------------------------------------------------------------------------
// A menu is a flat list in the order of a resource script: a popup item opens a level that
// ends with the item flagged MF_END (which may be the popup's last item or a separator).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_END = 0x0080;
constexpr UINT MF_SEPARATOR = 0x0800;

struct MenuResourceItem {
    UINT nFlags;
    UINT nID; // 0 for popups and separators
    LPCSTR pszText;
};

// ---- Accelerators ---------------------------------------------------------------------------
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    WORD key; // a virtual key ('A' to 'Z' for letters)
    WORD cmd;
};

// ---- Dialog templates -----------------------------------------------------------------------
// Positions and sizes are in dialog units: 4 per average character width and 8 per character
// height of the dialog's font.
struct DialogItemTemplate {
    LPCSTR pszClass; // "BUTTON", "STATIC" or "COMBOBOX"
    LPCSTR pszText;  // for an SS_ICON static: the icon's number as "#128"
    WORD nID;        // 0xFFFF for an item without an id of its own
    SHORT x, y, cx, cy;
    DWORD dwStyle; // beyond WS_CHILD | WS_VISIBLE, which every item has
};

struct DialogTemplate {
    DWORD dwStyle;
    SHORT x, y, cx, cy;
    LPCSTR pszCaption;
    WORD nPointSize;
    LPCSTR pszFaceName;
    const DialogItemTemplate* pItems;
    std::size_t nItems;
};

// ---- Icons ----------------------------------------------------------------------------------
// The bytes of an ".ico" file holding the icon's images.
struct IconResource {
    const BYTE* pData;
    std::size_t nBytes;
};

// ---- The table ------------------------------------------------------------------------------
// Each registration replaces an earlier one of the same id; a null or empty one removes it.
void RegisterMenuResource(UINT nID, const MenuResourceItem* pItems, std::size_t nItems);
void RegisterAcceleratorResource(UINT nID, const ACCEL* pEntries, std::size_t nEntries);
void RegisterDialogResource(UINT nID, const DialogTemplate* pTemplate);
void RegisterIconResource(UINT nID, const BYTE* pData, std::size_t nBytes);

// Each lookup gives false (nothing written) for an id that was not registered.
bool FindMenuResource(UINT nID, const MenuResourceItem** ppItems, std::size_t* pnItems);
bool FindAcceleratorResource(UINT nID, const ACCEL** ppEntries, std::size_t* pnEntries);
const DialogTemplate* FindDialogResource(UINT nID);
bool FindIconResource(UINT nID, IconResource* pIcon);

// The module handle that stands for the application's resources (never null).
HINSTANCE GetResourceModuleHandle();
