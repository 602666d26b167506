// CException, the root of the framework's exceptions, and CFileException, what CFile throws.
//
// Exceptions are thrown by value and caught by reference:
//     try { CFile file(pszPath, CFile::modeRead); ... }
//     catch (const CFileException& e) { ... e.m_cause ... }
#pragma once

#include "platform/afx/Object.h"
#include "platform/afx/String.h"

class CException : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override = default;

    // Copies a description of the error, cut to nMaxError - 1 characters and terminated, into
    // lpszError; FALSE (and an empty string) when there is none or no room. *pnHelpContext, if
    // given, becomes 0.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 UINT* pnHelpContext = nullptr) const;
};

class CFileException : public CException {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    // The causes, in the framework's order.
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

    // The cause for an operating-system error number (errno): ENOENT is fileNotFound, EACCES
    // accessDenied, ENOSPC diskFull, and so on; genericException for the rest, none for 0.
    static int OsErrorToException(LONG lOsError);
    // Throws a CFileException of the error's cause.
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                         UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;       // the errno value, -1 when there is none
    CString m_strFileName; // the file the error is about, empty when unknown
};
