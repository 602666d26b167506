// CBitmapFileWriter: writes one picture as a ".bmp" file, for tests and tools (the program itself
// never writes pictures).
//
// A file is the 14-byte BITMAPFILEHEADER ("BM", bfSize, bfOffBits), the info header (the 40-byte
// BITMAPINFOHEADER unless the picture asks for another version), the channel masks after a
// 40-byte header when the picture uses BI_BITFIELDS, the colour table, then the pixel rows, each
// padded to 4 bytes, bottom-up or top-down. At 8 and 4 bits the rows can be run-length encoded
// (BI_RLE8, BI_RLE4; always bottom-up, as the format requires).
//
// Files are written through a temporary file in the destination's folder that is renamed over
// the destination only once it is complete, so a failed write never leaves a half-written file
// and never disturbs a file already there. A file is written row by row, so writing holds no copy
// of the picture. Failures are reported by results: FALSE or an empty vector, with the thread's
// last-error code set; nothing throws.
#pragma once

#include "platform/win32/PixelFormat.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <functional>
#include <vector>

class CDibData;

// Takes the next cb bytes of a file being written, in order; false stops the writing.
using ByteSink = std::function<bool(const BYTE* pData, std::size_t cb)>;

// One uncompressed picture to write. Nothing of the pixels is owned: rows point into the
// caller's memory and must stay valid while the picture is written.
struct DibPicture {
    LONG nWidth = 0;             // pixels, > 0
    LONG nHeight = 0;            // rows, > 0 (the row order is the writer's choice)
    WORD wBitCount = 0;          // 1, 2, 4, 8, 16, 24 or 32
    BOOL bBitFields = FALSE;     // BI_BITFIELDS with dwMask (16 and 32 bits only)
    DWORD dwMask[3] = {0, 0, 0}; // red, green, blue masks when bBitFields
    std::vector<RGBQUAD>
        colors; // the colour table: 1 to 2^bits entries at 8 bits or less, none above
    std::vector<const BYTE*> rows; // row y counted from the top; each holds RowBytes() bytes
    LONG nXPelsPerMeter = 0;
    LONG nYPelsPerMeter = 0;
    // The info header's version, by its size: 12 (BITMAPCOREHEADER: 1, 4, 8 or 24 bits, at most
    // 65535 x 65535, bottom-up, no compression, 3-byte table entries), 16 and 64 (OS/2 2.x; the
    // short form without compression; no bit fields), 40, 52 (masks inside), 56 (masks and alpha
    // inside), 108 (BITMAPV4HEADER) or 124 (BITMAPV5HEADER). Headers of 52 bytes or more (but 64)
    // hold dwMask, and from 56 dwAlphaMask, whatever the compression.
    DWORD dwHeaderSize = 40;
    // The alpha mask: inside headers of 56 bytes or more; after a 40-byte header it makes the
    // file BI_ALPHABITFIELDS with four masks (bit fields only). 0 in every other header.
    DWORD dwAlphaMask = 0;
    // The header's bytes after its masks, written as they are (zeros where it is shorter): the
    // colour space, endpoints, gamma and (V5) intent and profile fields of a 108- or 124-byte
    // header from its byte 56, the OS/2 fields of a 64-byte header from its byte 40. None for the
    // other sizes. A V5 profile's data is not written: its offset and size should be 0.
    std::vector<BYTE> headerTail;

    // Where headerTail starts in an info header of this size: 56 for 108 and 124 bytes, 40 for
    // 64; 0 for the sizes that have no tail.
    static std::size_t HeaderTailOffset(DWORD dwHeaderSize);

    // Bytes per stored row (RowBytes64 of the width and depth); 0 without columns.
    std::uint64_t RowBytes() const;

    // Describes the picture of an attached CDibData (its header, masks, table and row table).
    // A picture loaded from a run-length file is described by its decompressed rows. FALSE with
    // ERROR_INVALID_PARAMETER when the object has no row table, when its planes x bit count is not
    // its depth (rows sized for fewer bits) or when its header is not one this writer takes.
    static BOOL FromDibData(const CDibData& dib, DibPicture& picture);

    // Describes the picture of a packed DIB: a 40-byte BITMAPINFOHEADER, masks when BI_BITFIELDS,
    // the colour table (biClrUsed entries, or 2^bits when 0, at 8 bits or less), then the rows in
    // the order the height's sign gives. FALSE with ERROR_INVALID_PARAMETER when the header is not
    // uncompressed 1 to 32 bits in one plane or when cbDib is shorter than the layout it describes.
    static BOOL FromPackedDib(const void* pDib, std::uint64_t cbDib, DibPicture& picture);
};

class CBitmapFileWriter {
public:
    enum RowOrder { rowsBottomUp, rowsTopDown };
    enum Encoding { encodeNone, encodeRunLength };

    CBitmapFileWriter() = default;
    CBitmapFileWriter(RowOrder order, Encoding encoding) : m_order(order), m_encoding(encoding) {}

    // The whole file as bytes. Empty with ERROR_INVALID_PARAMETER when the picture is malformed
    // (see DibPicture), when its header version cannot hold it, when run-length encoding is asked
    // for at a depth other than 8 or 4 bits, together with top-down rows or in a header without
    // a compression field, or when the file would exceed 4 GB.
    std::vector<BYTE> BuildFile(const DibPicture& picture) const;

    // BuildFile's bytes handed to sink in order: the headers, masks and colour table in one
    // piece, then one row at a time (run-length rows are encoded twice: once for the file's size,
    // once for the sink). A picture BuildFile refuses is refused with ERROR_INVALID_PARAMETER
    // before the sink is called; FALSE with ERROR_WRITE_FAULT when the sink returns false.
    BOOL WriteTo(const DibPicture& picture, const ByteSink& sink) const;

    // Writes BuildFile's bytes to pszPath through a temporary file renamed into place, row by
    // row. Fails as WriteFileReplacing does; a null or empty path or a picture BuildFile refuses
    // fails with ERROR_INVALID_PARAMETER and errno EINVAL, before anything is written.
    BOOL Write(LPCTSTR pszPath, const DibPicture& picture) const;
    BOOL Write(LPCTSTR pszPath, const CDibData& dib) const;

    // Writes cb bytes to pszPath through a temporary file in the same folder, flushed and then
    // renamed over pszPath. A file it replaces keeps its mode (and its owner and group where the
    // system lets them be given); a new file gets 0666 less the umask. On failure the temporary
    // file is removed, pszPath is untouched, the last error is ERROR_INVALID_PARAMETER,
    // ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED and errno holds the system's reason.
    static BOOL WriteFileReplacing(LPCTSTR pszPath, const void* pData, std::size_t cb);
    // The same for bytes that produce hands, in order, to the sink it is given, which writes them
    // to the temporary file through a buffer of 64 KiB. When produce returns false nothing is
    // renamed and the temporary file is removed; errno then holds what produce or the failed
    // write left in it.
    static BOOL WriteFileReplacing(LPCTSTR pszPath,
                                   const std::function<bool(const ByteSink&)>& produce);

    // The run-length encoding of one row of nWidth pixels at 8 (BI_RLE8) or 4 bits (BI_RLE4),
    // ending with an end-of-line mark (or the end-of-bitmap mark when bLast). Runs of 3 or more
    // equal pixels become encoded runs, other pixels absolute runs of 3 or more (padded to a
    // 16-bit boundary); shorter leftovers become encoded runs of 1 or 2.
    static void EncodeRunLengthRow(const BYTE* pRow, LONG nWidth, WORD wBitCount, bool bLast,
                                   std::vector<BYTE>& out);

    RowOrder m_order = rowsBottomUp;
    Encoding m_encoding = encodeNone;
};
