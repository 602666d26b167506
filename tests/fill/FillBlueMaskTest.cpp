// A 16-bit section whose only mask is blue's: a fill through it changes only its region.
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HostileHeader, ABlueOnlyLayoutIsKeptSoAFillChangesOnlyItsRegion)
{
    // Masks (0, 0, 0x03E0): replacing them by the defaults made the write-back convert every
    // pixel (0x0220 became 0).
    struct Info {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{{sizeof(BITMAPINFOHEADER), 4, 1, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0, 0, 0x03E0}};
    void* pvBits = nullptr;
    CBitmap bitmap;
    bitmap.Attach(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                   DIB_RGB_COLORS, &pvBits, nullptr, 0));
    ASSERT_NE(pvBits, nullptr);
    const WORD before[4] = {0x0220, 0x0000, 0x0000, 0x0220};
    std::memcpy(pvBits, before, sizeof before);
    CBrimlo fill;
    EXPECT_EQ(fill.Fill(&bitmap, nullptr, 1, 0, RGB(0, 0, 255), 0xFFFFFFFF), 0);
    WORD after[4];
    std::memcpy(after, pvBits, sizeof after);
    EXPECT_EQ(after[0], 0x0220);
    EXPECT_EQ(after[1], 0x03E0);
    EXPECT_EQ(after[2], 0x03E0);
    EXPECT_EQ(after[3], 0x0220);
}
