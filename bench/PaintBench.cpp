// brimlo-paint-bench: how long the fill view takes to paint, and that the cost follows the
// visible area rather than the picture's size.
//
// For 8- and 32-bit pictures of 2048 x 2048 and 8192 x 8192 pixels it times (median of several
// runs) the view's whole OnDraw of the same 1920 x 1080 visible area, scrolled to the middle of
// the magnified picture, with a selection frame, at 1X, 4X (with the grid) and 10X; and the
// slow-draw refresh after one painted run on the large picture (the whole picture written back,
// then the paint), which is how long an Esc press can wait before the fill looks at it. Prints
// Markdown tables. The larger picture's paint may cost at most 1.5 times the smaller's at the
// same magnification and depth; the exit code is 1 when it does not.
//
// Usage: brimlo-paint-bench [--quick]
#include "app/BrimloDemoDoc.h"
#include "bench/BenchPictures.h"
#include "bench/MedianTimer.h"
#include "platform/ui/OffscreenSession.h"
#include "view/BrimloDemoView.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr double kMaxRatio = 1.5;
// Paints repeat until both their count and their time are reached.
constexpr int kUnboundedReps = 1 << 30;

// A document whose working picture is a noise picture of the size and depth, and a view on it;
// the view has no window, which painting does not need.
class CPaintScene {
public:
    CPaintScene(int nSize, WORD wBitCount)
    {
        const std::unique_ptr<CDibData> pDib =
            RenderPicture(MakeShape(BenchShape::Noise, nSize), wBitCount);
        if (pDib != nullptr)
            m_doc.m_bitmap.Attach(pDib->CreateSectionBitmap());
        m_doc.m_bAutoDelete = FALSE;
        m_doc.AddView(&m_view);
    }
    ~CPaintScene() { m_doc.RemoveView(&m_view); }
    CPaintScene(const CPaintScene&) = delete;
    CPaintScene& operator=(const CPaintScene&) = delete;

    bool IsReady() const { return m_doc.m_bitmap.GetSafeHandle() != nullptr; }

    // Magnifies as the magnify command does and returns the scroll position that puts the
    // middle of the picture in the middle of the screen; a selection frame crosses the screen.
    CPoint Magnify(int m)
    {
        m_view.SetMagnify(m);
        const CRect& rcImage = m_view.m_rcImage;
        const CPoint ptScroll((rcImage.right + 4 - kScreenWidth) / 2,
                              (rcImage.bottom + 4 - kScreenHeight) / 2);
        const CPoint corner = ptScroll + CPoint(kScreenWidth / 4, kScreenHeight / 4);
        m_view.m_rcSelection.SetRect(corner.x, corner.y, corner.x + kScreenWidth / 2,
                                     corner.y + kScreenHeight / 2);
        m_view.m_bHaveSelection = TRUE;
        return ptScroll;
    }

    CBrimloDemoView& View() { return m_view; }
    CBitmap& Picture() { return m_doc.m_bitmap; }

private:
    CBrimloDemoDoc m_doc;
    CBrimloDemoView m_view;
};

// The screen: a 1920 x 1080 surface whose context is offset by the scroll position, as the
// framework hands it to OnDraw.
class CScreen {
public:
    CScreen()
    {
        m_bitmap.CreateBitmap(kScreenWidth, kScreenHeight, 1, 32, nullptr);
        m_dc.CreateCompatibleDC(nullptr);
        m_pOld = m_dc.SelectObject(&m_bitmap);
    }
    ~CScreen()
    {
        if (m_pOld != nullptr)
            m_dc.SelectObject(m_pOld);
    }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    bool IsReady() const { return m_pOld != nullptr; }

    void Paint(CBrimloDemoView& view, const CPoint& ptScroll)
    {
        ::SelectClipRgn(m_dc, nullptr);
        m_dc.SetViewportOrg(-ptScroll.x, -ptScroll.y);
        view.OnDraw(&m_dc);
    }

private:
    CBitmap m_bitmap;
    CDC m_dc;
    CBitmap* m_pOld = nullptr;
};

struct Row {
    WORD wBitCount;
    int nMagnify;
    double dSmall; // seconds per paint, 2048 x 2048
    double dLarge; // 8192 x 8192
};

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const COffscreenSession session(argc, argv);

    const WORD depths[] = {8, 32};
    const int magnifications[] = {1, 4, 10};
    const int nReps = bQuick ? 3 : 15;
    const double dMinSeconds = bQuick ? 0.05 : 0.5;
    int nResult = 0;
    std::vector<Row> rows;
    std::vector<double> refreshes; // 8192 x 8192 at 1X, per depth
    {
        CScreen screen;
        if (!screen.IsReady()) {
            std::fprintf(stderr, "brimlo-paint-bench: no screen surface\n");
            nResult = 2;
        }
        for (const WORD wBits : depths) {
            if (nResult != 0)
                break;
            CPaintScene small(2048, wBits);
            CPaintScene large(8192, wBits);
            if (!small.IsReady() || !large.IsReady()) {
                std::fprintf(stderr, "brimlo-paint-bench: cannot make the %u-bit pictures\n",
                             wBits);
                nResult = 2;
                break;
            }
            for (const int m : magnifications) {
                Row row{wBits, m, 0, 0};
                for (CPaintScene* pScene : {&small, &large}) {
                    const CPoint ptScroll = pScene->Magnify(m);
                    const double d =
                        MedianSeconds([] {}, [&] { screen.Paint(pScene->View(), ptScroll); },
                                      Policy{nReps, kUnboundedReps, dMinSeconds});
                    (pScene == &small ? row.dSmall : row.dLarge) = d;
                }
                rows.push_back(row);
            }
            // One slow-draw refresh: the engine's write-back of the whole picture, then the paint.
            CDibData dib;
            dib.CreateFromBitmap(&large.Picture());
            const CPoint ptScroll = large.Magnify(1);
            refreshes.push_back(MedianSeconds([] {},
                                              [&] {
                                                  dib.CopyToBitmap(&large.Picture());
                                                  screen.Paint(large.View(), ptScroll);
                                              },
                                              Policy{bQuick ? 2 : 7, kUnboundedReps, dMinSeconds}));
        }
    }
    if (nResult != 0)
        return nResult;

    std::printf("## Paint of a 1920 x 1080 visible area (median ms per OnDraw)\n\n");
    std::printf("| depth | magnify | 2048 x 2048 | 8192 x 8192 | 8192 / 2048 | at most %.1f |\n",
                kMaxRatio);
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const double dRatio = r.dLarge / r.dSmall;
        if (dRatio > kMaxRatio)
            nResult = 1;
        std::printf("| %u | %dX | %.2f | %.2f | %.2f | %s |\n", r.wBitCount, r.nMagnify,
                    r.dSmall * 1e3, r.dLarge * 1e3, dRatio,
                    dRatio <= kMaxRatio ? "holds" : "FAILS");
    }
    std::printf("\n## Slow-draw refresh after one run, 8192 x 8192 at 1X (median ms)\n\n");
    std::printf("| depth | write-back and paint |\n|---|---|\n");
    for (std::size_t i = 0; i < refreshes.size(); ++i)
        std::printf("| %u | %.1f |\n", depths[i], refreshes[i] * 1e3);
    return nResult;
}
