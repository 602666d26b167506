/*
 * Checks how a packed bitmap block is measured, attached, released and attached again. CDibLayout
 * works out offsets and sizes from a header alone, and CDibData::Attach has to agree with it about
 * the smallest block that will do. While attached, the object holds one lock on the block and
 * keeps pointers into it (header, colour table, pixels), so those last until Detach or Destroy.
 * Failures are told apart by the last error, which is why a known value is set before the calls
 * whose error is checked. Block and lock counts then show what a refusal or a release leaves
 * behind.
 */
#include "dib/DibLayout.h"
#include "tests/dib/DibTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace dibtest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Some compilers define __SANITIZE_ADDRESS__, others answer __has_feature. The second question
// needs its own nested #if, because a preprocessor without __has_feature could not parse the call
// even behind a defined() check on the same line.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

std::vector<BYTE> BytesOf(const BITMAPINFOHEADER& h, std::size_t nSize)
{
    // The buffer starts no shorter than the header so that the copy stays inside it; the resize
    // then brings it to the size asked for. Whatever lies past the header is zero, so masks,
    // colours and pixels in these blocks read as 0.
    std::vector<BYTE> bytes(std::max(nSize, sizeof h));
    std::memcpy(bytes.data(), &h, sizeof h);
    bytes.resize(nSize);
    return bytes;
}

// Every field of an empty object is zero or null.
::testing::AssertionResult IsEmpty(const CDibData& dib)
{
    const bool bEmpty =
        dib.m_hDib == nullptr && dib.m_pInfoHeader == nullptr && dib.m_pBits == nullptr &&
        dib.m_ppRows == nullptr && dib.m_pColorTable == nullptr && dib.m_wBitCount == 0 &&
        dib.m_nColors == 0 && dib.m_dwMask[0] == 0 && dib.m_dwMask[1] == 0 &&
        dib.m_dwMask[2] == 0 && dib.m_wShift[0] == 0 && dib.m_wShift[1] == 0 &&
        dib.m_wShift[2] == 0 && dib.m_wLoss[0] == 0 && dib.m_wLoss[1] == 0 && dib.m_wLoss[2] == 0;
    return bEmpty ? ::testing::AssertionSuccess()
                  : ::testing::AssertionFailure() << "a field is still set";
}

} // namespace

// Rows are padded to 4 bytes: 33 pixels of 1 bit need 33 bits, so 8 bytes. A product of planes and
// bits that is no real depth is read at the next one up (0 as 1, 3 as 4, 12 as 16, 20 as 24, 25 as
// 32), while the sizes still come from the product itself: a product of 0 gives rows of 0 bytes.
TEST(DibLayout, SizesAndOffsetsFromTheHeader)
{
    struct Case {
        const char* name;
        BITMAPINFOHEADER h;
        WORD wBitCount;
        int nRowBytes;
        DWORD nColors, nMasksOffset, nColorTableOffset, nBitsOffset, nImageSize, nFullSize;
    };
    // The last column does not follow the total: at 8 bits it counts 256 colours and the padded
    // rows, whatever biClrUsed and biSizeImage say. With 16 colours the pixels start at 40 + 64 =
    // 104 and the total is 112, yet the full size is 40 + 8 + 1024 = 1072. With biSizeImage 6 the
    // total is 1070, but the full size counts the 4-byte row and gives 1068.
    const Case cases[] = {
        {"24 bits, width 1", Header(1, 2, 24), 24, 4, 0, 0, 0, 40, 8, 48},
        {"1 bit, width 33", Header(33, 1, 1), 1, 8, 2, 0, 40, 48, 8, 56},
        {"8 bits, 16 colours", Header(3, -2, 8, BI_RGB, 0, 16), 8, 4, 16, 0, 40, 40 + 64, 8,
         40 + 8 + 1024},
        {"16 bits with masks", Header(3, 1, 16, BI_BITFIELDS), 16, 8, 0, 40, 0, 52, 8, 60},
        {"8 bits with masks: masks first", Header(4, 1, 8, BI_BITFIELDS, 0, 2), 8, 4, 2, 40, 52, 60,
         4, 40 + 4 + 12 + 1024},
        {"biSizeImage counts", Header(4, 1, 8, BI_RLE8, 6), 8, 4, 256, 0, 40, 1064, 6,
         40 + 4 + 1024},
        {"2 bits", Header(17, 1, 2), 2, 8, 4, 0, 40, 56, 8, 64},
        {"product 3 is read at 4 bits, sized at 3", Header(11, 1, 3), 4, 8, 16, 0, 40, 104, 8, 112},
        {"product 0", Header(5, 1, 0), 1, 0, 2, 0, 40, 48, 0, 48},
        {"planes times bits 2 x 4", Header(2, 1, 4, BI_RGB, 0, 0, 2), 8, 4, 256, 0, 40, 1064, 4,
         1068},
        {"product 12", Header(1, 1, 12), 16, 4, 0, 0, 0, 40, 4, 44},
        {"product 20", Header(1, 1, 20), 24, 4, 0, 0, 0, 40, 4, 44},
        {"product 25", Header(1, 1, 25), 32, 4, 0, 0, 0, 40, 4, 44},
        {"zero height", Header(7, 0, 32), 32, 28, 0, 0, 0, 40, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDibLayout layout(&c.h);
        EXPECT_TRUE(layout.m_bFits);
        EXPECT_EQ(layout.m_wBitCount, c.wBitCount);
        EXPECT_EQ(layout.m_nRowBytes, c.nRowBytes);
        EXPECT_EQ(layout.m_nColors, c.nColors);
        EXPECT_EQ(layout.m_nMasksOffset, c.nMasksOffset);
        EXPECT_EQ(layout.m_nColorTableOffset, c.nColorTableOffset);
        EXPECT_EQ(layout.m_nBitsOffset, c.nBitsOffset);
        EXPECT_EQ(layout.m_nImageSize, c.nImageSize);
        EXPECT_EQ(layout.m_nTotalSize, c.nBitsOffset + c.nImageSize);
        EXPECT_EQ(layout.m_nFullSize, c.nFullSize);
    }
}

// Headers whose sizes wrap in 32 bits, or whose rows lie outside the block: each is refused.
TEST(DibLayout, HeadersThatDoNotFitTheBlockAreRefused)
{
    struct Case {
        const char* name;
        BITMAPINFOHEADER h;
        std::size_t nBlock;
        bool bFits; // whether the layout's sizes fit 32 bits at all
    };
    // What 32-bit arithmetic would make of these: 0xFFFFFC00 + 1064 is 2^32 + 40; 0x40000000
    // entries of 4 bytes are 2^32, so no table; 0x20000001 pixels of 8 bits are 2^32 + 8 bits, one
    // 4-byte row; 65536 x 65537 is 2^32 + 65536. Where true is expected the sizes can be
    // expressed, but the rows run past the block: at product 3, 32 pixels are sized at 12 bytes
    // and take 16 when read at 4 bits.
    const Case cases[] = {
        {"image size wraps the total to 40", Header(1000, 1000, 8, BI_RGB, 0xFFFFFC00), 40, false},
        {"colour table wraps to nothing", Header(4, 1, 8, BI_RGB, 0, 0x40000000), 40 + 1024 + 4,
         false},
        {"row bytes wrap to 4", Header(0x20000001, 1, 8), 40 + 1024 + 4, true},
        {"rows x row bytes wrap", Header(65536, 65537, 8), 40 + 1024 + 65536, false},
        {"height without an absolute value", Header(1, INT_MIN, 8), 40 + 1024 + 4, false},
        {"negative width", Header(-40, 1, 8), 40 + 1024 + 4, false},
        {"uncompressed rows past biSizeImage", Header(4, 4, 8, BI_RGB, 4), 40 + 1024 + 8, true},
        {"uncompressed rows past the block", Header(4, 4, 32, BI_BITFIELDS, 16), 52 + 16, true},
        {"rows of product 3 read at 4 bits", Header(32, 1, 3), 40 + 64 + 12, true},
        {"rows of 0 bytes read at 1 bit", Header(5, 1, 0), 40 + 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGlobalBlock block = BlockOf(BytesOf(c.h, c.nBlock));
        ASSERT_NE(block.Get(), nullptr);
        const CDibLayout layout(&c.h);
        EXPECT_EQ(layout.m_bFits, c.bFits);
        // The case with a negative width only has to be reported as not fitting; its total is left
        // open.
        if (!layout.m_bFits && c.h.biWidth >= 0) {
            EXPECT_EQ(layout.m_nTotalSize, 0xFFFFFFFFu)
                << "saturated, never wrapped to something small";
        }
        CDibData dib;
        SetLastError(0);
        EXPECT_FALSE(dib.Attach(block.Get()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(GlobalLockCount(block.Get()), 0u) << "the block is unlocked again";
        EXPECT_TRUE(IsEmpty(dib));
    }
}

TEST(DibData, AttachRefusals)
{
    CDibData dib;
    SetLastError(0);
    EXPECT_FALSE(dib.Attach(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // One byte short of the 40-byte header, so there are not even complete fields to judge.
    CGlobalBlock tiny = CGlobalBlock::Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 39);
    SetLastError(0);
    EXPECT_FALSE(dib.Attach(tiny.Get()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The header describes 40 + 1024 + 4 = 1068 bytes, so a block of 2048 is ample and the refusal
    // can only come from biSize.
    for (DWORD dwSize : {12u, 108u, 124u}) {
        SCOPED_TRACE(dwSize);
        BITMAPINFOHEADER h = Header(1, 1, 8);
        h.biSize = dwSize;
        CGlobalBlock block = BlockOf(BytesOf(h, 2048));
        SetLastError(0);
        EXPECT_FALSE(dib.Attach(block.Get()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(GlobalLockCount(block.Get()), 0u);
    }

    // One byte short of what the header describes, whatever part of it is missing. The refused
    // block is left as it was (zero masks are not replaced by the defaults).
    const BITMAPINFOHEADER shortOnes[] = {Header(4, 2, 8, BI_RGB, 64), Header(4, 2, 8),
                                          Header(4, 2, 8, BI_RGB, 0, 300),
                                          Header(4, 2, 16, BI_BITFIELDS)};
    // The first header needs 40 + 1024 + 64 = 1128 bytes, because biSizeImage counts even though
    // its two rows take 8; with 300 colours it is 40 + 1200 + 8 = 1248. Trying each at one byte
    // less and then at the exact size pins the limit from both sides.
    for (const BITMAPINFOHEADER& h : shortOnes) {
        const CDibLayout layout(&h);
        const std::vector<BYTE> bytes = BytesOf(h, layout.m_nTotalSize - 1);
        CGlobalBlock block = BlockOf(bytes);
        SetLastError(0);
        EXPECT_FALSE(dib.Attach(block.Get())) << layout.m_nTotalSize;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(GlobalLockCount(block.Get()), 0u);
        EXPECT_EQ(std::memcmp(GlobalLock(block.Get()), bytes.data(), bytes.size()), 0);
        GlobalUnlock(block.Get());
        CDibData other;
        EXPECT_TRUE(AttachBytes(other, BytesOf(h, layout.m_nTotalSize)))
            << "the exact size is enough";
    }
    // The same object went through all the refusals above, so a pointer or count left over from
    // any of them would show here.
    EXPECT_TRUE(IsEmpty(dib));
}

// An attached object turns a second block away without setting an error: the marker 4321 has to
// survive, so a caller learns of this refusal from the return value alone. The lock counts show
// that the first block keeps its one lock and the second gains none.
TEST(DibData, SecondAttachLeavesBothBlocksAndTheErrorAlone)
{
    CDibData dib;
    ASSERT_TRUE(AttachBytes(dib, PackedDib(SDibShape{})));
    const HGLOBAL hFirst = dib.m_hDib;
    CGlobalBlock second = BlockOf(PackedDib(SDibShape{}));
    SetLastError(4321);
    EXPECT_FALSE(dib.Attach(second.Get()));
    EXPECT_EQ(GetLastError(), 4321u);
    EXPECT_EQ(dib.m_hDib, hFirst);
    EXPECT_EQ(GlobalLockCount(second.Get()), 0u);
    EXPECT_EQ(GlobalLockCount(hFirst), 1u);
}

namespace {

// In a child process whose address space is capped: a picture of 24M one-byte rows, whose row
// table needs twice the block. Returns 0 when Attach refused it with ERROR_OUTOFMEMORY.
int AttachWithoutMemoryForTheRowTable()
{
    // Each one-byte row is padded to 4 bytes, so the rows take 96 MiB, while a table of 8-byte
    // pointers to them takes 192 MiB. The block has to be allocated before the cap is set, since
    // it would not fit in the room left afterwards.
    const LONG nRows = 24 * 1024 * 1024;
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 1024 + std::size_t(nRows) * 4);
    if (hDib == nullptr)
        return 2;
    const BITMAPINFOHEADER h = Header(1, nRows, 8);
    std::memcpy(GlobalLock(hDib), &h, sizeof h);
    GlobalUnlock(hDib);
    // The first number in statm is the size of the whole address space in pages, which is the
    // quantity that RLIMIT_AS limits.
    FILE* pStat = std::fopen("/proc/self/statm", "r");
    unsigned long nPages = 0;
    const bool bRead = pStat != nullptr && std::fscanf(pStat, "%lu", &nPages) == 1;
    if (pStat != nullptr)
        std::fclose(pStat);
    rlimit limit{};
    if (!bRead || getrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    // Today's size plus 64 MiB leaves room for small allocations on the way but not for the 192
    // MiB table, so the table is what fails.
    limit.rlim_cur = nPages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + 64 * 1024 * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 4;
    CDibData dib;
    SetLastError(0);
    const BOOL bAttached = dib.Attach(hDib);
    // 1 means that Attach did not behave as expected; 2 to 4 mean that the preparation failed
    // before Attach was tried.
    return !bAttached && GetLastError() == ERROR_OUTOFMEMORY && GlobalLockCount(hDib) == 0 ? 0 : 1;
}

} // namespace

TEST(DibData, RowTableOutOfMemoryIsRefused)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "a capped address space stops the sanitizer's own mappings";
    // The lowered limit would stay in force for the rest of the process, so the helper runs in the
    // child that EXPECT_EXIT starts, and its result travels back as the exit code.
    EXPECT_EXIT(std::exit(AttachWithoutMemoryForTheRowTable()), ::testing::ExitedWithCode(0), "");
}

// Five 24-bit pixels are 15 bytes, padded to 16. With a positive height the top row is stored
// last, so row 0 points at offset 32 and row 2 at offset 0; with a negative height row y lies at
// 16 * y. Code that goes through the row table need not know the sign of the height.
TEST(DibData, RowTableAddressesRowsFromTheTop)
{
    for (LONG nHeight : {3, -3}) {
        SCOPED_TRACE(nHeight);
        CDibData dib;
        ASSERT_TRUE(AttachBytes(dib, PackedDib(DibShape(5, nHeight, 24))));
        ASSERT_NE(dib.m_ppRows, nullptr);
        const int nRowBytes = 16;
        for (int y = 0; y < 3; ++y) {
            const int nStored = nHeight > 0 ? 2 - y : y;
            EXPECT_EQ(dib.m_ppRows[y], dib.m_pBits + nStored * nRowBytes) << "row " << y;
        }
        // 24-bit BI_RGB has neither masks nor colours, so the pixels follow the 40-byte header
        // directly.
        EXPECT_EQ(dib.m_pBits, reinterpret_cast<BYTE*>(dib.m_pInfoHeader) + 40);
        EXPECT_EQ(dib.m_pColorTable, nullptr);
    }
    // The same picture in both orders reads the same.
    const char* picture[] = {"ab.", "..b", "a.a"};
    // Three 8-bit pixels are padded to rows of 4 bytes. The letters are written through m_pBits,
    // not through the row table, so that the expected places do not depend on what is being
    // checked.
    CDibData bottomUp, topDown;
    ASSERT_TRUE(AttachBytes(bottomUp, PackedDib(DibShape(3, 3, 8))));
    ASSERT_TRUE(AttachBytes(topDown, PackedDib(DibShape(3, -3, 8))));
    for (int y = 0; y < 3; ++y) {
        std::memcpy(bottomUp.m_pBits + (2 - y) * 4, picture[y], 3);
        std::memcpy(topDown.m_pBits + y * 4, picture[y], 3);
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(bottomUp.GetPixelValue(x, y), DWORD(BYTE(picture[y][x]))) << x << ", " << y;
            EXPECT_EQ(topDown.GetPixelValue(x, y), DWORD(BYTE(picture[y][x]))) << x << ", " << y;
        }
    }
}

// A shift is the position of the lowest bit used, a loss the number of an 8-bit channel's bits
// that find no room: 0x07E0 is six ones from bit 5, so shift 5 and loss 2. Wider channels skip
// their low bits: 0x3FF00000 is ten ones from bit 20, so shift 22 and loss 0. 0x0F0F is judged by
// its lowest run, four ones at bit 0, which gives shift 0 and loss 4.
TEST(DibData, ChannelLayoutFromTheMasks)
{
    struct Case {
        const char* name;
        WORD wBits;
        DWORD dwCompression;
        DWORD adwBlockMasks[3];
        DWORD adwMasks[3];
        WORD awShift[3], awLoss[3];
    };
    // Three zero masks at 16 bits give way to 5-5-5, but one mask that is set is enough to keep
    // all three as given: with blue alone at 0x3F, red and green stay 0 with shift and loss 0.
    const Case cases[] = {
        {"16 bits BI_RGB", 16, BI_RGB, {}, {0x7C00, 0x03E0, 0x001F}, {10, 5, 0}, {3, 3, 3}},
        {"16 bits 5-6-5",
         16,
         BI_BITFIELDS,
         {0xF800, 0x07E0, 0x001F},
         {0xF800, 0x07E0, 0x001F},
         {11, 5, 0},
         {3, 2, 3}},
        {"16 bits zero masks",
         16,
         BI_BITFIELDS,
         {0, 0, 0},
         {0x7C00, 0x03E0, 0x001F},
         {10, 5, 0},
         {3, 3, 3}},
        {"32 bits, blue alone is kept as it is",
         32,
         BI_BITFIELDS,
         {0, 0, 0x3F},
         {0, 0, 0x3F},
         {0, 0, 0},
         {0, 0, 2}},
        {"24 bits", 24, BI_RGB, {}, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {0, 0, 0}},
        {"a zero green mask keeps green's shift and loss",
         16,
         BI_BITFIELDS,
         {0xF800, 0, 0x001F},
         {0xF800, 0, 0x001F},
         {11, 0, 0},
         {3, 0, 3}},
        {"only the first run of ones counts",
         16,
         BI_BITFIELDS,
         {0x0F0F, 0x00F0, 0x3000},
         {0x0F0F, 0x00F0, 0x3000},
         {0, 4, 12},
         {4, 4, 6}},
        {"10-bit channels keep their top 8 bits",
         32,
         BI_BITFIELDS,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {22, 12, 2},
         {0, 0, 0}},
        {"8 bits: no default layout", 8, BI_RGB, {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDibShape shape = DibShape(2, 1, c.wBits, c.dwCompression);
        std::copy(c.adwBlockMasks, c.adwBlockMasks + 3, shape.adwMasks);
        CDibData dib;
        ASSERT_TRUE(AttachBytes(dib, PackedDib(shape)));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dib.m_dwMask[i], c.adwMasks[i]) << "channel " << i;
            EXPECT_EQ(dib.m_wShift[i], c.awShift[i]) << "channel " << i;
            EXPECT_EQ(dib.m_wLoss[i], c.awLoss[i]) << "channel " << i;
        }
        // The masks are the three DWORDs right after the header. In the case of zero masks Attach
        // has to write 5-5-5 into them, so that another reader of the block finds the channels
        // this object uses.
        if (c.dwCompression == BI_BITFIELDS) {
            const auto* pSlots = reinterpret_cast<const DWORD*>(dib.m_pInfoHeader + 1);
            EXPECT_EQ(std::vector<DWORD>(pSlots, pSlots + 3),
                      std::vector<DWORD>(c.adwMasks, c.adwMasks + 3))
                << "the block's mask slots describe the layout in use";
        }
    }
}

TEST(DibData, ColourTableLengthPlacesThePixels)
{
    // At 8 bits, 0 stands for 256 entries. 300 is taken as it stands, although a pixel can name no
    // more than 256: the pixels then start 1200 bytes after the table does, and cutting the count
    // to 256 would place them 176 bytes too early.
    for (DWORD dwClrUsed : {0u, 16u, 300u}) {
        SCOPED_TRACE(dwClrUsed);
        SDibShape shape = DibShape(4, 2, 8);
        shape.dwClrUsed = dwClrUsed;
        CDibData dib;
        ASSERT_TRUE(AttachBytes(dib, PackedDib(shape)));
        const DWORD nColors = dwClrUsed != 0 ? dwClrUsed : 256;
        EXPECT_EQ(dib.m_nColors, nColors);
        EXPECT_EQ(reinterpret_cast<BYTE*>(dib.m_pColorTable),
                  reinterpret_cast<BYTE*>(dib.m_pInfoHeader) + 40);
        EXPECT_EQ(dib.m_pBits, reinterpret_cast<BYTE*>(dib.m_pColorTable) + 4 * nColors);
        EXPECT_EQ(dib.m_wBitCount, 8);
    }
}

TEST(DibData, DetachAndDestroyHandTheBlockBackOrFreeIt)
{
    // The baseline for all three scopes below: each has to come back to it by its end.
    const SIZE_T nBlocks = GlobalBlockCount();
    {
        CDibData first;
        ASSERT_TRUE(AttachBytes(first, PackedDib(DibShape(3, 3, 16))));
        const HGLOBAL hDib = first.m_hDib;
        EXPECT_EQ(GlobalLockCount(hDib), 1u) << "one lock while attached";
        SetLastError(555);
        EXPECT_EQ(first.Detach(), hDib);
        EXPECT_EQ(GetLastError(), 555u);
        EXPECT_TRUE(IsEmpty(first));
        EXPECT_EQ(GlobalLockCount(hDib), 0u);
        EXPECT_TRUE(first.Destroy());
        EXPECT_EQ(GlobalBlockCount(), nBlocks + 1) << "Destroy after Detach frees nothing";

        // The handle that Detach returned is a complete block which another object can take over.
        // From here on the second object owns it, so the test does not free hDib itself.
        CDibData second;
        ASSERT_TRUE(second.Attach(hDib));
        EXPECT_EQ(second.GetPixelValue(2, 2), 0u);
        SetLastError(556);
        EXPECT_TRUE(second.Destroy());
        EXPECT_EQ(GetLastError(), 556u);
        EXPECT_TRUE(IsEmpty(second));
        EXPECT_EQ(GlobalBlockCount(), nBlocks) << "Destroy frees the block";
        EXPECT_EQ(second.Detach(), nullptr);
    }
    {
        // A lock taken by someone else keeps the block alive through Destroy.
        CDibData dib;
        ASSERT_TRUE(AttachBytes(dib, PackedDib(SDibShape{})));
        // Kept aside because Destroy empties the object, and the handle is still needed to unlock
        // and free the block.
        const HGLOBAL hDib = dib.m_hDib;
        ASSERT_NE(GlobalLock(hDib), nullptr);
        dib.Destroy();
        EXPECT_EQ(GlobalBlockCount(), nBlocks + 1);
        // The object has dropped its own lock; the one left is the test's, which now has to unlock
        // and free the block itself.
        EXPECT_EQ(GlobalLockCount(hDib), 1u);
        GlobalUnlock(hDib);
        GlobalFree(hDib);
    }
    {
        CDibData dib;
        ASSERT_TRUE(AttachBytes(dib, PackedDib(SDibShape{})));
    }
    EXPECT_EQ(GlobalBlockCount(), nBlocks) << "the destructor frees the block";
}

// The flat picture has a row table without entries, so even pixel (0, 0) must be turned away
// before the table is read. The narrow one has 1000 rows of 0 bytes; its scan with limit 0 answers
// 1, one past the limit, as there is no pixel to stop at.
TEST(DibData, ZeroHeightAndZeroWidthAttachWithoutPixels)
{
    CDibData flat;
    ASSERT_TRUE(AttachBytes(flat, PackedDib(DibShape(5, 0, 24))));
    EXPECT_NE(flat.m_ppRows, nullptr) << "an empty row table";
    EXPECT_EQ(flat.GetPixelValue(0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(flat.FillSpan(0, 4, 0, 1));
    CDibData narrow;
    ASSERT_TRUE(AttachBytes(narrow, PackedDib(DibShape(0, 1000, 8))));
    EXPECT_EQ(narrow.GetPixelValue(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(narrow.ScanRightEqual(0, 0, 0, 0), 1);
}

TEST(DibData, RunTimeClass)
{
    CDibData dib;
    // There is one description object for a class, so comparing addresses is enough to compare
    // classes, and IsKindOf works by following the m_pBaseClass links.
    const CRuntimeClass* pClass = dib.GetRuntimeClass();
    EXPECT_EQ(pClass, RuntimeClassOf<CDibData>());
    EXPECT_STREQ(pClass->m_lpszClassName, "CDibData");
    EXPECT_EQ(pClass->m_pBaseClass, RuntimeClassOf<CObject>());
    EXPECT_TRUE(dib.IsKindOf(RuntimeClassOf<CObject>()));
    EXPECT_EQ(pClass->CreateObject(), nullptr) << "not dynamically creatable";
}

// Run-length data attaches before its rows exist; until the block holds them no pixel operation
// may look past the compressed bytes.
TEST(DibData, RunLengthDataAttachesWithoutRowsUntilTheBlockHoldsThem)
{
    // Decoded, the picture takes 64 x 64 = 4096 bytes, and the block holds 6. Attach still accepts
    // it because run-length data is measured by biSizeImage; an uncompressed picture whose rows
    // pass that size is refused.
    const LONG nWidth = 64, nHeight = 64;
    SDibShape shape = DibShape(nWidth, nHeight, 8, BI_RLE8);
    shape.dwSizeImage = 6;
    shape.table = {Quad(1, 2, 3), Quad(4, 5, 6)};
    std::vector<BYTE> bytes = PackedDib(shape);
    bytes.resize(BitsOffset(shape) + 6); // the compressed rows only
    CDibData dib;
    ASSERT_TRUE(AttachBytes(dib, bytes));
    EXPECT_EQ(dib.m_ppRows, nullptr);
    EXPECT_EQ(dib.GetPixelValue(nWidth - 1, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(dib.SetPixelValue(0, 0, 1));
    EXPECT_FALSE(dib.FillSpan(0, nWidth - 1, 0, 1));
    // Without rows a scan answers one step beyond its limit: 64 to the right, -1 to the left.
    EXPECT_EQ(dib.ScanRightEqual(0, 0, nWidth - 1, 0), nWidth);
    EXPECT_EQ(dib.ScanLeftNotEqual(nWidth - 1, 0, 0, 1), -1);
    EXPECT_EQ(dib.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dib.FindNearestColor(RGB(4, 5, 6)), 1) << "the colour table is there";

    // Grown to hold the decoded rows, the same block attaches with its pixels.
    HGLOBAL hDib = dib.Detach();
    // Detach has to come first, because the object holds pointers into the block and growing may
    // move it. The handle stays the same, the header is untouched and the added bytes are zero, so
    // the larger size alone is what gives the object its rows.
    ASSERT_EQ(GlobalReAlloc(hDib, BitsOffset(shape) + std::size_t(nWidth) * nHeight,
                            GMEM_MOVEABLE | GMEM_ZEROINIT),
              hDib);
    ASSERT_TRUE(dib.Attach(hDib));
    ASSERT_NE(dib.m_ppRows, nullptr);
    EXPECT_TRUE(dib.FillSpan(0, nWidth - 1, 0, 1));
    EXPECT_EQ(dib.GetPixelValue(nWidth - 1, 0), 1u);
    // The same 64 as without rows, but now because all the pixels up to the limit hold 1.
    EXPECT_EQ(dib.ScanRightEqual(0, 0, nWidth - 1, 1), nWidth);
}

TEST(DibData, RebuildRowTableFollowsAHeaderChangedInPlace)
{
    CDibData dib;
    ASSERT_TRUE(AttachBytes(dib, PackedDib(DibShape(4, 2, 8))));
    // A byte pointer, so the offsets below count bytes: 16 entries of 4 bytes put the pixels at
    // 64, in rows of 4. Pixel (3, 0) then lies at 64 + 4 + 3 and pixel (0, 1) at 64.
    BYTE* const pTable = reinterpret_cast<BYTE*>(dib.m_pColorTable);
    // The picture as it will lie once the table holds 16 entries: row 0 (top) stored last.
    pTable[64 + 4 + 3] = 7;
    pTable[64 + 0] = 9;
    dib.m_pInfoHeader->biClrUsed = 16;
    dib.RebuildRowTable();
    EXPECT_EQ(dib.m_nColors, 16u);
    EXPECT_EQ(dib.m_pBits, pTable + 64);
    ASSERT_NE(dib.m_ppRows, nullptr);
    EXPECT_EQ(dib.m_ppRows[0], pTable + 64 + 4);
    EXPECT_EQ(dib.GetPixelValue(3, 0), 7u);
    EXPECT_EQ(dib.GetPixelValue(0, 1), 9u);

    // A header the block cannot hold leaves neither pixels nor colour entries to reach.
    dib.m_pInfoHeader->biClrUsed = 100000;
    // 100000 entries are 400000 bytes, while the picture as first described takes 1072 in all. The
    // count has to drop to 0 as well, or the colour functions would still read past the block.
    dib.RebuildRowTable();
    EXPECT_EQ(dib.m_nColors, 0u);
    EXPECT_EQ(dib.GetPixelValue(0, 0), 0xFFFFFFFFu);
    RGBQUAD q;
    EXPECT_FALSE(dib.GetColorTable(0, 1, &q));
    EXPECT_EQ(dib.FindNearestColor(RGB(0, 0, 0)), -1);

    // A changed height would need another table: no pixel is reachable.
    CDibData other;
    ASSERT_TRUE(AttachBytes(other, PackedDib(DibShape(4, 2, 8))));
    // One row would fit the block easily, but the row table was built for two: its row 0 points at
    // the second stored row, where a bottom-up picture of height 1 has its top row at the start.
    // Old pointers must not be used for the new header.
    other.m_pInfoHeader->biHeight = 1;
    other.RebuildRowTable();
    EXPECT_EQ(other.GetPixelValue(0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(other.FillSpan(0, 3, 0, 1));
}
