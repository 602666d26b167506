// CRecentFileList: the most recently opened files, newest first, kept in the application's
// profile under one section as the entries File1, File2, ... Paths are stored absolute.
#pragma once

#include "platform/afx/String.h"

#include <vector>

class CCmdUI;

class CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);

    int GetSize() const { return m_nSize; }
    // Entry nIndex (empty beyond the files held).
    CString operator[](int nIndex) const;
    int GetCount() const { return static_cast<int>(m_files.size()); }
    // Puts the file first (moving it up when it is already listed) and drops the oldest beyond
    // the size.
    virtual void Add(LPCTSTR lpszPathName);
    virtual void Remove(int nIndex);
    virtual void ReadList();
    virtual void WriteList();
    // Shows the files in place of the menu item: "&1 name", ... with the ids after it, or the
    // item grayed with its own text when the list is empty.
    virtual void UpdateMenu(CCmdUI* pCmdUI);

private:
    UINT m_nStart;
    CString m_strSection;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_files;
    CString m_strOriginal; // the placeholder item's text
};
