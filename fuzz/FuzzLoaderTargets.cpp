/*
 * Feeds the input to the bitmap loader in two ways, from memory and through a temporary file, and
 * checks that a GDI section can be made from what was accepted. Rejected input counts as a pass.
 * Each entry point takes the leak counts first, lets a helper create and release its objects, and
 * compares the counts only if the helper found no failure.
 */
#include "fuzz/FuzzLeakCheck.h"
#include "fuzz/FuzzTargets.h"

#include "dib/DibData.h"
#include "platform/win32/BitmapFileDecoder.h"
#include "platform/win32/GdiObjectOwner.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// A file holding the input, removed with its owner.
class CFuzzFile {
public:
    CFuzzFile(const BYTE* pData, std::size_t nSize)
    {
        const char* pszFolder = std::getenv("TMPDIR");
        // mkstemp overwrites the six X characters in place, so the path must be in the string's
        // own writable buffer.
        m_path = std::string(pszFolder != nullptr ? pszFolder : "/tmp") + "/brimlo-fuzz-XXXXXX";
        const int fd = ::mkstemp(m_path.data());
        if (fd < 0) {
            // An empty path tells the destructor that there is no file to remove.
            m_path.clear();
            return;
        }
        std::size_t nDone = 0;
        // One write may take only part of the data, so it repeats from where the last one stopped;
        // an error leaves the file marked as not written.
        while (nDone < nSize) {
            const ssize_t n = ::write(fd, pData + nDone, nSize - nDone);
            if (n <= 0)
                break;
            nDone += static_cast<std::size_t>(n);
        }
        ::close(fd);
        m_bWritten = nDone == nSize;
    }
    ~CFuzzFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    // A copy would remove the same file a second time.
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    bool IsWritten() const { return m_bWritten; }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
    bool m_bWritten = false;
};

std::string DecodeAndMakeSection(const BYTE* pData, std::size_t nSize)
{
    CDecodedBitmap picture;
    if (!DecodeBitmapFile(pData, nSize, picture))
        return {};
    if (picture.bits.size() != picture.layout.cbImage)
        return "the decoded rows differ from the layout's image size";
    void* pvBits = nullptr;
    const CGdiObjectOwner section(CreateDIBSection(nullptr, picture.layout.info.AsBitmapInfo(),
                                                   DIB_RGB_COLORS, &pvBits, nullptr, 0));
    // Running out of memory is the one accepted reason for failure, since a large picture can be
    // valid.
    if (!section && GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
        return "CreateDIBSection refused the header the loader described";
    return {};
}

std::string LoadAndMakeSection(const char* pszPath)
{
    CDibData dib;
    const CGdiObjectOwner section(dib.LoadBitmapFile(pszPath));
    if (!section)
        return dib.m_hDib != nullptr ? "a failed LoadBitmapFile left the object attached" : "";
    DIBSECTION ds{};
    if (GetObjectA(section.Get(), sizeof ds, &ds) != static_cast<int>(sizeof ds))
        return "the section LoadBitmapFile returned cannot be described";
    // A section's height may carry a sign for its row order, so only the magnitude is compared.
    if (ds.dsBm.bmWidth != dib.GetWidth() || std::abs(ds.dsBm.bmHeight) != dib.GetHeight())
        return "the section and the object differ in size";
    // The GDI may refuse the header the file gave (more than one plane, say), but a failed call
    // leaves the object as it was.
    const BITMAPINFOHEADER* pHeader = dib.m_pInfoHeader;
    const CGdiObjectOwner again(dib.CreateSectionBitmap());
    if (!again && (dib.m_pInfoHeader != pHeader || dib.m_hDib == nullptr))
        return "a failed CreateSectionBitmap changed the object";
    return {};
}

} // namespace

std::string FuzzBitmapLoader(const BYTE* pData, std::size_t nSize)
{
    const CFuzzLeakCheck leaks;
    const std::string failure = DecodeAndMakeSection(pData, nSize);
    return failure.empty() ? leaks.Leaks() : failure;
}

std::string FuzzLoadBitmapFile(const BYTE* pData, std::size_t nSize)
{
    const CFuzzFile file(pData, nSize);
    if (!file.IsWritten())
        return {};
    // Counting starts once the file exists, so only the load itself is measured.
    const CFuzzLeakCheck leaks;
    const std::string failure = LoadAndMakeSection(file.Path());
    return failure.empty() ? leaks.Leaks() : failure;
}
