#include "dib/BitmapFileWriter.h"

#include "dib/DibData.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;

bool IsValidBitCount(WORD wBitCount) { return FindPixelFormat(wBitCount) != nullptr; }

BOOL Refuse()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

bool IsWellFormed(const DibPicture& picture)
{
    if (picture.nWidth <= 0 || picture.nHeight <= 0 || !IsValidBitCount(picture.wBitCount))
        return false;
    if (picture.rows.size() != static_cast<std::size_t>(picture.nHeight))
        return false;
    for (const BYTE* pRow : picture.rows) {
        if (pRow == nullptr)
            return false;
    }
    if (picture.bBitFields && picture.wBitCount != 16 && picture.wBitCount != 32)
        return false;
    if (picture.wBitCount <= 8) {
        const std::size_t nMax = std::size_t{1} << picture.wBitCount;
        return !picture.colors.empty() && picture.colors.size() <= nMax;
    }
    return picture.colors.empty();
}

// Where the parts of an info header of each version lie.
struct HeaderForm {
    bool bCore = false;        // 12 bytes: WORD sizes, 3-byte table entries
    bool bCompression = false; // has biCompression and the fields after it (40 bytes or more)
    bool bBitFields = false;   // may declare BI_BITFIELDS (not the OS/2 forms)
    std::size_t nMasksAt = 0;  // the RGB masks inside the header, 0 when it holds none
    std::size_t nAlphaAt = 0;  // the alpha mask inside the header, 0 when it holds none
    std::size_t nTailAt = 0;   // the bytes after the masks, 0 when there are none
};

bool FindHeaderForm(DWORD dwHeaderSize, HeaderForm& form)
{
    switch (dwHeaderSize) {
    case 12: form = HeaderForm{true, false, false, 0, 0, 0}; return true;
    case 16: form = HeaderForm{false, false, false, 0, 0, 0}; return true;
    case 40: form = HeaderForm{false, true, true, 0, 0, 0}; return true;
    case 52: form = HeaderForm{false, true, true, 40, 0, 0}; return true;
    case 56: form = HeaderForm{false, true, true, 40, 52, 0}; return true;
    case 64: form = HeaderForm{false, true, false, 0, 0, 40}; return true;
    case 108:
    case 124: form = HeaderForm{false, true, true, 40, 52, 56}; return true;
    default: return false;
    }
}

// Whether the picture's header version can hold the picture, written with these rows.
bool FitsHeaderForm(const DibPicture& picture, const HeaderForm& form, bool bRle, bool bTopDown)
{
    const std::size_t nTailRoom = form.nTailAt == 0 ? 0 : picture.dwHeaderSize - form.nTailAt;
    if (picture.headerTail.size() > nTailRoom || (picture.bBitFields && !form.bBitFields) ||
        (bRle && !form.bCompression))
        return false;
    const bool bAlphaAfter = picture.dwHeaderSize == 40 && picture.bBitFields;
    if (picture.dwAlphaMask != 0 && form.nAlphaAt == 0 && !bAlphaAfter)
        return false;
    if (form.bCore) {
        const WORD w = picture.wBitCount;
        return (w == 1 || w == 4 || w == 8 || w == 24) && !bTopDown && picture.nWidth <= 0xFFFF &&
               picture.nHeight <= 0xFFFF;
    }
    return true;
}

void PutWord(std::vector<BYTE>& out, std::size_t at, WORD w)
{
    out[at] = static_cast<BYTE>(w);
    out[at + 1] = static_cast<BYTE>(w >> 8);
}

void PutDword(std::vector<BYTE>& out, std::size_t at, DWORD dw)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(dw >> (8 * i));
}

// Pixel x of a row at 8 or 4 bits, the depths that run-length encoding takes.
BYTE PixelAt(const BYTE* pRow, LONG x, WORD wBitCount)
{
    return static_cast<BYTE>(ReadPixelValue(pRow, static_cast<std::size_t>(x), wBitCount));
}

// Length of the run of pixels equal to pixel x, at most nLimit.
LONG RunLength(const BYTE* pRow, LONG x, LONG nWidth, WORD wBitCount, LONG nLimit)
{
    const BYTE value = PixelAt(pRow, x, wBitCount);
    LONG n = 1;
    while (x + n < nWidth && n < nLimit && PixelAt(pRow, x + n, wBitCount) == value)
        ++n;
    return n;
}

void PutEncodedRun(std::vector<BYTE>& out, LONG n, BYTE value, WORD wBitCount)
{
    out.push_back(static_cast<BYTE>(n));
    out.push_back(wBitCount == 8 ? value : static_cast<BYTE>((value << 4) | value));
}

void PutAbsoluteRun(std::vector<BYTE>& out, const BYTE* pRow, LONG x, LONG n, WORD wBitCount)
{
    out.push_back(0);
    out.push_back(static_cast<BYTE>(n));
    std::size_t nBytes = 0;
    if (wBitCount == 8) {
        out.insert(out.end(), pRow + x, pRow + x + n);
        nBytes = static_cast<std::size_t>(n);
    } else {
        for (LONG i = 0; i < n; i += 2) {
            const BYTE hi = PixelAt(pRow, x + i, wBitCount);
            const BYTE lo = i + 1 < n ? PixelAt(pRow, x + i + 1, wBitCount) : BYTE{0};
            out.push_back(static_cast<BYTE>((hi << 4) | lo));
            ++nBytes;
        }
    }
    if ((nBytes & 1) != 0)
        out.push_back(0); // absolute runs end on a 16-bit boundary
}

// Closes a file descriptor and removes the temporary file unless it was committed.
class CTempFile {
public:
    // The file will be named prefix followed by 16 hexadecimal digits.
    explicit CTempFile(std::string prefix) : m_prefix(std::move(prefix)) {}
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    ~CTempFile()
    {
        const int nSavedErrno = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_bCommitted && m_bCreated)
            ::unlink(m_path.c_str());
        errno = nSavedErrno;
    }

    // Creates the file under a name no other file has. It is opened with mode 0666, so that a new
    // file ends with the mode the umask gives, as every program's new files do.
    bool Create()
    {
        std::uint64_t n = static_cast<std::uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 40) ^
                          reinterpret_cast<std::uintptr_t>(this);
        for (int nTry = 0; nTry < 100; ++nTry) {
            n = n * 6364136223846793005ull + 1442695040888963407ull;
            char suffix[17];
            std::snprintf(suffix, sizeof(suffix), "%016llx", static_cast<unsigned long long>(n));
            const std::string path = m_prefix + suffix;
            m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_path = path;
                m_bCreated = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Writes through a buffer of kBufferSize bytes, so that short rows do not cost a system call
    // each; a piece as large as the buffer goes straight to the file.
    bool Put(const BYTE* p, std::size_t cb)
    {
        if (m_buffer.size() + cb > kBufferSize && !FlushBuffer())
            return false;
        if (cb >= kBufferSize)
            return WriteAll(p, cb);
        m_buffer.insert(m_buffer.end(), p, p + cb);
        return true;
    }

    // Gives the file the owner, group and mode of the file it replaces (a new file keeps the
    // mode it was created with), writes what the buffer holds, flushes the file to the disk and
    // closes it. An owner that cannot be given (only root may) is left as it is.
    bool Finish(const struct stat* pReplaced)
    {
        if (!FlushBuffer())
            return false;
        if (pReplaced != nullptr) {
            if (pReplaced->st_uid != ::geteuid() || pReplaced->st_gid != ::getegid())
                static_cast<void>(::fchown(m_fd, pReplaced->st_uid, pReplaced->st_gid));
            if (::fchmod(m_fd, pReplaced->st_mode & 07777) != 0)
                return false;
        }
        if (::fsync(m_fd) != 0)
            return false;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    bool RenameTo(const char* pszPath)
    {
        if (::rename(m_path.c_str(), pszPath) != 0)
            return false;
        m_bCommitted = true;
        return true;
    }

private:
    static constexpr std::size_t kBufferSize = 65536;

    bool FlushBuffer()
    {
        const bool bOk = WriteAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return bOk;
    }

    bool WriteAll(const BYTE* p, std::size_t cb)
    {
        while (cb > 0) {
            const ssize_t n = ::write(m_fd, p, cb);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += n;
            cb -= static_cast<std::size_t>(n);
        }
        return true;
    }

    std::string m_prefix;
    std::string m_path;
    int m_fd = -1;
    bool m_bCreated = false;
    bool m_bCommitted = false;
    std::vector<BYTE> m_buffer;
};

BOOL FailWrite()
{
    const int nErrno = errno;
    SetLastError(nErrno == ENOENT || nErrno == ENOTDIR ? ERROR_FILE_NOT_FOUND
                                                       : ERROR_ACCESS_DENIED);
    errno = nErrno;
    return FALSE;
}

// Where a picture's file puts what, worked out and checked before a byte is written.
struct FilePlan {
    HeaderForm form;
    bool bRle = false;
    bool bTopDown = false;
    bool bAlphaAfter = false;      // the alpha mask follows a 40-byte header as a fourth mask
    std::uint64_t nRowBytes = 0;   // of one uncompressed row
    std::uint64_t nMasksSize = 0;  // the masks after the header
    std::uint64_t nEntrySize = 0;  // of one colour-table entry
    std::uint64_t nBitsOffset = 0; // where the pixels start
    std::uint64_t nImageSize = 0;  // the pixels' bytes, encoded or not
    std::uint64_t nFileSize = 0;
};

// The row written i-th: run-length rows and bottom-up rows start with the picture's last row.
const BYTE* RowInFileOrder(const DibPicture& picture, const FilePlan& plan, LONG i)
{
    const LONG y = plan.bTopDown ? i : picture.nHeight - 1 - i;
    return picture.rows[static_cast<std::size_t>(y)];
}

void EncodeRowInFileOrder(const DibPicture& picture, const FilePlan& plan, LONG i,
                          std::vector<BYTE>& out)
{
    out.clear();
    CBitmapFileWriter::EncodeRunLengthRow(RowInFileOrder(picture, plan, i), picture.nWidth,
                                          picture.wBitCount, i == picture.nHeight - 1, out);
}

// False, with ERROR_INVALID_PARAMETER, for a picture the writer refuses (see BuildFile). A
// run-length file's size is that of its rows encoded here.
bool PlanFile(const DibPicture& picture, const CBitmapFileWriter& writer, FilePlan& plan)
{
    plan.bRle = writer.m_encoding == CBitmapFileWriter::encodeRunLength;
    plan.bTopDown = writer.m_order == CBitmapFileWriter::rowsTopDown;
    if (!IsWellFormed(picture) || !FindHeaderForm(picture.dwHeaderSize, plan.form) ||
        !FitsHeaderForm(picture, plan.form, plan.bRle, plan.bTopDown) ||
        (plan.bRle && ((picture.wBitCount != 8 && picture.wBitCount != 4) || plan.bTopDown)))
        return Refuse();
    plan.bAlphaAfter = picture.dwHeaderSize == 40 && picture.dwAlphaMask != 0;
    plan.nRowBytes = picture.RowBytes();
    plan.nMasksSize =
        picture.bBitFields && plan.form.nMasksAt == 0 ? (plan.bAlphaAfter ? 16 : 12) : 0;
    plan.nEntrySize = plan.form.bCore ? 3 : sizeof(RGBQUAD);
    plan.nBitsOffset = sizeof(BITMAPFILEHEADER) + picture.dwHeaderSize + plan.nMasksSize +
                       picture.colors.size() * plan.nEntrySize;
    plan.nImageSize = plan.nRowBytes * static_cast<std::uint64_t>(picture.nHeight);
    if (plan.bRle) {
        plan.nImageSize = 0;
        std::vector<BYTE> row;
        for (LONG i = 0; i < picture.nHeight && plan.nBitsOffset + plan.nImageSize <= kMaxFileSize;
             ++i) {
            EncodeRowInFileOrder(picture, plan, i, row);
            plan.nImageSize += row.size();
        }
    }
    plan.nFileSize = plan.nBitsOffset + plan.nImageSize;
    if (plan.nFileSize > kMaxFileSize)
        return Refuse();
    return true;
}

// The file header, the info header, the masks after it and the colour table.
std::vector<BYTE> BuildHeaders(const DibPicture& picture, const FilePlan& plan)
{
    const HeaderForm& form = plan.form;
    std::vector<BYTE> file(static_cast<std::size_t>(plan.nBitsOffset), 0);
    PutWord(file, 0, BITMAP_FILE_TYPE);
    PutDword(file, 2, static_cast<DWORD>(plan.nFileSize));
    PutDword(file, 10, static_cast<DWORD>(plan.nBitsOffset));

    const std::size_t h = sizeof(BITMAPFILEHEADER);
    PutDword(file, h + 0, picture.dwHeaderSize);
    if (form.bCore) {
        PutWord(file, h + 4, static_cast<WORD>(picture.nWidth));
        PutWord(file, h + 6, static_cast<WORD>(picture.nHeight));
        PutWord(file, h + 8, 1);
        PutWord(file, h + 10, picture.wBitCount);
    } else {
        PutDword(file, h + 4, static_cast<DWORD>(picture.nWidth));
        PutDword(file, h + 8,
                 static_cast<DWORD>(plan.bTopDown ? -picture.nHeight : picture.nHeight));
        PutWord(file, h + 12, 1);
        PutWord(file, h + 14, picture.wBitCount);
    }
    if (form.bCompression) {
        const std::size_t nFullTable =
            picture.wBitCount <= 8 ? std::size_t{1} << picture.wBitCount : 0;
        const DWORD dwBitFields = plan.bAlphaAfter ? BI_ALPHABITFIELDS : BI_BITFIELDS;
        const DWORD dwCompression = plan.bRle ? (picture.wBitCount == 8 ? BI_RLE8 : BI_RLE4)
                                              : (picture.bBitFields ? dwBitFields : BI_RGB);
        PutDword(file, h + 16, dwCompression);
        PutDword(file, h + 20, static_cast<DWORD>(plan.nImageSize));
        PutDword(file, h + 24, static_cast<DWORD>(picture.nXPelsPerMeter));
        PutDword(file, h + 28, static_cast<DWORD>(picture.nYPelsPerMeter));
        PutDword(file, h + 32,
                 picture.colors.size() == nFullTable ? 0
                                                     : static_cast<DWORD>(picture.colors.size()));
        PutDword(file, h + 36, 0);
    }
    for (std::size_t i = 0; form.nMasksAt != 0 && i < 3; ++i)
        PutDword(file, h + form.nMasksAt + 4 * i, picture.dwMask[i]);
    if (form.nAlphaAt != 0)
        PutDword(file, h + form.nAlphaAt, picture.dwAlphaMask);
    if (!picture.headerTail.empty())
        std::memcpy(file.data() + h + form.nTailAt, picture.headerTail.data(),
                    picture.headerTail.size());

    std::size_t at = h + picture.dwHeaderSize;
    if (plan.nMasksSize != 0) {
        const DWORD masks[4] = {picture.dwMask[0], picture.dwMask[1], picture.dwMask[2],
                                picture.dwAlphaMask};
        for (std::size_t i = 0; i < plan.nMasksSize / 4; ++i, at += 4)
            PutDword(file, at, masks[i]);
    }
    for (const RGBQUAD& q : picture.colors) {
        std::memcpy(file.data() + at, &q, static_cast<std::size_t>(plan.nEntrySize));
        at += static_cast<std::size_t>(plan.nEntrySize);
    }
    return file;
}

// Hands the planned file to the sink: the headers, then one row at a time. False when the sink
// refuses a piece.
bool EmitFile(const DibPicture& picture, const FilePlan& plan, const ByteSink& sink)
{
    const std::vector<BYTE> headers = BuildHeaders(picture, plan);
    if (!sink(headers.data(), headers.size()))
        return false;
    std::vector<BYTE> encoded;
    for (LONG i = 0; i < picture.nHeight; ++i) {
        if (plan.bRle) {
            EncodeRowInFileOrder(picture, plan, i, encoded);
            if (!sink(encoded.data(), encoded.size()))
                return false;
        } else if (!sink(RowInFileOrder(picture, plan, i),
                         static_cast<std::size_t>(plan.nRowBytes))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t DibPicture::HeaderTailOffset(DWORD dwHeaderSize)
{
    HeaderForm form;
    return FindHeaderForm(dwHeaderSize, form) ? form.nTailAt : 0;
}

std::uint64_t DibPicture::RowBytes() const
{
    return nWidth <= 0 ? 0 : static_cast<std::uint64_t>(RowBytes64(nWidth, wBitCount));
}

BOOL DibPicture::FromDibData(const CDibData& dib, DibPicture& picture)
{
    const BITMAPINFOHEADER* pHeader = dib.m_pInfoHeader;
    if (pHeader == nullptr || !dib.m_ppRows || pHeader->biWidth <= 0 || pHeader->biHeight == 0 ||
        pHeader->biHeight == INT32_MIN || !IsValidBitCount(dib.m_wBitCount))
        return Refuse();
    // Rows are copied whole at the object's depth; a planes x bit-count product that is not that
    // depth (3 is read at 4 bits) sized the rows for fewer bits, so they would overlap and the
    // last would reach past the block.
    if (static_cast<WORD>(unsigned{pHeader->biPlanes} * pHeader->biBitCount) != dib.m_wBitCount)
        return Refuse();
    DibPicture result;
    result.nWidth = pHeader->biWidth;
    result.nHeight = pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight;
    result.wBitCount = dib.m_wBitCount;
    result.bBitFields = pHeader->biCompression == BI_BITFIELDS ? TRUE : FALSE;
    if (result.bBitFields)
        std::memcpy(result.dwMask, dib.m_dwMask, sizeof(result.dwMask));
    if (dib.m_wBitCount <= 8 && dib.m_pColorTable != nullptr)
        result.colors.assign(dib.m_pColorTable, dib.m_pColorTable + dib.m_nColors);
    result.rows.assign(dib.m_ppRows.get(), dib.m_ppRows.get() + result.nHeight);
    result.nXPelsPerMeter = pHeader->biXPelsPerMeter;
    result.nYPelsPerMeter = pHeader->biYPelsPerMeter;
    if (!IsWellFormed(result))
        return Refuse();
    picture = std::move(result);
    return TRUE;
}

BOOL DibPicture::FromPackedDib(const void* pDib, std::uint64_t cbDib, DibPicture& picture)
{
    if (pDib == nullptr || cbDib < sizeof(BITMAPINFOHEADER))
        return Refuse();
    BITMAPINFOHEADER header;
    std::memcpy(&header, pDib, sizeof(header));
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biPlanes != 1 || !IsValidBitCount(header.biBitCount))
        return Refuse();
    const bool bBitFields = header.biCompression == BI_BITFIELDS;
    if (header.biCompression != BI_RGB && !bBitFields)
        return Refuse();

    const auto* pBytes = static_cast<const BYTE*>(pDib);
    DibPicture result;
    result.nWidth = header.biWidth;
    result.nHeight = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    result.wBitCount = header.biBitCount;
    result.bBitFields = bBitFields ? TRUE : FALSE;
    result.nXPelsPerMeter = header.biXPelsPerMeter;
    result.nYPelsPerMeter = header.biYPelsPerMeter;

    std::uint64_t nOffset = sizeof(BITMAPINFOHEADER);
    if (bBitFields) {
        if (cbDib < nOffset + sizeof(result.dwMask))
            return Refuse();
        std::memcpy(result.dwMask, pBytes + nOffset, sizeof(result.dwMask));
        nOffset += sizeof(result.dwMask);
    }
    if (header.biBitCount <= 8) {
        const std::uint64_t nColors =
            header.biClrUsed != 0 ? header.biClrUsed : std::uint64_t{1} << header.biBitCount;
        if (nColors > (std::uint64_t{1} << header.biBitCount) ||
            cbDib < nOffset + nColors * sizeof(RGBQUAD))
            return Refuse();
        result.colors.resize(static_cast<std::size_t>(nColors));
        std::memcpy(result.colors.data(), pBytes + nOffset, result.colors.size() * sizeof(RGBQUAD));
        nOffset += nColors * sizeof(RGBQUAD);
    }
    const std::uint64_t nRowBytes = result.RowBytes();
    if (cbDib < nOffset ||
        (cbDib - nOffset) / nRowBytes < static_cast<std::uint64_t>(result.nHeight))
        return Refuse();
    const bool bTopDown = header.biHeight < 0;
    result.rows.resize(static_cast<std::size_t>(result.nHeight));
    for (LONG y = 0; y < result.nHeight; ++y) {
        const LONG nStored = bTopDown ? y : result.nHeight - 1 - y;
        result.rows[static_cast<std::size_t>(y)] =
            pBytes + nOffset + static_cast<std::uint64_t>(nStored) * nRowBytes;
    }
    if (!IsWellFormed(result))
        return Refuse();
    picture = std::move(result);
    return TRUE;
}

void CBitmapFileWriter::EncodeRunLengthRow(const BYTE* pRow, LONG nWidth, WORD wBitCount,
                                           bool bLast, std::vector<BYTE>& out)
{
    LONG x = 0;
    while (x < nWidth) {
        const LONG nRun = RunLength(pRow, x, nWidth, wBitCount, 255);
        if (nRun >= 3) {
            PutEncodedRun(out, nRun, PixelAt(pRow, x, wBitCount), wBitCount);
            x += nRun;
            continue;
        }
        // Gather pixels up to the next run of 3 or more, at most 255 of them.
        LONG nLiteral = 0;
        while (x + nLiteral < nWidth && nLiteral < 255 &&
               RunLength(pRow, x + nLiteral, nWidth, wBitCount, 3) < 3)
            ++nLiteral;
        if (nLiteral >= 3) {
            PutAbsoluteRun(out, pRow, x, nLiteral, wBitCount);
            x += nLiteral;
        } else {
            // An absolute run needs 3 pixels at least: one or two stragglers go as short runs.
            const LONG nShort = RunLength(pRow, x, nWidth, wBitCount, 2);
            PutEncodedRun(out, nShort, PixelAt(pRow, x, wBitCount), wBitCount);
            x += nShort;
        }
    }
    out.push_back(0);
    out.push_back(bLast ? 1 : 0);
}

std::vector<BYTE> CBitmapFileWriter::BuildFile(const DibPicture& picture) const
{
    FilePlan plan;
    if (!PlanFile(picture, *this, plan))
        return {};
    std::vector<BYTE> file;
    file.reserve(static_cast<std::size_t>(plan.nFileSize));
    EmitFile(picture, plan, [&file](const BYTE* p, std::size_t cb) {
        file.insert(file.end(), p, p + cb);
        return true;
    });
    return file;
}

BOOL CBitmapFileWriter::WriteTo(const DibPicture& picture, const ByteSink& sink) const
{
    FilePlan plan;
    if (!PlanFile(picture, *this, plan))
        return FALSE;
    if (!EmitFile(picture, plan, sink)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL CBitmapFileWriter::Write(LPCTSTR pszPath, const DibPicture& picture) const
{
    if (pszPath == nullptr || *pszPath == '\0') {
        errno = EINVAL;
        return Refuse();
    }
    FilePlan plan;
    if (!PlanFile(picture, *this, plan)) {
        errno = EINVAL;
        return FALSE;
    }
    return WriteFileReplacing(pszPath,
                              [&](const ByteSink& sink) { return EmitFile(picture, plan, sink); });
}

BOOL CBitmapFileWriter::Write(LPCTSTR pszPath, const CDibData& dib) const
{
    DibPicture picture;
    if (!DibPicture::FromDibData(dib, picture)) {
        errno = EINVAL;
        return FALSE;
    }
    return Write(pszPath, picture);
}

BOOL CBitmapFileWriter::WriteFileReplacing(LPCTSTR pszPath, const void* pData, std::size_t cb)
{
    if (pData == nullptr && cb != 0) {
        errno = EINVAL;
        return Refuse();
    }
    return WriteFileReplacing(pszPath, [pData, cb](const ByteSink& sink) {
        return cb == 0 || sink(static_cast<const BYTE*>(pData), cb);
    });
}

BOOL CBitmapFileWriter::WriteFileReplacing(LPCTSTR pszPath,
                                           const std::function<bool(const ByteSink&)>& produce)
{
    if (pszPath == nullptr || *pszPath == '\0') {
        errno = EINVAL;
        return Refuse();
    }
    // The temporary file lives beside the destination so that the rename stays on one file
    // system and is atomic.
    const std::string path(pszPath);
    const std::size_t nSlash = path.rfind('/');
    const std::string folder =
        nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
    const std::string name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
    if (name.empty()) {
        errno = EISDIR;
        return Refuse();
    }
    struct stat replaced {};
    const bool bReplaces = ::stat(pszPath, &replaced) == 0 && S_ISREG(replaced.st_mode);
    CTempFile temp(folder + "." + name + ".tmp-");
    if (!temp.Create())
        return FailWrite();
    const ByteSink sink = [&temp](const BYTE* p, std::size_t cb) { return temp.Put(p, cb); };
    if (!produce(sink) || !temp.Finish(bReplaces ? &replaced : nullptr) || !temp.RenameTo(pszPath))
        return FailWrite();
    return TRUE;
}
