// Headers that once made the bitmap class loop, over-read, allocate without bound or change
// pixels it was not asked to: each case is the smallest block that showed the fault.
#include "tests/dib/DibTestSupport.h"

#include "platform/win32/GdiObjectOwner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace dibtest;

namespace {

// A block of nBytes (zero-filled) that starts with the header and then the given DWORDs.
std::vector<BYTE> RawDib(const BITMAPINFOHEADER& h, std::size_t nBytes,
                         const std::vector<DWORD>& after = {})
{
    std::vector<BYTE> bytes(std::max(nBytes, sizeof h + 4 * after.size()), 0);
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!after.empty())
        std::memcpy(bytes.data() + sizeof h, after.data(), 4 * after.size());
    return bytes;
}

} // namespace

TEST(HostileHeader, AttachRefusesWhatNoPixelCanHoldAndRowsOfNoBytes)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        // A fill value that differs from the seed's yet is stored as it: the fill never ended.
        {"16-bit masks above bit 15",
         RawDib(Header(4, 4, 16, BI_BITFIELDS), 40 + 12 + 32, {0xFF0000, 0xFF00, 0})},
        {"32-bit masks at 8 bits",
         RawDib(Header(4, 1, 8, BI_BITFIELDS), 40 + 12 + 1024 + 4, {0x100, 0, 0})},
        // planes x bits = 65536 wraps to rows of 0 bytes: 2^31 - 1 rows "fit" 52 bytes.
        {"rows of 0 bytes", RawDib(Header(1, 0x7FFFFFFF, 256, BI_RGB, 0, 0, 256), 52)},
    };
    const SIZE_T nBlocks = GlobalBlockCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibData dib;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(AttachBytes(dib, c.bytes));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        EXPECT_EQ(dib.m_hDib, nullptr);
    }
    EXPECT_EQ(GlobalBlockCount(), nBlocks);
}

TEST(HostileHeader, PlanesTimesBitsIsComputedWithoutOverflow)
{
    // 65535 x 65535 overflowed an int; unsigned it is 1 modulo 65536, a 1-bit picture.
    CDibData dib;
    ASSERT_TRUE(AttachBytes(dib, RawDib(Header(8, 1, 0xFFFF, BI_RGB, 0, 0, 0xFFFF), 40 + 8 + 4)));
    EXPECT_EQ(dib.m_wBitCount, 1);
}

TEST(HostileHeader, PhantomRowsAreNeitherConvertedNorQuantised)
{
    // An unknown compression with 4 bytes of data attaches without a row table; its
    // 65536 x 16384 pixels are not there to walk.
    const BITMAPINFOHEADER h = Header(65536, 16384, 1, 7, 4);
    CDibData dib;
    ASSERT_TRUE(AttachBytes(dib, RawDib(h, 40 + 8 + 4)));
    ASSERT_FALSE(dib.HasRows());
    const SIZE_T nBlocks = GlobalBlockCount();
    for (WORD wBits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(wBits);
        EXPECT_EQ(std::unique_ptr<CDibData>(dib.ConvertBitCount(wBits)), nullptr);
        EXPECT_EQ(GlobalBlockCount(), nBlocks) << "nothing allocated";
    }
    RGBQUAD colors[16];
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(dib.GetOptimalPalette(colors, 16, 8), 0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

TEST(HostileHeader, AHeaderRaisedInPlaceIsNotHandedToTheGdi)
{
    // biClrUsed raised beyond the block: RebuildRowTable drops colours and rows, and the GDI
    // would read the header's table and rows past the block.
    auto pDib = MakeDib(DibShape(4, 4, 8));
    ASSERT_TRUE(pDib);
    pDib->m_pInfoHeader->biClrUsed = 1000;
    pDib->RebuildRowTable();
    const SIZE_T nObjects = GdiObjectCount();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(pDib->CreateSectionBitmap(), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    const CGdiObjectOwner section(CreateBitmap(4, 4, 1, 32, nullptr));
    EXPECT_FALSE(pDib->CopyToBitmap(section.GetBitmap()));
    EXPECT_EQ(GdiObjectCount(), nObjects + 1);
}
