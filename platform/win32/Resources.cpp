/*
 * Keeps number-keyed maps in one function-local static and serves registrations and lookups from
 * them. A registration stores its data or, given null or empty data, erases the id; the lookups
 * then read the same maps without changing them. Strings are held as copies, while the other kinds
 * hold the caller's pointer, with a count beside it except for dialogs. The maps have no lock, so
 * registration has to be finished before other threads look anything up.
 */
#include "platform/win32/Resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

template <class T>
struct Span {
    const T* pData = nullptr;
    std::size_t nCount = 0;
};

// The one resource table of the process, as the platform keeps it.
struct ResourceTable {
    std::map<UINT, std::string> strings;
    std::map<UINT, Span<MenuResourceItem>> menus;
    std::map<UINT, Span<ACCEL>> accelerators;
    std::map<UINT, const DialogTemplate*> dialogs;
    std::map<UINT, Span<BYTE>> icons;
};

// Built on the first call, so a registration made from a static initialiser in another source file
// finds a constructed table whatever the order of initialisation.
ResourceTable& Table()
{
    static ResourceTable s_table;
    return s_table;
}

template <class T>
void Register(std::map<UINT, Span<T>>& map, UINT nID, const T* pData, std::size_t nCount)
{
    // An empty span is never stored, so a hit in Find yields a non-null pointer and a count of at
    // least 1.
    if (pData == nullptr || nCount == 0)
        map.erase(nID);
    else
        map[nID] = Span<T>{pData, nCount};
}

template <class T>
bool Find(const std::map<UINT, Span<T>>& map, UINT nID, const T** ppData, std::size_t* pnCount)
{
    const auto it = map.find(nID);
    if (it == map.end())
        return false;
    // Either output may be null, so a caller can ask for the count alone or just whether the id
    // exists.
    if (ppData != nullptr)
        *ppData = it->second.pData;
    if (pnCount != nullptr)
        *pnCount = it->second.nCount;
    return true;
}

} // namespace

void RegisterStringResource(UINT nID, LPCSTR pszText)
{
    // std::string cannot be built from a null pointer, so null has to be handled first. An empty
    // text is stored and stays distinct from a missing one.
    if (pszText == nullptr)
        Table().strings.erase(nID);
    else
        Table().strings[nID] = pszText;
}

LPCSTR FindStringResource(UINT nID)
{
    // The result points into the stored string: it is valid until this id is registered again or
    // removed. Changes to other ids leave it alone, as map nodes do not move.
    const auto it = Table().strings.find(nID);
    return it != Table().strings.end() ? it->second.c_str() : nullptr;
}

int LoadStringA(HINSTANCE /*hInstance*/, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    const LPCSTR pszText = FindStringResource(uID);
    if (pszText == nullptr || lpBuffer == nullptr || cchBufferMax <= 0)
        return 0;
    // cchBufferMax is at least 1 here, so the subtraction cannot go negative before the cast.
    // "Hello" with a buffer of 4 copies min(5, 3) = 3 characters, stores "Hel" and a zero, and
    // returns 3.
    const std::size_t nCopy =
        std::min(std::strlen(pszText), static_cast<std::size_t>(cchBufferMax - 1));
    std::memcpy(lpBuffer, pszText, nCopy);
    lpBuffer[nCopy] = '\0';
    return static_cast<int>(nCopy);
}

void RegisterMenuResource(UINT nID, const MenuResourceItem* pItems, std::size_t nItems)
{
    Register(Table().menus, nID, pItems, nItems);
}

void RegisterAcceleratorResource(UINT nID, const ACCEL* pEntries, std::size_t nEntries)
{
    Register(Table().accelerators, nID, pEntries, nEntries);
}

void RegisterDialogResource(UINT nID, const DialogTemplate* pTemplate)
{
    if (pTemplate == nullptr)
        Table().dialogs.erase(nID);
    else
        Table().dialogs[nID] = pTemplate;
}

void RegisterIconResource(UINT nID, const BYTE* pData, std::size_t nBytes)
{
    Register(Table().icons, nID, pData, nBytes);
}

bool FindMenuResource(UINT nID, const MenuResourceItem** ppItems, std::size_t* pnItems)
{
    return Find(Table().menus, nID, ppItems, pnItems);
}

bool FindAcceleratorResource(UINT nID, const ACCEL** ppEntries, std::size_t* pnEntries)
{
    return Find(Table().accelerators, nID, ppEntries, pnEntries);
}

const DialogTemplate* FindDialogResource(UINT nID)
{
    const auto it = Table().dialogs.find(nID);
    return it != Table().dialogs.end() ? it->second : nullptr;
}

bool FindIconResource(UINT nID, IconResource* pIcon)
{
    const BYTE* pData = nullptr;
    std::size_t nBytes = 0;
    if (!Find(Table().icons, nID, &pData, &nBytes))
        return false;
    if (pIcon != nullptr)
        *pIcon = IconResource{pData, nBytes};
    return true;
}

HINSTANCE GetResourceModuleHandle()
{
    // A token: the application is its own single resource module.
    static char s_module;
    // Only the address matters: that of a static object is never null and is the same at each
    // call.
    return reinterpret_cast<HINSTANCE>(&s_module);
}
