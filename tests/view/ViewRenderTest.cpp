// The view's paint, read from the pixels OnDraw produces: the magnified picture with its grid
// from 4X, the selection frame at the same place on both paths, a paint of part of the view
// equal to the same part of a paint of the whole picture, and the statistics column.
#include "tests/ui/UiTestSupport.h"
#include "tests/view/ViewTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <random>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kSentinel = RGB(1, 2, 3); // never painted by the view

QString Where(int x, int y, COLORREF got, COLORREF want)
{
    return QString("pixel (%1, %2): 0x%3, expected 0x%4")
        .arg(x)
        .arg(y)
        .arg(got, 6, 16, QChar('0'))
        .arg(want, 6, 16, QChar('0'));
}

// The colours of the 3 x 2 picture used by the grid cases.
COLORREF PictureColor(int px, int py)
{
    static const COLORREF colors[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kYellow}};
    return colors[py][px];
}

} // namespace

class ViewRenderTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::string m_picture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_picture = WritePicture(m_folder.path(), "six.bmp", {"RGB", "WKY"},
                                 {{'R', kRed},
                                  {'G', kGreen},
                                  {'B', kBlue},
                                  {'W', kWhite},
                                  {'K', kBlack},
                                  {'Y', kYellow}});
    }

    void gridFromFourTimes_data()
    {
        QTest::addColumn<int>("m");
        for (int m = 1; m <= 10; ++m)
            QTest::addRow("%dX", m) << m;
    }

    // Below 4X each picture pixel is an m x m block of its colour; from 4X each block has a grey
    // left column and top row, except that the lines end one pixel before the magnified
    // picture's right and bottom edges.
    void gridFromFourTimes()
    {
        QFETCH(int, m);
        CBoxTextRenderer text;
        CViewScene scene(m_picture);
        scene.Magnify(m);
        const CRect rcImage = scene.View().m_rcImage;
        QCOMPARE(rcImage, CRect(4, 4, 4 + 3 * m, 4 + 2 * m));
        CSurface surface(rcImage.right + 4, rcImage.bottom + 4);
        surface.Paint(scene.View(), kSentinel);
        const int w = rcImage.Width();
        const int h = rcImage.Height();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool bLine =
                    m >= 4 && ((x % m == 0 && y < h - 1) || (y % m == 0 && x < w - 1));
                const COLORREF want = bLine ? kGrey : PictureColor(x / m, y / m);
                const COLORREF got = surface.Pixel(rcImage.left + x, rcImage.top + y);
                if (got != want)
                    QFAIL(qPrintable(Where(rcImage.left + x, rcImage.top + y, got, want)));
            }
        }
        // The margin is background.
        QCOMPARE(surface.Pixel(3, 3), kWhite);
        QCOMPARE(surface.Pixel(rcImage.left, rcImage.bottom), kWhite);
    }

    void selectionFrameSamePlaceOnBothPaths_data()
    {
        QTest::addColumn<int>("m");
        for (int m : {2, 3, 4, 5, 7})
            QTest::addRow("%dX", m) << m;
    }

    // The frame is the 3-pixel-wide outline of (left, top, right + 3, bottom + 3), XORed with
    // grey into the picture, on the direct path (below 4X) as on the grid path.
    void selectionFrameSamePlaceOnBothPaths()
    {
        QFETCH(int, m);
        CBoxTextRenderer text;
        CViewScene scene(MakeRandomSection(20, 16, 24, 7));
        CBrimloDemoView& view = scene.View();
        scene.Magnify(m);
        const CRect rcImage = view.m_rcImage;
        CSurface plain(rcImage.right + 4, rcImage.bottom + 4);
        CSurface framed(rcImage.right + 4, rcImage.bottom + 4);
        plain.Paint(view, kSentinel);
        // Pixels 2 to 6 by 3 to 10, snapped as a drag leaves it.
        const CRect rcSel(rcImage.left + 2 * m, rcImage.top + 3 * m, rcImage.left + 7 * m,
                          rcImage.top + 11 * m);
        view.m_rcSelection = rcSel;
        view.m_bHaveSelection = TRUE;
        framed.Paint(view, kSentinel);

        const CRect rcOuter(rcSel.left - 1, rcSel.top - 1, rcSel.right + 4, rcSel.bottom + 4);
        const CRect rcInner(rcSel.left + 2, rcSel.top + 2, rcSel.right + 1, rcSel.bottom + 1);
        int nFramePixels = 0;
        for (int y = rcImage.top; y < rcImage.bottom; ++y) {
            for (int x = rcImage.left; x < rcImage.right; ++x) {
                const CPoint pt(x, y);
                const bool bFrame = rcOuter.PtInRect(pt) && !rcInner.PtInRect(pt);
                const COLORREF want = bFrame ? plain.Pixel(x, y) ^ kGrey : plain.Pixel(x, y);
                const COLORREF got = framed.Pixel(x, y);
                if (got != want)
                    QFAIL(qPrintable(Where(x, y, got, want)));
                nFramePixels += bFrame ? 1 : 0;
            }
        }
        QVERIFY(nFramePixels > 0);
        QVERIFY(framed.Pixel(rcSel.left, rcSel.top) != plain.Pixel(rcSel.left, rcSel.top));
    }

    void partOfThePaintEqualsTheWhole_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("m");
        for (int bits : {8, 24, 32})
            for (int m : {1, 2, 3, 4, 5, 10})
                QTest::addRow("%d bits %dX", bits, m) << bits << m;
    }

    // Painting a clipped part of a scrolled view puts in it exactly the pixels that the paint of
    // the whole, unscrolled picture has at the same scroll coordinates, and nothing outside it.
    void partOfThePaintEqualsTheWhole()
    {
        QFETCH(int, bits);
        QFETCH(int, m);
        CBoxTextRenderer text;
        CViewScene scene(MakeRandomSection(41, 29, static_cast<WORD>(bits), 11u * bits + m));
        CBrimloDemoView& view = scene.View();
        scene.Magnify(m);
        view.m_rcSelection.SetRect(4 + 3 * m, 4 + 5 * m, 4 + 30 * m, 4 + 20 * m);
        view.m_bHaveSelection = TRUE;
        const CRect rcImage = view.m_rcImage;
        CSurface whole(rcImage.right + 300, rcImage.bottom + 200);
        whole.Paint(view, kSentinel);

        std::mt19937 random(static_cast<unsigned>(bits * 100 + m));
        CSurface part(160, 120);
        // Every paint deletes the contexts, bitmaps and pens it made.
        const SIZE_T nObjects = GdiObjectCount();
        const SIZE_T nContexts = DeviceContextCount();
        for (int i = 0; i < 25; ++i) {
            const POINT ptScroll{static_cast<LONG>(random() % (rcImage.right + 40)),
                                 static_cast<LONG>(random() % (rcImage.bottom + 40))};
            const int x0 = static_cast<int>(random() % 160), y0 = static_cast<int>(random() % 120);
            const RECT rcClip{x0, y0, x0 + 1 + static_cast<int>(random() % (160 - x0)),
                              y0 + 1 + static_cast<int>(random() % (120 - y0))};
            part.Paint(view, kSentinel, &rcClip, ptScroll);
            for (int y = 0; y < part.Height(); ++y) {
                for (int x = 0; x < part.Width(); ++x) {
                    const bool bInside = PtInRect(&rcClip, POINT{x, y});
                    const COLORREF want =
                        bInside ? whole.Pixel(x + ptScroll.x, y + ptScroll.y) : kSentinel;
                    const COLORREF got = part.Pixel(x, y);
                    if (got != want)
                        QFAIL(qPrintable(QString("scroll (%1, %2), clip (%3, %4, %5, %6): ")
                                             .arg(ptScroll.x)
                                             .arg(ptScroll.y)
                                             .arg(rcClip.left)
                                             .arg(rcClip.top)
                                             .arg(rcClip.right)
                                             .arg(rcClip.bottom) +
                                         Where(x, y, got, want)));
                }
            }
        }
        QCOMPARE(GdiObjectCount(), nObjects);
        QCOMPARE(DeviceContextCount(), nContexts);
    }

    // Six lines before any fill and whenever the direction is 0, seven after a fill that took a
    // segment; each 20 pixels below the previous from the picture's top, 8 pixels right of it,
    // with the background everywhere else.
    void statisticsColumn()
    {
        CBoxTextRenderer text;
        CViewScene scene(m_picture);
        CBrimloDemoView& view = scene.View();
        scene.Magnify(10);
        CSurface surface(400, 200);
        surface.Paint(view, kSentinel);
        const std::vector<std::string> before = {"Seconds: 0.000000",     "Current Stack Size: 0",
                                                 "Maximum Stack Size: 0", "Visit List Size: 0",
                                                 "Current Line: 0",       "Pixels Revisited: 0"};
        QCOMPARE(text.m_texts, before);
        const int x = view.m_rcImage.right + 8;
        QCOMPARE(x, 42);
        auto lineShown = [&](int nLine, int nChars) {
            const int y = view.m_rcImage.top + 20 * nLine;
            const int xEnd = x + nChars * CBoxTextRenderer::kCharWidth;
            const int yEnd = y + CBoxTextRenderer::kLineHeight;
            return surface.Pixel(x, y) == kBlack && surface.Pixel(xEnd - 1, yEnd - 1) == kBlack &&
                   surface.Pixel(xEnd, y) == kWhite && surface.Pixel(x, yEnd) == kWhite &&
                   surface.Pixel(x - 1, y) == kWhite;
        };
        for (int i = 0; i < 6; ++i)
            QVERIFY2(lineShown(i, static_cast<int>(before[static_cast<std::size_t>(i)].size())),
                     before[static_cast<std::size_t>(i)].c_str());
        QCOMPARE(surface.Pixel(x, view.m_rcImage.top + 120), kWhite);

        // A fill of the red pixel takes segments; its last direction is shown.
        QCOMPARE(view.m_fill.Fill(&scene.Doc().m_bitmap, nullptr, 0, 0, kBlue, 0xFFFFFFFF), 0);
        QVERIFY(view.m_fill.m_nDirection != 0);
        view.m_dSeconds = 0.25;
        text.m_texts.clear();
        surface.Paint(view, kSentinel);
        QCOMPARE(text.m_texts.size(), std::size_t{7});
        QCOMPARE(text.m_texts.front(), std::string("Seconds: 0.250000"));
        const std::string direction =
            view.m_fill.m_nDirection < 0 ? "Direction: Up" : "Direction: Down";
        QCOMPARE(text.m_texts.back(), direction);
        QVERIFY(lineShown(6, static_cast<int>(direction.size())));
        QCOMPARE(surface.Pixel(view.m_rcImage.left + 1, view.m_rcImage.top + 1), kBlue); // filled
    }

    // A picture wider than 100 million pixels at 10X: the picture rectangle stops at the view's
    // limit instead of overflowing, and what can be scrolled to paints the right pixels.
    void aVeryWidePictureStopsAtTheLimit()
    {
        CBoxTextRenderer text;
        const int nWidth = 300000000;
        CViewScene scene(MakeRandomSection(nWidth, 2, 1, 3));
        CBrimloDemoView& view = scene.View();
        QVERIFY(scene.Doc().m_bitmap.GetSafeHandle() != nullptr);
        scene.Magnify(10);
        QCOMPARE(view.m_rcImage, CRect(4, 4, 0x3FFFFFFF, 24));
        QCOMPARE(view.GetTotalSize(), CSize(0x3FFFFFFF + 4, 28));
        CSurface surface(200, 40);
        const POINT ptScroll{0x3FFFFFFF - 100, 0};
        surface.Paint(view, kSentinel, nullptr, ptScroll);
        for (int x = 0; x < 100; ++x) {
            if ((ptScroll.x + x - 4) % 10 == 0)
                continue; // a grid line
            const int px = (ptScroll.x + x - 4) / 10;
            const COLORREF want = PicturePixel(scene.Doc().m_bitmap, px, 1);
            QCOMPARE(surface.Pixel(x, 4 + 15), want);
        }
        QCOMPARE(surface.Pixel(100, 19), kWhite);    // past the edge: the background
        QCOMPARE(surface.Pixel(100 + 8, 4), kBlack); // the statistics column
    }

    // A picture of one pixel at 10X: the picture rectangle, the scroll size, one line of each
    // kind, and the statistics at x = 22.
    void onePixelAtTenTimes()
    {
        CBoxTextRenderer text;
        CViewScene scene(WritePicture(m_folder.path(), "one.bmp", {"R"}, {{'R', kRed}}));
        CBrimloDemoView& view = scene.View();
        scene.Magnify(10);
        QCOMPARE(view.m_rcImage, CRect(4, 4, 14, 14));
        QCOMPARE(view.GetTotalSize(), CSize(18, 18));
        CSurface surface(100, 40);
        surface.Paint(view, kSentinel);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(surface.Pixel(4, 4 + i), i < 9 ? kGrey : kRed);
            QCOMPARE(surface.Pixel(4 + i, 4), i < 9 ? kGrey : kRed);
            QCOMPARE(surface.Pixel(5 + i % 9, 5 + i % 9), kRed);
        }
        QCOMPARE(surface.Pixel(22, 4), kBlack);
        QCOMPARE(surface.Pixel(21, 4), kWhite);
    }
};

QTEST_MAIN(ViewRenderTest)
#include "ViewRenderTest.moc"
