/*
 * Checks how CDibData takes a picture from a GDI bitmap with CreateFromBitmap and writes it back
 * with CopyToBitmap. MakeSection builds a DIB section with random pixels whose memory the test can
 * read directly, so pictures are compared byte by byte, in rows counted from the top. The handle
 * then goes to a CBitmap, which owns it from there on. Counts and ExpectNothingLeft work as a pair
 * around a block or a call: whatever is made between them must be destroyed before the second one
 * runs.
 */
#include "tests/dib/DibTestSupport.h"

#include "dib/DibData.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace dibtest;

// A view of a DIB section's memory that owns nothing: copying it copies pointers, and pBits can be
// used only while the bitmap exists.
struct Section {
    HBITMAP hBitmap = nullptr;
    BYTE* pBits = nullptr;
    size_t nRowBytes = 0;
    int nRows = 0;
    bool bBottomUp = true;
    size_t Size() const { return nRowBytes * size_t(nRows); }
    // Takes y from the top of the picture whatever the order in memory: with 5 bottom-up rows, row
    // 0 is the last one stored, at 4 * nRowBytes.
    const BYTE* Row(int y) const
    {
        return pBits + nRowBytes * size_t(bBottomUp ? nRows - 1 - y : y);
    }
};

// A DIB section of the shape with random pixels that its format can name: indices inside the
// table, values inside the masks; the row padding stays zero.
Section MakeSection(const SDibShape& shape, std::mt19937& rng)
{
    const std::vector<BYTE> info = PackedDib(shape);
    Section s;
    void* pvBits = nullptr;
    s.hBitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                 DIB_RGB_COLORS, &pvBits, nullptr, 0);
    s.pBits = static_cast<BYTE*>(pvBits);
    s.nRowBytes = size_t(RowBytes(shape.nWidth, shape.wBits));
    s.nRows = Rows(shape.nHeight);
    s.bBottomUp = shape.nHeight > 0;
    // After a failed creation no pixel is written.
    if (s.pBits == nullptr)
        return s;
    // A zero dwLimit stands for the full 32-bit range, which dwMask then trims. So 9 colours give
    // values 0 to 8, 5-5-5 gives 0 to 0x7FFF, plain 32 bits leaves the high byte zero, and
    // 10-10-10 keeps the low 30 bits.
    DWORD dwLimit = 0;
    DWORD dwMask = 0xFFFFFFFF;
    if (shape.wBits <= 8)
        dwLimit = shape.dwClrUsed != 0 ? shape.dwClrUsed : 1u << shape.wBits;
    else if (shape.dwCompression == BI_BITFIELDS)
        dwMask = shape.adwMasks[0] | shape.adwMasks[1] | shape.adwMasks[2];
    else
        dwLimit = shape.wBits == 16 ? 0x8000 : 0x1000000;
    std::uniform_int_distribution<DWORD> value(0, dwLimit != 0 ? dwLimit - 1 : 0xFFFFFFFF);
    // Here y counts rows in memory, not from the top; for random values the order does not matter.
    for (int y = 0; y < s.nRows; ++y)
        for (int x = 0; x < shape.nWidth; ++x)
            ModelSet(s.pBits + s.nRowBytes * size_t(y), shape.wBits, x, value(rng) & dwMask);
    return s;
}

struct FormatCase {
    const char* name;
    WORD wBits;
    DWORD dwCompression;
    DWORD adwMasks[3];
    DWORD dwClrUsed;
};

// The 9- and 20-colour formats have tables shorter than their depth allows; 5-6-5 and 10-10-10
// have masks that do not fall on whole bytes.
const FormatCase s_aFormats[] = {
    {"1 bit", 1, BI_RGB, {}, 0},
    {"4 bits", 4, BI_RGB, {}, 0},
    {"4 bits, 9 colours", 4, BI_RGB, {}, 9},
    {"8 bits", 8, BI_RGB, {}, 0},
    {"8 bits, 20 colours", 8, BI_RGB, {}, 20},
    {"16 bits 5-5-5", 16, BI_RGB, {}, 0},
    {"16 bits 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0},
    {"24 bits", 24, BI_RGB, {}, 0},
    {"32 bits", 32, BI_RGB, {}, 0},
    {"32 bits bit fields", 32, BI_BITFIELDS, {0x00FF0000, 0x0000FF00, 0x000000FF}, 0},
    {"32 bits 10-10-10", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0},
};

// The shape of a format case, with a random colour table at 8 bits or less.
SDibShape ShapeOf(const FormatCase& f, LONG nWidth, LONG nHeight, std::mt19937& rng)
{
    SDibShape shape;
    shape.nWidth = nWidth;
    shape.nHeight = nHeight;
    shape.wBits = f.wBits;
    shape.dwCompression = f.dwCompression;
    shape.dwClrUsed = f.dwClrUsed;
    std::copy(std::begin(f.adwMasks), std::end(f.adwMasks), shape.adwMasks);
    // The table gets as many entries as the header counts, 9 for the 9-colour format, and the full
    // 1 << wBits when that count is zero.
    if (f.wBits <= 8)
        shape.table = RandomTable(rng, f.dwClrUsed != 0 ? f.dwClrUsed : 1u << f.wBits);
    return shape;
}

// Reads a section into a DIB, writes it back and expects the same bytes. Since a write that did
// nothing would pass as well, one pixel is then changed and must show up in the section.
TEST(CreateFromBitmap, EverySectionFormatRoundTripsUnchanged)
{
    std::mt19937 rng(17);
    for (const FormatCase& f : s_aFormats) {
        for (LONG nHeight : {5, -5}) {
            SCOPED_TRACE(testing::Message() << f.name << ", height " << nHeight);
            // Taken outside the inner block, whose end destroys the bitmap and the DIB; only after
            // that can the counts be compared.
            const Counts before;
            {
                const SDibShape shape = ShapeOf(f, 11, nHeight, rng);
                const Section section = MakeSection(shape, rng);
                ASSERT_NE(section.hBitmap, nullptr);
                CBitmap bitmap;
                bitmap.Attach(section.hBitmap);
                const std::vector<BYTE> original(section.pBits, section.pBits + section.Size());

                CDibData dib;
                ASSERT_TRUE(dib.CreateFromBitmap(&bitmap));
                const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
                EXPECT_EQ(h.biWidth, 11);
                EXPECT_EQ(h.biHeight, nHeight) << "the section's own header, orientation included";
                EXPECT_EQ(h.biBitCount, f.wBits);
                EXPECT_EQ(h.biCompression, f.dwCompression);
                for (int y = 0; y < section.nRows; ++y)
                    ASSERT_EQ(std::memcmp(dib.m_ppRows[y], section.Row(y), section.nRowBytes), 0)
                        << "row " << y << " counted from the top";
                for (size_t i = 0; i < shape.table.size(); ++i) {
                    ASSERT_LT(i, dib.m_nColors);
                    // Three bytes are compared, blue, green and red; the fourth, rgbReserved,
                    // carries no colour.
                    EXPECT_EQ(std::memcmp(&dib.m_pColorTable[i], &shape.table[i], 3), 0)
                        << "entry " << i;
                }
                if (f.dwCompression == BI_BITFIELDS) {
                    for (int i = 0; i < 3; ++i)
                        EXPECT_EQ(dib.m_dwMask[i], f.adwMasks[i]) << "mask " << i;
                }

                ASSERT_TRUE(dib.CopyToBitmap(&bitmap));
                EXPECT_EQ(std::memcmp(section.pBits, original.data(), original.size()), 0)
                    << "writing the DIB back changes nothing";

                // And the write really writes: one changed pixel comes out in the section alone.
                const DWORD dwOld = dib.GetPixelValue(3, 1);
                // The new value must differ from the old one and still be valid in the format. One
                // bit flips; a palette index moves on by one and wraps, so 8 becomes 0 with 9
                // colours; deeper pixels flip their low five bits, which lie inside the blue
                // channel of each deeper format in the table.
                const DWORD dwNew = f.wBits == 1   ? 1 - dwOld
                                    : f.wBits <= 8 ? (dwOld + 1) % dib.m_nColors
                                                   : (dwOld ^ 0x0000001F);
                ASSERT_TRUE(dib.SetPixelValue(3, 1, dwNew));
                ASSERT_TRUE(dib.CopyToBitmap(section.hBitmap));
                for (int y = 0; y < section.nRows; ++y)
                    ASSERT_EQ(std::memcmp(dib.m_ppRows[y], section.Row(y), section.nRowBytes), 0)
                        << "row " << y;
                EXPECT_NE(std::memcmp(section.pBits, original.data(), original.size()), 0);
            }
            ExpectNothingLeft(before);
        }
    }
}

// A section's block is a zero-filled one with the picture in it, even when its memory is that of
// a freed block left dirty: row padding, part-used last bytes and the bytes after the rows read 0.
TEST(CreateFromBitmap, ASectionsBlockHoldsOnlyThePictureAndZerosOverReusedMemory)
{
    std::mt19937 rng(23);
    for (const FormatCase& f : s_aFormats) {
        // Width 33: a part-used last byte at 1 bit, row padding at every depth but 32; width 64:
        // rows that their pixels fill exactly at every depth.
        for (const LONG nWidth : {LONG{33}, LONG{64}}) {
            SCOPED_TRACE(testing::Message() << f.name << ", width " << nWidth);
            const Counts before;
            {
                // The height makes the block large enough (1 MiB or more) for the platform to reuse
                // a freed block's memory.
                const SDibShape shape =
                    ShapeOf(f, nWidth, LONG((1u << 20) / RowBytes(nWidth, f.wBits) + 1), rng);
                // The + 1 in the height above makes up for the division rounding down: at 24 bits
                // and width 33 a row is 100 bytes, so 10485 rows give 1048500 bytes, and it takes
                // 10486 to pass the 1048576 of 1 MiB.
                const Section section = MakeSection(shape, rng);
                ASSERT_NE(section.hBitmap, nullptr);
                CBitmap bitmap;
                bitmap.Attach(section.hBitmap);

                // The size is measured on a first conversion, which is destroyed at the end of its
                // scope; the dirty block is then allocated at just this size.
                SIZE_T nBlockSize = 0;
                {
                    CDibData first;
                    ASSERT_TRUE(first.CreateFromBitmap(&bitmap));
                    nBlockSize = GlobalSize(first.m_hDib);
                }
                // A block of that size, every byte 0xA5, freed: the next one reuses its memory.
                const HGLOBAL hDirty = GlobalAlloc(GMEM_MOVEABLE, nBlockSize);
                ASSERT_NE(hDirty, nullptr);
                std::memset(GlobalLock(hDirty), 0xA5, nBlockSize);
                GlobalUnlock(hDirty);
                ASSERT_EQ(GlobalFree(hDirty), nullptr);

                CDibData dib;
                ASSERT_TRUE(dib.CreateFromBitmap(&bitmap));
                ASSERT_EQ(GlobalSize(dib.m_hDib), nBlockSize);
                for (int y = 0; y < section.nRows; ++y)
                    ASSERT_EQ(std::memcmp(dib.m_ppRows[y], section.Row(y), section.nRowBytes), 0)
                        << "row " << y << ", its padding included";
                const auto* pBlock = reinterpret_cast<const BYTE*>(dib.m_pInfoHeader);
                // Counted from the block's start: header, masks or table, then the rows.
                // GlobalSize may report more than that; if it does not, the loop below has nothing
                // to check.
                const size_t nRowsEnd = size_t(dib.m_pBits - pBlock) + section.Size();
                for (size_t i = nRowsEnd; i < nBlockSize; ++i)
                    ASSERT_EQ(pBlock[i], 0) << "byte " << i << " after the rows";
            }
            ExpectNothingLeft(before);
        }
    }
}

// A device bitmap has no DIB header to copy, so the DIB must come with one made for it: bottom-up,
// 32 bits, with three mask words between header and rows.
TEST(CreateFromBitmap, ADeviceBitmapReadsAsBitFieldsWithThePlatformsMasks)
{
    const Counts before;
    {
        // Top-down rows of 0x00RRGGBB words.
        const DWORD pixels[2][3] = {{0x00FF0000, 0x0000FF00, 0x000000FF},
                                    {0x00123456, 0x00000000, 0x00FFFFFF}};
        CBitmap bitmap;
        bitmap.Attach(CreateBitmap(3, 2, 1, 32, pixels));
        ASSERT_NE(bitmap.GetSafeHandle(), nullptr);
        CDibData dib;
        ASSERT_TRUE(dib.CreateFromBitmap(&bitmap));
        const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
        EXPECT_EQ(h.biCompression, BI_BITFIELDS);
        EXPECT_EQ(h.biBitCount, 32);
        EXPECT_EQ(h.biHeight, 2) << "bottom-up";
        EXPECT_EQ(h.biSizeImage, 24u);
        const auto* pMasks = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(&h) + 40);
        EXPECT_EQ(pMasks[0], 0x00FF0000u);
        EXPECT_EQ(pMasks[1], 0x0000FF00u);
        EXPECT_EQ(pMasks[2], 0x000000FFu);
        // The header's 40 bytes and the masks' 3 * 4 put the rows at offset 52.
        EXPECT_EQ(dib.m_pBits, reinterpret_cast<const BYTE*>(&h) + 52)
            << "the rows follow the masks";
        EXPECT_GE(GlobalSize(dib.m_hDib), 52u + 24u);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The words are 0x00RRGGBB while a COLORREF has red in the low byte, so the
                // channels are taken apart: 0x00123456 must read as RGB(0x12, 0x34, 0x56).
                const DWORD v = pixels[y][x];
                EXPECT_EQ(dib.GetPixel(x, y), RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v)))
                    << x << ", " << y;
            }

        ASSERT_TRUE(dib.SetPixel(1, 1, RGB(1, 2, 3)));
        ASSERT_TRUE(dib.CopyToBitmap(&bitmap));
        LONG lStride = 0;
        const auto* pSurface = static_cast<const BYTE*>(
            GetDeviceBitmapSurface(static_cast<HBITMAP>(bitmap.GetSafeHandle()), &lStride));
        ASSERT_NE(pSurface, nullptr);
        DWORD dwWritten = 0;
        // The surface is read as top-down: one stride and one 4-byte pixel lead to (1, 1), the
        // pixel set above.
        std::memcpy(&dwWritten, pSurface + lStride + 4, 4);
        EXPECT_EQ(dwWritten & 0x00FFFFFF, 0x00010203u);
    }
    ExpectNothingLeft(before);
}

// A refusal must return FALSE, set its code and leave both DIBs as they were: the empty one still
// empty, the filled one with the same handle and pixel.
TEST(CreateFromBitmap, ReportsEachRefusalWithItsCodeAndLeavesNothingBehind)
{
    std::mt19937 rng(1);
    SDibShape shape;
    shape.nWidth = 4;
    shape.nHeight = 2;
    shape.wBits = 8;
    shape.table = RandomTable(rng, 256);
    const Section section = MakeSection(shape, rng);
    ASSERT_NE(section.hBitmap, nullptr);
    CBitmap valid;
    valid.Attach(section.hBitmap);
    CBitmap noHandle;
    // Created and deleted at once, to get a handle value that no longer names a bitmap.
    HBITMAP hDeleted = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_TRUE(DeleteObject(hDeleted));
    CBitmap stale;
    stale.Attach(hDeleted);

    CDibData attached;
    ASSERT_TRUE(attached.CreateFromBitmap(&valid));
    const HGLOBAL hAttached = attached.m_hDib;
    const DWORD dwPixel = attached.GetPixelValue(1, 1);

    struct Case {
        const char* name;
        CDibData* pDib;
        CBitmap* pBitmap;
        DWORD dwError;
    };
    CDibData empty;
    // The last three cases pin the order of the checks: a null bitmap or handle is reported before
    // the DIB's own state, so ERROR_ALREADY_INITIALIZED comes with the valid bitmap. A missing
    // handle and a deleted one get different codes.
    const Case cases[] = {
        {"null bitmap", &empty, nullptr, ERROR_INVALID_PARAMETER},
        {"no handle", &empty, &noHandle, ERROR_INVALID_HANDLE},
        {"deleted handle", &empty, &stale, ERROR_INVALID_PARAMETER},
        {"attached, valid bitmap", &attached, &valid, ERROR_ALREADY_INITIALIZED},
        {"attached, null bitmap", &attached, nullptr, ERROR_INVALID_PARAMETER},
        {"attached, no handle", &attached, &noHandle, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts before;
        SetLastError(0);
        EXPECT_FALSE(c.pDib->CreateFromBitmap(c.pBitmap));
        EXPECT_EQ(GetLastError(), c.dwError);
        ExpectNothingLeft(before);
    }
    EXPECT_EQ(empty.m_hDib, nullptr);
    EXPECT_EQ(attached.m_hDib, hAttached) << "the attached DIB is untouched";
    EXPECT_EQ(attached.GetPixelValue(1, 1), dwPixel);
    // Lets go of the dead handle, so that the CBitmap's destructor does not try to delete it a
    // second time.
    stale.Detach();
}

TEST(CopyToBitmap, ReportsEachRefusalWithItsCodeAndNeverTakesTheHandle)
{
    std::mt19937 rng(2);
    SDibShape shape;
    shape.nWidth = 3;
    shape.nHeight = 3;
    shape.wBits = 24;
    const Section section = MakeSection(shape, rng);
    ASSERT_NE(section.hBitmap, nullptr);
    CBitmap valid;
    valid.Attach(section.hBitmap);
    CBitmap noHandle;
    CDibData empty;
    CDibData attached;
    ASSERT_TRUE(attached.CreateFromBitmap(&valid));

    // A marker set before each call. An empty DIB with a valid bitmap is refused without an error
    // code, and finding the marker still in place is what shows it.
    const DWORD dwUntouched = 0xC0DE;
    struct Case {
        const char* name;
        const CDibData* pDib;
        CBitmap* pBitmap;
        DWORD dwError;
    };
    const Case cases[] = {
        {"empty, null bitmap", &empty, nullptr, ERROR_INVALID_PARAMETER},
        {"empty, no handle", &empty, &noHandle, ERROR_INVALID_HANDLE},
        {"empty, valid bitmap", &empty, &valid, dwUntouched},
        {"attached, null bitmap", &attached, nullptr, ERROR_INVALID_PARAMETER},
        {"attached, no handle", &attached, &noHandle, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts before;
        SetLastError(dwUntouched);
        EXPECT_FALSE(c.pDib->CopyToBitmap(c.pBitmap));
        EXPECT_EQ(GetLastError(), c.dwError);
        ExpectNothingLeft(before);
    }

    const Counts before;
    SetLastError(0);
    // The typed null picks the handle overload; a bare nullptr would fit the CBitmap pointer just
    // as well and be ambiguous.
    EXPECT_FALSE(attached.CopyToBitmap(HBITMAP{nullptr}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(attached.CopyToBitmap(section.hBitmap));
    // GetObjectType returns zero for a handle that no longer names an object, so this shows that
    // the bitmap is still alive.
    EXPECT_EQ(GetObjectType(section.hBitmap), DWORD(OBJ_BITMAP))
        << "the handle form neither deletes";
    EXPECT_EQ(valid.GetSafeHandle(), section.hBitmap) << "nor keeps the handle";
    ExpectNothingLeft(before);
}

// A section laid out as the DIB (rows its pixels fill, the same size and row order) gets what
// SetDIBits writes into it, whether its colours or masks are the DIB's or not.
TEST(CopyToBitmap, ASectionOfTheSameLayoutGetsWhatSetDIBitsWrites)
{
    std::mt19937 rng(29);
    for (const FormatCase& f : s_aFormats) {
        for (const bool bSameMeaning : {true, false}) {
            // Plain 16, 24 and 32 bits have neither table nor masks to vary, so they run only the
            // pass with the same colours.
            if (!bSameMeaning && f.wBits > 8 && f.dwCompression != BI_BITFIELDS)
                continue; // no other meaning of the values at this layout
            SCOPED_TRACE(testing::Message()
                         << f.name << (bSameMeaning ? ", same" : ", other") << " colours");
            const Counts before;
            {
                const SDibShape shape = ShapeOf(f, 64, -5, rng);
                // Keeps size, depth and row order but gives the values other colours: a new random
                // table of equal length, or reversed masks, which swap red and blue (5-6-5 becomes
                // 0x001F, 0x07E0, 0xF800). Copying the bytes as they are would then not match
                // SetDIBits, which converts colours.
                SDibShape other = shape;
                if (!bSameMeaning && f.wBits <= 8)
                    other.table = RandomTable(rng, shape.table.size());
                else if (!bSameMeaning)
                    std::reverse(std::begin(other.adwMasks), std::end(other.adwMasks));
                const Section source = MakeSection(shape, rng);
                const Section written = MakeSection(other, rng);
                // Starts with other random pixels than written, so matching rows come from the two
                // writes and not from equal contents beforehand.
                const Section expected = MakeSection(other, rng);
                CBitmap sourceBitmap, writtenBitmap, expectedBitmap;
                sourceBitmap.Attach(source.hBitmap);
                writtenBitmap.Attach(written.hBitmap);
                expectedBitmap.Attach(expected.hBitmap);

                CDibData dib;
                ASSERT_TRUE(dib.CreateFromBitmap(&sourceBitmap));
                ASSERT_TRUE(dib.CopyToBitmap(&writtenBitmap));
                ASSERT_NE(SetDIBits(nullptr, expected.hBitmap, 0, UINT(expected.nRows), dib.m_pBits,
                                    reinterpret_cast<const BITMAPINFO*>(dib.m_pInfoHeader),
                                    DIB_RGB_COLORS),
                          0);
                for (int y = 0; y < written.nRows; ++y)
                    ASSERT_EQ(std::memcmp(written.Row(y), expected.Row(y), written.nRowBytes), 0)
                        << "row " << y;
            }
            ExpectNothingLeft(before);
        }
    }
}

// The DIB has 2 rows and the target 6, so the copy has to stop at the DIB's height and leave the
// rest alone.
TEST(CopyToBitmap, ATallerTargetGetsOnlyTheRowsTheDibHas)
{
    std::mt19937 rng(4);
    SDibShape small;
    small.nWidth = 4;
    small.nHeight = -2;
    small.wBits = 32;
    const Section source = MakeSection(small, rng);
    SDibShape tall = small;
    tall.nHeight = -6;
    const Section target = MakeSection(tall, rng);
    ASSERT_NE(source.hBitmap, nullptr);
    ASSERT_NE(target.hBitmap, nullptr);
    CBitmap sourceBitmap;
    sourceBitmap.Attach(source.hBitmap);
    CBitmap targetBitmap;
    targetBitmap.Attach(target.hBitmap);
    const std::vector<BYTE> before(target.pBits, target.pBits + target.Size());

    CDibData dib;
    ASSERT_TRUE(dib.CreateFromBitmap(&sourceBitmap));
    EXPECT_TRUE(dib.CopyToBitmap(&targetBitmap));
    EXPECT_EQ(std::memcmp(target.Row(0), source.Row(0), 16), 0);
    EXPECT_EQ(std::memcmp(target.Row(1), source.Row(1), 16), 0);
    // Four 32-bit pixels make a row of 16 bytes. The target is top-down, so rows 2 to 5 lie in one
    // piece from byte 32, and a single comparison of 4 * 16 bytes covers them.
    EXPECT_EQ(std::memcmp(target.Row(2), before.data() + 32, 4 * 16), 0)
        << "rows below the DIB's stay";
}

} // namespace
