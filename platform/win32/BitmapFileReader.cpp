/*
 * Loads a bitmap file from disk into a new DIB section, or tells why its contents are refused.
 * Both entry points first read the whole file into memory and let ParseBitmapFile check it, so a
 * section is made only for an accepted file. Failures found here are reported through the
 * last-error code, which the diagnosing entry point also uses internally and then puts back.
 */
#include "platform/win32/BitmapFileReader.h"

#include "platform/win32/BitmapFileDecoder.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/LastError.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file opened for reading, closed when the owner goes.
class CReadOnlyFile {
public:
    explicit CReadOnlyFile(LPCSTR pszPath) : m_fd(::open(pszPath, O_RDONLY | O_CLOEXEC)) {}
    ~CReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    int Fd() const { return m_fd; }

private:
    const int m_fd;
};

DWORD OpenErrorCode(int nErrno)
{
    return (nErrno == EACCES || nErrno == EPERM || nErrno == EISDIR) ? ERROR_ACCESS_DENIED
                                                                     : ERROR_FILE_NOT_FOUND;
}

// Reads the whole regular file at pszPath into data; false with the last-error code set.
// A file larger than any picture the loader accepts (plus its headers) is refused unread.
bool ReadWholeFile(LPCSTR pszPath, std::vector<BYTE>& data)
{
    const CReadOnlyFile file(pszPath);
    if (file.Fd() < 0) {
        SetLastError(OpenErrorCode(errno));
        return false;
    }
    struct stat st {};
    // A directory can be opened read-only without an error, so it is turned away here, as are
    // devices and pipes, whose st_size doesn't tell how much to read.
    if (::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Added in 64 bits: 0x7FFFFFFF + 0x10000 = 0x8000FFFF, which would not fit a signed 32-bit
    // integer.
    constexpr std::uint64_t kMaxFileBytes = std::uint64_t{kMaxDecodedImageBytes} + 0x10000;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    try {
        data.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::size_t cbRead = 0;
    // One read may return fewer bytes than asked for, so it continues at cbRead; a signal's
    // interruption is simply retried.
    while (cbRead < data.size()) {
        const ssize_t n = ::read(file.Fd(), data.data() + cbRead, data.size() - cbRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the file shrank or cannot be read: decode what is there
        cbRead += static_cast<std::size_t>(n);
    }
    // Drops the zero-filled tail that was never read, so the parser judges sizes by real bytes
    // only.
    data.resize(cbRead);
    return true;
}

} // namespace

HBITMAP ReadBitmapFileAsSection(LPCSTR pszPath)
{
    if (pszPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<BYTE> data;
    if (!ReadWholeFile(pszPath, data))
        return nullptr;
    CBitmapFileLayout layout;
    if (!ParseBitmapFile(data.data(), data.size(), layout)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    void* pvBits = nullptr;
    const HBITMAP hSection =
        CreateDIBSection(nullptr, layout.info.AsBitmapInfo(), DIB_RGB_COLORS, &pvBits, nullptr, 0);
    if (hSection == nullptr)
        return nullptr;
    // pvBits points into the section's own memory, so nothing is freed here; the caller receives
    // the handle.
    DecodeBitmapPixels(data.data(), data.size(), layout, static_cast<BYTE*>(pvBits));
    return hSection;
}

BitmapFileFault DiagnoseBitmapFile(LPCSTR pszPath)
{
    if (pszPath == nullptr)
        return BitmapFileFault::none;
    // Kept so that a caller can ask for the reason after a failed load and still find that load's
    // error code.
    const DWORD dwSavedError = GetLastError();
    std::vector<BYTE> data;
    BitmapFileFault fault = BitmapFileFault::none;
    if (!ReadWholeFile(pszPath, data)) {
        // ReadWholeFile sets this code only for the size limit; its other failures leave the
        // result at none.
        if (GetLastError() == ERROR_INVALID_DATA)
            fault = BitmapFileFault::fileTooLarge;
    } else {
        CBitmapFileLayout layout;
        ParseBitmapFile(data.data(), data.size(), layout, &fault);
    }
    SetLastError(dwSavedError);
    return fault;
}
