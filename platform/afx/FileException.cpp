/*
 * Translates errno values into the portable cause codes of CFileException and the causes into
 * English text. ThrowOsError joins the mapping with the throw and keeps the original number beside
 * the cause, so no detail is lost when several errors share one. Both GetErrorMessage versions end
 * in the same copy helper, so truncation and return value follow one rule.
 */
#include "platform/afx/FileException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

// The final null is the creation function: CreateObject on this record returns null.
const CRuntimeClass CException::s_runtimeClass = {"CException", sizeof(CException),
                                                  &CObject::s_runtimeClass, nullptr};

const CRuntimeClass* CException::GetRuntimeClass() const { return &s_runtimeClass; }

namespace {

// Copies text into the caller's buffer as GetErrorMessage promises.
BOOL CopyMessage(const std::string& text, LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    // Set before the buffer is checked, so the caller gets a 0 even when the function returns
    // FALSE for want of room.
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    // nMaxError is at least 1 here, so the subtraction cannot wrap. With a buffer of 5, "The disk
    // is full" is cut to "The " plus the terminator, and the result is still TRUE.
    const std::size_t n = std::min<std::size_t>(text.size(), nMaxError - 1);
    std::memcpy(lpszError, text.data(), n);
    lpszError[n] = '\0';
    return text.empty() ? FALSE : TRUE;
}

// An empty string stands for "no description": none and unknown causes get it, and GetErrorMessage
// then returns FALSE.
const char* CauseText(int cause)
{
    switch (cause) {
    case CFileException::genericException: return "An unspecified error occurred";
    case CFileException::fileNotFound: return "The file could not be found";
    case CFileException::badPath: return "All or part of the path is invalid";
    case CFileException::tooManyOpenFiles: return "Too many files are open";
    case CFileException::accessDenied: return "Access to the file was denied";
    case CFileException::invalidFile: return "The file handle is not valid";
    case CFileException::removeCurrentDir: return "The current folder cannot be removed";
    case CFileException::directoryFull: return "The folder is full";
    case CFileException::badSeek: return "The file position could not be set";
    case CFileException::hardIO: return "A hardware input/output error occurred";
    case CFileException::sharingViolation: return "The file is in use";
    case CFileException::lockViolation: return "A locked region was accessed";
    case CFileException::diskFull: return "The disk is full";
    case CFileException::endOfFile: return "The end of the file was reached";
    default: return "";
    }
}

} // namespace

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // The base class has no text of its own, so this empties the buffer, if there is one, and
    // returns FALSE.
    return CopyMessage(std::string(), lpszError, nMaxError, pnHelpContext);
}

const CRuntimeClass CFileException::s_runtimeClass = {"CFileException", sizeof(CFileException),
                                                      &CException::s_runtimeClass, nullptr};

const CRuntimeClass* CFileException::GetRuntimeClass() const { return &s_runtimeClass; }

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{}

// Several errors fold into one cause, so code that must tell EACCES from EROFS has to look at
// m_lOsError. Unlisted values, including the -1 that means no system error, become
// genericException.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    // EISDIR belongs here because CFile::Open reports a directory with it.
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    throw CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    std::string text = CauseText(m_cause);
    // The name is added only to an existing description, so that a file name alone never passes
    // for a message. diskFull with "a.dat" gives "The disk is full: a.dat".
    if (!text.empty() && !m_strFileName.IsEmpty())
        text += ": " + m_strFileName.Str();
    return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}
