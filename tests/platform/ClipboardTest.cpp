// The clipboard calls: opening and closing, what the backend is handed on close, the checks of a
// CF_DIB block and who owns the block on every path.
#include "platform/win32/DibFormat.h"
#include "platform/win32/TestClipboardBackend.h"
#include "platform/win32/TestWindowBackend.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A movable block holding a packed DIB of the given depth, 3 x 2 pixels, rows set to a pattern.
HGLOBAL MakePackedDib(WORD wBitCount, DWORD dwCompression = BI_RGB, UINT nColors = 0)
{
    BITMAPINFOHEADER bmih{};
    bmih.biSize = sizeof(BITMAPINFOHEADER);
    bmih.biWidth = 3;
    bmih.biHeight = 2;
    bmih.biPlanes = 1;
    bmih.biBitCount = wBitCount;
    bmih.biCompression = dwCompression;
    bmih.biClrUsed = nColors;
    // The rows begin behind the header, any masks and the colour table, so this sum is also the
    // offset of the first row.
    const SIZE_T nTable = DibColorTableOffset(bmih) + SIZE_T{DibColorCount(bmih)} * sizeof(RGBQUAD);
    // At 24 bits, three pixels take 9 bytes, padded to 12, so the two rows need 24.
    const SIZE_T nRows = static_cast<SIZE_T>(DibRowBytes(3, wBitCount)) * 2;
    // GHND also zeroes the block, so a colour table or masks are present but all zero; only the
    // header and rows are written below.
    HGLOBAL hMem = GlobalAlloc(GHND, nTable + nRows);
    BYTE* p = static_cast<BYTE*>(GlobalLock(hMem));
    std::memcpy(p, &bmih, sizeof bmih);
    // Neighbouring bytes differ, so shifted or truncated rows would show in a comparison.
    for (SIZE_T i = nTable; i < nTable + nRows; ++i)
        p[i] = static_cast<BYTE>(i * 7);
    GlobalUnlock(hMem);
    // The caller owns the block and must free it unless the clipboard accepts it.
    return hMem;
}

// Copies the whole block, since its contents cannot be read any more once the clipboard has
// released it.
std::vector<BYTE> BlockBytes(HGLOBAL hMem)
{
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(hMem));
    std::vector<BYTE> bytes(p, p + GlobalSize(hMem));
    GlobalUnlock(hMem);
    return bytes;
}

// Installs the test backends for one test. Each backend is declared before the scope that refers
// to it: members are built in this order and destroyed in reverse, so a scope ends while its
// backend still exists.
class ClipboardWithBackend : public testing::Test {
protected:
    ClipboardWithBackend() : m_windows(m_windowBackend), m_clipboard(m_backend)
    {
        m_hWnd = m_windowBackend.CreateTestWindow();
    }
    ~ClipboardWithBackend() override
    {
        // A failed ASSERT leaves the test early with the clipboard open. Closing it here, while
        // the backends are still installed, keeps that from upsetting the next test.
        if (GetOpenClipboardWindow() != nullptr)
            CloseClipboard();
    }

    CTestWindowBackend m_windowBackend;
    CWindowBackendScope m_windows;
    CTestClipboardBackend m_backend;
    CClipboardBackendScope m_clipboard;
    HWND m_hWnd = nullptr;
};

} // namespace

TEST(Clipboard, WithoutABackendItCannotBeOpened)
{
    // The test means something only if no backend is left installed by another one.
    ASSERT_EQ(GetClipboardBackend(), nullptr);
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const HGLOBAL hDib = MakePackedDib(24);
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(CF_DIB, hDib), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    // GlobalFree returns null on success, which shows that the refused call neither freed nor kept
    // the block.
    EXPECT_EQ(GlobalFree(hDib), nullptr); // still the caller's
}

TEST_F(ClipboardWithBackend, APictureReachesTheBackendOnCloseAndItsBlockIsReleased)
{
    const SIZE_T nBlocks = GlobalBlockCount();
    const WORD depths[] = {1, 4, 8, 16, 24, 32};
    for (WORD wBits : depths) {
        SCOPED_TRACE(wBits);
        const HGLOBAL hDib = MakePackedDib(wBits);
        // Copied before the hand-over, because closing the clipboard releases the block.
        const std::vector<BYTE> expected = BlockBytes(hDib);
        ASSERT_TRUE(OpenClipboard(m_hWnd));
        EXPECT_EQ(GetOpenClipboardWindow(), m_hWnd);
        ASSERT_TRUE(EmptyClipboard());
        // Read after emptying, so the check below concerns the set call alone.
        const int nPublished = m_backend.PublishCount();
        ASSERT_EQ(SetClipboardData(CF_DIB, hDib), hDib);
        EXPECT_EQ(m_backend.PublishCount(), nPublished); // nothing reaches it before the close
        ASSERT_TRUE(CloseClipboard());
        EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
        EXPECT_EQ(m_backend.Dib(), expected);
        // A released handle reports size 0.
        EXPECT_EQ(GlobalSize(hDib), 0u); // released by the clipboard
    }
    // One for each depth: emptying and setting within one opening reach the backend as a single
    // change.
    EXPECT_EQ(m_backend.PublishCount(), 6);
    EXPECT_EQ(GlobalBlockCount(), nBlocks);
}

TEST_F(ClipboardWithBackend, OnlyAChangeReachesTheBackend)
{
    ASSERT_TRUE(OpenClipboard(m_hWnd));
    // Setting works without emptying first, and counts as a change by itself.
    ASSERT_TRUE(SetClipboardData(CF_DIB, MakePackedDib(8)));
    ASSERT_TRUE(CloseClipboard());
    ASSERT_EQ(m_backend.PublishCount(), 1);

    // Opened and closed without a change: the window system's clipboard keeps the picture.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(m_backend.PublishCount(), 1);
    EXPECT_FALSE(m_backend.Dib().empty());

    // Emptied, or given a picture that is then emptied: the backend empties its clipboard.
    const SIZE_T nBlocks = GlobalBlockCount();
    ASSERT_TRUE(OpenClipboard(m_hWnd));
    ASSERT_TRUE(SetClipboardData(CF_DIB, MakePackedDib(24)));
    ASSERT_TRUE(EmptyClipboard());
    // Emptying releases the pending block at once, before the close.
    EXPECT_EQ(GlobalBlockCount(), nBlocks);
    ASSERT_TRUE(CloseClipboard());
    // The picture set and dropped in between is not published; the close hands over one change, an
    // empty clipboard.
    EXPECT_EQ(m_backend.PublishCount(), 2);
    EXPECT_TRUE(m_backend.Dib().empty());
}

TEST_F(ClipboardWithBackend, OneOpeningAtATimeAndOnlyWindowsAsOwners)
{
    SetLastError(0);
    // A made-up value that no window was created for.
    EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    ASSERT_TRUE(OpenClipboard(m_hWnd));
    SetLastError(0);
    // Even the window that already holds the clipboard cannot open it a second time.
    EXPECT_FALSE(OpenClipboard(m_hWnd));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseClipboard());
    SetLastError(0);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST_F(ClipboardWithBackend, ABlockThatIsNoWholePackedDibStaysTheCallers)
{
    struct Case {
        const char* name;
        HGLOBAL hMem;
    };
    const HGLOBAL hShort = MakePackedDib(24);
    // One byte less makes 63 of the 64 bytes needed. The block is movable, so resizing keeps the
    // handle.
    ASSERT_EQ(GlobalReAlloc(hShort, GlobalSize(hShort) - 1, 0), hShort); // last row cut
    const HGLOBAL hTiny = GlobalAlloc(GHND, 20);
    const HGLOBAL hTwoBits = MakePackedDib(2);
    const HGLOBAL hRle = MakePackedDib(8, BI_RLE8);
    // The 56 bytes would hold the header and two rows of 4 bytes, so only the missing table makes
    // this block invalid.
    const HGLOBAL hNoTable = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + 16); // 8 bits, no table
    {
        // A colour count of 0 at 8 bits stands for 256 entries, which is 1024 bytes.
        BITMAPINFOHEADER bmih{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        std::memcpy(GlobalLock(hNoTable), &bmih, sizeof bmih);
        GlobalUnlock(hNoTable);
    }
    const Case cases[] = {{"rows beyond the block", hShort},
                          {"shorter than a header", hTiny},
                          {"2 bits", hTwoBits},
                          {"run-length", hRle},
                          {"colour table beyond the block", hNoTable},
                          {"not a block", reinterpret_cast<HGLOBAL>(0x5678)}};
    ASSERT_TRUE(OpenClipboard(m_hWnd));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(SetClipboardData(CF_DIB, c.hMem), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // A valid block, so the refusal below can only come from the format CF_BITMAP.
    const HGLOBAL hGood = MakePackedDib(32, BI_BITFIELDS);
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, hGood), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr);
    ASSERT_TRUE(CloseClipboard());
    // Refused calls are no change. The test never empties the clipboard, because that alone would
    // be published.
    EXPECT_EQ(m_backend.PublishCount(), 0);
    for (const Case& c : cases) {
        // The last case is an invented handle that was never allocated. Freeing the others
        // successfully proves that they still belong to the caller.
        if (c.hMem != cases[5].hMem) {
            EXPECT_EQ(GlobalFree(c.hMem), nullptr) << c.name;
        }
    }
    EXPECT_EQ(GlobalFree(hGood), nullptr);
}

TEST_F(ClipboardWithBackend, ARefusedPictureIsReleasedAndReported)
{
    const SIZE_T nBlocks = GlobalBlockCount();
    // Stays set for the rest of the test.
    m_backend.SetRefuse(true);
    ASSERT_TRUE(OpenClipboard(m_hWnd));
    ASSERT_TRUE(EmptyClipboard());
    const HGLOBAL hFirst = MakePackedDib(8, BI_RGB, 16);
    ASSERT_TRUE(SetClipboardData(CF_DIB, hFirst));
    ASSERT_TRUE(SetClipboardData(CF_DIB, MakePackedDib(16))); // replaces and releases the first
    EXPECT_EQ(GlobalSize(hFirst), 0u);
    // The result reports the backend's refusal, yet the clipboard is closed and the second block
    // released, as the next checks show.
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_EQ(GlobalBlockCount(), nBlocks);
    EXPECT_TRUE(OpenClipboard(m_hWnd)); // closed all the same
    // Succeeds although the backend still refuses: nothing changed in this opening, and the
    // refused picture is not offered again.
    EXPECT_TRUE(CloseClipboard());
}
