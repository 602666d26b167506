// The framework's GDI wrappers and geometry classes.
#include "GdiTestSupport.h"

#include "platform/afx/afx.h"

#include <utility>

using namespace gdi_test;

namespace {

class AfxGdi : public GdiTest {};

// GetObjectType gives 0 for a handle that names no object, so a deleted handle can be tested too.
bool IsLive(HGDIOBJ h) { return GetObjectType(h) != 0; }

} // namespace

TEST_F(AfxGdi, WrapperDeletesItsHandleUnlessDetached)
{
    HGDIOBJ hKept = nullptr;
    HGDIOBJ hDeleted = nullptr;
    {
        CBitmap kept;
        ASSERT_TRUE(kept.CreateBitmap(2, 2, 1, 32, nullptr));
        // From here no wrapper owns the bitmap; it must stay alive until the end of the test,
        // where the last wrapper to hold it deletes it.
        hKept = kept.Detach();
        CPen deleted(PS_SOLID, 3, RGB(1, 2, 3));
        hDeleted = deleted.GetSafeHandle();
        ASSERT_NE(hDeleted, nullptr);
        EXPECT_EQ(kept.GetSafeHandle(), nullptr);
    }
    EXPECT_TRUE(IsLive(hKept)) << "a detached handle survives its wrapper";
    EXPECT_FALSE(IsLive(hDeleted)) << "the destructor deleted the pen";

    // A temporary wrapper around a handle that is not its own neither deletes nor keeps it.
    {
        CBitmap borrowed;
        ASSERT_TRUE(borrowed.Attach(hKept));
        BITMAP bm{};
        EXPECT_EQ(borrowed.GetBitmap(&bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 2);
        EXPECT_EQ(borrowed.GetObjectType(), static_cast<UINT>(OBJ_BITMAP));
        // Without this call the destructor would delete the bitmap at the end of the block, and
        // the check after it would fail.
        borrowed.Detach();
    }
    EXPECT_TRUE(IsLive(hKept));

    CGdiObject owner;
    // Both refused calls leave the wrapper empty, which is why the Attach after them can succeed.
    EXPECT_FALSE(owner.Attach(nullptr));
    EXPECT_FALSE(owner.DeleteObject()) << "nothing to delete";
    ASSERT_TRUE(owner.Attach(hKept));
    EXPECT_FALSE(owner.Attach(GetStockObject(BLACK_PEN))) << "one handle per wrapper";
    EXPECT_EQ(owner.m_hObject, hKept);

    // The move empties its source, so just one of the two wrappers is left to delete the handle.
    CGdiObject moved(std::move(owner));
    EXPECT_EQ(owner.m_hObject, nullptr);
    EXPECT_EQ(moved.m_hObject, hKept);
    EXPECT_TRUE(moved.DeleteObject());
    EXPECT_EQ(moved.m_hObject, nullptr);
    EXPECT_FALSE(IsLive(hKept));
}

TEST_F(AfxGdi, CreateOnAWrapperThatHoldsAHandleMakesNothing)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(1, 1, 1, 32, nullptr));
    const HGDIOBJ hFirst = bitmap.m_hObject;
    // Counted after the first bitmap exists, so an equal count later shows that the refused calls
    // left no object behind.
    const SIZE_T nObjects = GdiObjectCount();
    EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, 4, 4));
    EXPECT_FALSE(bitmap.CreateBitmap(4, 4, 1, 32, nullptr));
    EXPECT_EQ(bitmap.m_hObject, hFirst);
    EXPECT_EQ(GdiObjectCount(), nObjects) << "nothing made, nothing leaked";

    CPen pen;
    EXPECT_FALSE(pen.CreatePen(2 /* PS_DOT */, 1, 0)) << "a refused pen leaves the wrapper empty";
    EXPECT_EQ(pen.m_hObject, nullptr);
}

// The view's paint sequence through the wrappers: a memory context takes the picture, the
// previous objects are selected back from what SelectObject returned, and nothing leaks.
TEST_F(AfxGdi, ContextsSelectAndRestoreThroughTheReturnedWrappers)
{
    CBitmap picture;
    ASSERT_TRUE(picture.CreateBitmap(2, 1, 1, 32, nullptr));
    {
        CDC source;
        ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
        // The wrapper returned stands for the bitmap a new memory context starts with; it is kept
        // so that the picture can be taken out again at the end.
        CBitmap* pOld = source.SelectObject(&picture);
        ASSERT_NE(pOld, nullptr);
        EXPECT_NE(pOld->m_hObject, picture.m_hObject);
        source.SetPixel(1, 0, RGB(0, 0, 200));

        CDC target;
        ASSERT_TRUE(target.CreateCompatibleDC(&source));
        CBitmap canvas;
        // Made to match source while the 32-bit picture is selected there; a memory context still
        // holding its initial bitmap would give a monochrome canvas, which could not hold the
        // colours tested below.
        ASSERT_TRUE(canvas.CreateCompatibleBitmap(&source, 8, 4));
        CBitmap* pOldCanvas = target.SelectObject(&canvas);
        // Two pixels stretched to 8 by 4 give two blocks of 4 by 4: columns 0 to 3 from the
        // untouched left pixel, columns 4 to 7 from the coloured one. Hence column 5 is coloured
        // and column 3 is 0.
        ASSERT_TRUE(target.StretchBlt(0, 0, 8, 4, &source, 0, 0, 2, 1, SRCCOPY));
        EXPECT_EQ(target.GetPixel(5, 3), RGB(0, 0, 200));
        EXPECT_EQ(target.GetPixel(3, 3), 0u);

        CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
        CPen* pOldPen = target.SelectObject(&grey);
        ASSERT_NE(pOldPen, nullptr);
        EXPECT_EQ(target.MoveTo(0, 0), CPoint(0, 0));
        // A line leaves out its end point, so it paints rows 0 to 2 and row 3 stays 0. The current
        // position still moves to the end, as the next MoveTo shows by returning (0, 3).
        EXPECT_TRUE(target.LineTo(0, 3));
        EXPECT_EQ(target.MoveTo(4, 4), CPoint(0, 3));
        EXPECT_EQ(target.GetPixel(0, 2), RGB(128, 128, 128));
        EXPECT_EQ(target.GetPixel(0, 3), 0u);

        // With the null brush the rectangle below is drawn as an outline with no filling. The
        // object returned is the white brush that a new context starts with.
        CGdiObject* pOldBrush = target.SelectStockObject(NULL_BRUSH);
        ASSERT_NE(pOldBrush, nullptr);
        EXPECT_EQ(pOldBrush->m_hObject, GetStockObject(WHITE_BRUSH));
        const int oldRop = target.SetROP2(R2_XORPEN);
        EXPECT_TRUE(target.Rectangle(CRect(1, 1, 3, 3)));
        // SetROP2 returns the mode it replaces, so restoring the old mode also proves that the XOR
        // mode was in force.
        EXPECT_EQ(target.SetROP2(oldRop), R2_XORPEN);
        target.SelectObject(pOldBrush);
        // The pen and the canvas are declared after target and so are destroyed before it; they
        // have to be out of the context by then, as GDI objects should not be deleted while
        // selected.
        EXPECT_EQ(target.SelectObject(pOldPen)->m_hObject, grey.m_hObject);

        EXPECT_EQ(target.SelectObject(pOldCanvas)->m_hObject, canvas.m_hObject);
        EXPECT_EQ(source.SelectObject(pOld)->m_hObject, picture.m_hObject);
        EXPECT_TRUE(IsLive(pOld->m_hObject)) << "the returned wrapper does not delete";
    }
    EXPECT_TRUE(IsLive(picture.m_hObject)) << "the contexts' wrappers left the picture alone";
    EXPECT_TRUE(picture.DeleteObject());
}

TEST_F(AfxGdi, FillSolidRectAndClipCallsUseTheWrappedContext)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(10, 6, 1, 32, nullptr));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* pOld = dc.SelectObject(&bitmap);
    // Cutting a 3 by 3 hole out of the inside of the 10 by 6 bitmap leaves a region that is no
    // single rectangle, yet its bounding box is still the whole bitmap.
    EXPECT_EQ(dc.ExcludeClipRect(CRect(2, 1, 5, 4)), COMPLEXREGION);
    CRect box;
    EXPECT_EQ(dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, CRect(0, 0, 10, 6));
    dc.FillSolidRect(&box, RGB(9, 8, 7));
    EXPECT_EQ(dc.GetBkColor(), RGB(9, 8, 7)) << "the fill colour stays the background colour";
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(9, 8, 7));
    EXPECT_EQ(dc.GetPixel(2, 1), CLR_INVALID) << "excluded, so not readable either";
    // The 3 by 3 corner loses (2, 1) and (2, 2) to the hole, and the 7 pixels left still form no
    // rectangle.
    EXPECT_EQ(dc.IntersectClipRect(0, 0, 3, 3), COMPLEXREGION);
    dc.SetViewportOrg(-4, -2);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(-4, -2));
    EXPECT_EQ(dc.TabbedTextOut(4, 2, CString("text"), 0, nullptr, 0), CSize(0, 0))
        << "no text renderer";
    EXPECT_EQ(dc.SetViewportOrg(CPoint(1, 1)), CPoint(-4, -2)) << "the origin it replaces";
    // Each setter returns the origin it replaces, starting from (0, 0). The window and viewport
    // origins are kept apart: the viewport still reads (1, 1) after both window calls.
    EXPECT_EQ(dc.SetWindowOrg(3, 5), CPoint(0, 0));
    EXPECT_EQ(dc.SetWindowOrg(CPoint(6, 7)), CPoint(3, 5));
    EXPECT_EQ(dc.GetWindowOrg(), CPoint(6, 7));
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(1, 1));
    dc.SelectObject(pOld);

    // The old bitmap was selected back first, so the context no longer holds the test's bitmap
    // when it changes owner.
    const HDC hdc = dc.Detach();
    EXPECT_EQ(dc.m_hDC, nullptr);
    CDC other;
    ASSERT_TRUE(other.Attach(hdc));
    // An occupied wrapper refuses even the handle it already holds.
    EXPECT_FALSE(other.Attach(hdc));
    // other's destructor deletes the context.
}

TEST(AfxGeometry, RectangleOperations)
{
    CRect r(4, 4, 14, 9);
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), 5);
    EXPECT_EQ(r.Size(), CSize(10, 5));
    EXPECT_EQ(r.TopLeft(), CPoint(4, 4));
    EXPECT_EQ(r.BottomRight(), CPoint(14, 9));
    EXPECT_TRUE(r.PtInRect(CPoint(4, 4))) << "left and top inside";
    EXPECT_FALSE(r.PtInRect(CPoint(14, 5))) << "right outside";
    EXPECT_FALSE(r.PtInRect(CPoint(5, 9))) << "bottom outside";
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_TRUE(CRect(3, 3, 3, 8).IsRectEmpty());
    EXPECT_TRUE(CRect(5, 0, 2, 4).IsRectEmpty()) << "inverted";
    EXPECT_TRUE(CRect().IsRectNull());

    // Both pairs of sides are inverted here, so left and right as well as top and bottom must be
    // swapped.
    CRect n(9, 8, 2, 1);
    n.NormalizeRect();
    EXPECT_EQ(n, CRect(2, 1, 9, 8));

    CRect moved = r;
    moved.OffsetRect(-4, -4);
    EXPECT_EQ(moved, CRect(0, 0, 10, 5));
    // Each side moves outwards, so the width grows by 2 and the height by 4; DeflateRect with the
    // same amounts undoes it exactly.
    moved.InflateRect(1, 2);
    EXPECT_EQ(moved, CRect(-1, -2, 11, 7));
    moved.DeflateRect(1, 2);
    EXPECT_EQ(moved, CRect(0, 0, 10, 5));
    // The form with four amounts moves each side on its own: only right and bottom go out by 3,
    // turning 10 by 5 into 13 by 8.
    moved.InflateRect(0, 0, 3, 3);
    EXPECT_EQ(moved, CRect(0, 0, 13, 8));

    struct Case {
        CRect a, b, intersection, unionRect;
        BOOL overlaps;
    };
    // In the second row the rectangles share just the edge x = 4, which lies outside the first, so
    // they do not overlap. In the third, b has no width: the union ignores it and equals a. Where
    // nothing overlaps, the intersection is all zeros.
    const Case cases[] = {
        {{0, 0, 4, 4}, {2, 2, 6, 6}, {2, 2, 4, 4}, {0, 0, 6, 6}, TRUE},
        {{0, 0, 4, 4}, {4, 0, 6, 4}, {0, 0, 0, 0}, {0, 0, 6, 4}, FALSE},
        {{0, 0, 4, 4}, {1, 1, 1, 3}, {0, 0, 0, 0}, {0, 0, 4, 4}, FALSE},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.left << "," << c.a.top << "," << c.a.right << ","
                                        << c.a.bottom << " with " << c.b.left << "," << c.b.top
                                        << "," << c.b.right << "," << c.b.bottom);
        CRect i;
        EXPECT_EQ(i.IntersectRect(&c.a, &c.b), c.overlaps);
        EXPECT_EQ(i, c.intersection);
        // The operators must agree with the member functions, so each row is checked through both.
        EXPECT_EQ(c.a & c.b, c.intersection);
        CRect u;
        u.UnionRect(&c.a, &c.b);
        EXPECT_EQ(u, c.unionRect);
        EXPECT_EQ(c.a | c.b, c.unionRect);
    }

    // The operators return a new rectangle; r keeps its values, which the checks after these rely
    // on.
    EXPECT_EQ(r + CPoint(1, 1), CRect(5, 5, 15, 10));
    EXPECT_EQ(r - CSize(4, 4), CRect(0, 0, 10, 5));
    EXPECT_NE(r, CRect(4, 4, 14, 10));
    const RECT plain = r;
    EXPECT_EQ(plain.right, 14);
    const LPCRECT p = r;
    EXPECT_EQ(p->bottom, 9);
}

TEST(AfxGeometry, PointsAndSizes)
{
    EXPECT_EQ(CPoint(3, 4) + CSize(1, 2), CPoint(4, 6));
    EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
    EXPECT_EQ(-CPoint(3, -4), CPoint(-3, 4));
    CPoint p(1, 1);
    p += CPoint(2, 3);
    // (1, 1) plus (2, 3) is (3, 4), and taking (1, 1) away leaves (2, 3).
    p -= CSize(1, 1);
    EXPECT_EQ(p, CPoint(2, 3));
    EXPECT_EQ(CSize(5, 5) - CSize(2, 3), CSize(3, 2));

    // Extents packed into a DWORD (TabbedTextOut) unpack as signed 16-bit numbers.
    const CSize extent(static_cast<DWORD>(MAKELONG(120, 16)));
    EXPECT_EQ(extent, CSize(120, 16));
    // The low word is the width and the high word the height. 0xFFFE is -2 and 0x8000 is -32768 as
    // signed 16-bit numbers; widened without the sign they would come out as 65534 and 32768.
    const CSize negative(static_cast<DWORD>(MAKELONG(0xFFFE, 0x8000)));
    EXPECT_EQ(negative, CSize(-2, -32768));
    EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELONG(7, 0xFFFF))), CPoint(7, -1));
}
