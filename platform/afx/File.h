// CFile: a file opened for reading and/or writing, closed when the object goes.
//
// Failures throw CFileException (by value) with the cause, the errno value and the file name:
// the constructor that opens, Read, Write, GetLength, GetPosition, Seek and Close. Open reports
// instead of throwing. Reading at the end of the file is no failure: Read returns fewer bytes,
// 0 at the end. The share flags are accepted and not enforced (files are not locked here).
#pragma once

#include "platform/afx/FileException.h"
#include "platform/afx/Object.h"
#include "platform/afx/String.h"

class CFile : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

    // A closed file.
    CFile() = default;
    // Opens the file as Open does; throws the CFileException that Open would report.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes the file if it is open, ignoring errors.
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // Opens the file: modeRead, modeWrite or modeReadWrite; modeCreate makes the file (emptying
    // an existing one unless modeNoTruncate). Directories are refused (accessDenied), as is an
    // object that is already open (genericException). On failure returns FALSE and, if pError is
    // given, fills it in.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    // Reads up to nCount bytes and returns how many were read: nCount, or fewer at the end of
    // the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all nCount bytes (diskFull when there is no room).
    virtual void Write(const void* lpBuf, UINT nCount);

    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    // Moves the position by lOff from begin, current or end and returns the new position;
    // badSeek for another nFrom or a position before the start.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }

    // Closes the file (nothing when it is not open); the object can be opened again.
    virtual void Close();
    // Closes the file ignoring every error; never throws.
    virtual void Abort();

    BOOL IsOpen() const { return m_nFd >= 0 ? TRUE : FALSE; }
    // The path the file was opened with, and its last component; empty when not open.
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

private:
    [[noreturn]] void ThrowErrno(int nErrno) const;
    // Throws invalidFile when the file is not open.
    void CheckOpen() const;

    int m_nFd = -1;
    UINT m_nOpenFlags = 0;
    CString m_strFileName;
};
