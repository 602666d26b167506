// The program's resources as data: menu and accelerators 128, the string table, dialog
// templates 100 and 144, icons 128 and 129, the sixteen mask bitmaps and the version block.
#pragma once

#include "platform/win32/Resources.h"

#include <cstddef>

// Enters every resource into the platform's resource table. FALSE when a picture file is
// missing from the program or cannot be taken as a bitmap.
BOOL RegisterBrimloDemoResources();

// The tables themselves, for tests that compare them with what the program shows.
struct CStringResource {
    UINT nID;
    LPCSTR pszText;
};
const MenuResourceItem* MainMenuItems(std::size_t* pnItems);
const ACCEL* MainAccelerators(std::size_t* pnEntries);
const CStringResource* StringTable(std::size_t* pnStrings);

// The version block.
struct CVersionBlock {
    WORD wFileVersion[4];
    WORD wProductVersion[4];
    LPCSTR pszLanguage; // the string table's language and code page
    LPCSTR pszFileVersion;
    LPCSTR pszProductVersion;
    LPCSTR pszFileDescription;
    LPCSTR pszInternalName;
    LPCSTR pszOriginalFilename;
    LPCSTR pszProductName;
    LPCSTR pszCompanyName;
};
const CVersionBlock& VersionBlock();
