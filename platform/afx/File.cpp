/*
 * Wraps one POSIX file descriptor and turns failures of the system calls into CFileException
 * values. A descriptor of -1 means closed, and Read, Write, Seek and the queries test for that
 * before they touch the system. The access bits kept from opening let Read and Write refuse the
 * wrong direction themselves. Close reports a failure, while Abort, which the destructor and move
 * assignment use, swallows it. Both leave the object ready to be opened again.
 */
#include "platform/afx/File.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const CRuntimeClass CFile::s_runtimeClass = {"CFile", sizeof(CFile), &CObject::s_runtimeClass,
                                             nullptr};

const CRuntimeClass* CFile::GetRuntimeClass() const { return &s_runtimeClass; }

namespace {

// The low two bits hold the access mode, so modeCreate | modeWrite (0x1001) masks to 1, modeWrite.
// The value 3 names no mode and is refused by Open.
constexpr UINT kAccessMask = 0x0003;

} // namespace

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    // If this throws, the destructor does not run for the half-built object. Nothing leaks,
    // because Open stores a descriptor only when it succeeds.
    if (!Open(lpszFileName, nOpenFlags, &error))
        throw error;
}

CFile::~CFile() { Abort(); }

CFile::CFile(CFile&& other) noexcept
    : m_nFd(std::exchange(other.m_nFd, -1)), m_nOpenFlags(other.m_nOpenFlags),
      m_strFileName(std::move(other.m_strFileName))
{
    other.m_strFileName.Empty();
}

CFile& CFile::operator=(CFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far must be closed before it is overwritten. Abort is used
        // because this operator is noexcept and Close may throw.
        Abort();
        m_nFd = std::exchange(other.m_nFd, -1);
        m_nOpenFlags = other.m_nOpenFlags;
        m_strFileName = std::move(other.m_strFileName);
        other.m_strFileName.Empty();
    }
    return *this;
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Every failure leaves through here, and the members are not assigned until the end, so a
    // failed Open leaves the object as it was.
    const auto fail = [&](int cause, LONG lOsError) {
        if (pError != nullptr)
            *pError = CFileException(cause, lOsError, lpszFileName);
        return FALSE;
    };
    // An object already open wins over a bad name: it gives genericException even for an empty
    // string. On a closed object a null name is generic too, and only an empty one is badPath.
    if (m_nFd >= 0 || lpszFileName == nullptr || *lpszFileName == '\0')
        return fail(lpszFileName == nullptr || m_nFd >= 0 ? CFileException::genericException
                                                          : CFileException::badPath,
                    -1);
    // Close-on-exec is set whatever the flags say, so the descriptor does not pass to a program
    // started with exec.
    int flags = O_CLOEXEC;
    switch (nOpenFlags & kAccessMask) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return fail(CFileException::genericException, EINVAL);
    }
    // modeNoTruncate matters only together with modeCreate; without modeCreate a missing file is
    // an error and an existing one keeps its contents.
    if ((nOpenFlags & modeCreate) != 0)
        flags |= O_CREAT | ((nOpenFlags & modeNoTruncate) != 0 ? 0 : O_TRUNC);

    int fd = -1;
    // A signal can interrupt open before it finishes, which is no real failure, so the call is
    // repeated. The mode 0666 is reduced by the process umask.
    do {
        fd = ::open(lpszFileName, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int nErrno = errno;
        return fail(CFileException::OsErrorToException(nErrno), nErrno);
    }
    // The zero initialisation matters: if fstat fails, st_mode is still 0, S_ISDIR is false, and
    // the errno of fstat is reported below.
    struct stat st {};
    // Opening a directory for reading succeeds on POSIX systems, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Saved before close, which may overwrite errno.
        const int nErrno = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(CFileException::OsErrorToException(nErrno), nErrno);
    }
    m_nFd = fd;
    m_nOpenFlags = nOpenFlags;
    m_strFileName = lpszFileName;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    if ((m_nOpenFlags & kAccessMask) == modeWrite)
        throw CFileException(CFileException::accessDenied, EBADF, m_strFileName);
    if (nCount == 0)
        return 0;
    if (lpBuf == nullptr)
        throw CFileException(CFileException::genericException, EFAULT, m_strFileName);
    auto* p = static_cast<BYTE*>(lpBuf);
    UINT nRead = 0;
    // One read may deliver less than asked without being at the end, as from a pipe, so the loop
    // goes on until the count is met or read returns 0. Asking for 10 bytes when 6 remain reads 6,
    // then 0, and returns 6. An error after some bytes throws, and their count is not reported.
    while (nRead < nCount) {
        const ssize_t n = ::read(m_nFd, p + nRead, nCount - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowErrno(errno);
        if (n == 0)
            break;
        nRead += static_cast<UINT>(n);
    }
    return nRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    if ((m_nOpenFlags & kAccessMask) == modeRead)
        throw CFileException(CFileException::accessDenied, EBADF, m_strFileName);
    if (nCount == 0)
        return;
    if (lpBuf == nullptr)
        throw CFileException(CFileException::genericException, EFAULT, m_strFileName);
    const auto* p = static_cast<const BYTE*>(lpBuf);
    UINT nWritten = 0;
    // A write may take only part of the data; the next turn continues behind it. After an
    // exception, part of the buffer may already be in the file.
    while (nWritten < nCount) {
        const ssize_t n = ::write(m_nFd, p + nWritten, nCount - nWritten);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing without an error is treated as a full disk, which also
        // keeps the loop from spinning forever.
        if (n <= 0)
            ThrowErrno(n < 0 ? errno : ENOSPC);
        nWritten += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    // The size comes from the file's metadata, so the current position is not moved.
    struct stat st {};
    if (::fstat(m_nFd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    // Moving by 0 from the current position changes nothing and returns the offset. Files that
    // cannot seek, such as pipes, fail here with badSeek.
    const off_t pos = ::lseek(m_nFd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    int whence = SEEK_SET;
    switch (nFrom) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    }
    const off_t pos = ::lseek(m_nFd, static_cast<off_t>(lOff), whence);
    // EINVAL here means a resulting position before the start. The general mapping would make it
    // genericException, so it is picked out first. A position past the end is accepted by lseek.
    if (pos < 0) {
        const int nErrno = errno;
        throw CFileException(nErrno == EINVAL ? CFileException::badSeek
                                              : CFileException::OsErrorToException(nErrno),
                             nErrno, m_strFileName);
    }
    return static_cast<ULONGLONG>(pos);
}

void CFile::Close()
{
    if (m_nFd < 0)
        return;
    // The object is reset before the system call, so it counts as closed even when the exception
    // below is thrown. The name moves to a local because that exception still needs it.
    const int fd = std::exchange(m_nFd, -1);
    const CString strFileName = std::move(m_strFileName);
    m_strFileName.Empty();
    m_nOpenFlags = 0;
    // The descriptor is gone after close() whatever it reports, so it is never closed twice.
    if (::close(fd) != 0 && errno != EINTR)
        CFileException::ThrowOsError(errno, strFileName);
}

void CFile::Abort()
{
    // Safe to call repeatedly: the descriptor is swapped for -1 as it is closed, so a later call
    // or the destructor finds nothing to do.
    if (m_nFd < 0)
        return;
    ::close(std::exchange(m_nFd, -1));
    m_strFileName.Empty();
    m_nOpenFlags = 0;
}

CString CFile::GetFileName() const
{
    const std::string& path = m_strFileName.Str();
    // For "/tmp/a.txt" the last slash is at 4, so the name starts at 5: "a.txt". A path without a
    // slash is returned whole.
    const std::size_t slash = path.find_last_of('/');
    return CString(slash == std::string::npos ? path : path.substr(slash + 1));
}

void CFile::ThrowErrno(int nErrno) const { CFileException::ThrowOsError(nErrno, m_strFileName); }

void CFile::CheckOpen() const
{
    if (m_nFd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
}
