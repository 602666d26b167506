// CFileDialog: the open or save dialog on Qt's file dialog (Qt's own, the same on every
// desktop). The filter is the framework's "Name|patterns|...||". The process's current
// directory is never changed: callers take the chosen file by GetPathName.
#pragma once

#include "platform/afx/String.h"
#include "platform/win32/WindowMessages.h"

#include <string>
#include <vector>

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK once a file is chosen (a save dialog with OFN_OVERWRITEPROMPT asks before choosing
    // an existing file), IDCANCEL otherwise.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return m_strPathName; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    // The Qt name filters of a framework filter string ("Bitmap Files (*.bmp)", ...).
    static std::vector<std::string> NameFilters(LPCTSTR lpszFilter);

    DWORD m_dwFlags;

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    CString m_strFilter;
    CWnd* m_pParentWnd;
    CString m_strPathName;
};
