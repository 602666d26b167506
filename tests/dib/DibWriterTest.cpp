#include "tests/dib/DibTestSupport.h"

#include "dib/BitmapFileWriter.h"

#include <gtest/gtest.h>

using namespace dibtest;

// The writer copies whole rows of the object's depth. A header whose planes x bit count is not a
// depth of its own (3 is read at 4 bits) has rows sized for fewer bits, so such rows would be
// copied past each other and past the block: the object is refused instead.
TEST(BitmapFileWriter, DescribesOnlyObjectsWhoseRowsAreSizedForTheirDepth)
{
    struct Case {
        const char* name;
        WORD wPlanes, wBits;
        BOOL bDescribed;
        WORD wDepth;
    };
    const Case cases[] = {
        {"product 3, read at 4 bits", 1, 3, FALSE, 4},
        {"product 12, read at 16 bits", 1, 12, FALSE, 16},
        {"2 planes x 4 bits: rows of 8 bits", 2, 4, TRUE, 8},
        {"4 bits", 1, 4, TRUE, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDibShape shape = DibShape(9, 2, c.wBits);
        shape.wPlanes = c.wPlanes;
        shape.dwClrUsed = 2; // the same table length whichever depth the header is read at
        std::vector<BYTE> bytes = PackedDib(shape);
        // Exactly what Attach asks for: the last row holds the bytes of 9 pixels at the depth.
        const std::size_t nRowBytes = RowBytes(9, unsigned(c.wBits) * c.wPlanes);
        bytes.resize(BitsOffset(shape) + nRowBytes +
                     std::max(nRowBytes, (9 * std::size_t{c.wDepth} + 7) / 8));
        CDibData dib;
        ASSERT_TRUE(AttachBytes(dib, bytes));
        ASSERT_EQ(dib.m_wBitCount, c.wDepth);
        DibPicture picture;
        SetLastError(0);
        EXPECT_EQ(DibPicture::FromDibData(dib, picture), c.bDescribed);
        if (!c.bDescribed) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_FALSE(CBitmapFileWriter().Write("/nonexistent-folder/never.bmp", dib));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER))
                << "refused before any file is made";
        } else {
            EXPECT_EQ(picture.wBitCount, c.wDepth);
            EXPECT_FALSE(CBitmapFileWriter().BuildFile(picture).empty());
        }
    }
}
