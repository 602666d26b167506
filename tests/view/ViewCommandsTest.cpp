// The view's commands and their update rules: which items are enabled and ticked before and
// after a picture and a pattern, the toggles, the magnify commands, and the copy command's
// picture on the clipboard.
#include "platform/ui/QtClipboardBackend.h"
#include "platform/ui/afxwin.h"
#include "platform/win32/TestClipboardBackend.h"
#include "res/Resource.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/view/ViewTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

struct CUpdate {
    BOOL bEnabled;
    int nCheck;
};

// What the view's update handler of the command answers (disabled when there is none).
CUpdate Update(CBrimloDemoView& view, UINT nID)
{
    CCmdUI cmdUI;
    cmdUI.m_nID = nID;
    cmdUI.DoUpdate(&view, TRUE);
    return CUpdate{cmdUI.m_bEnabled, cmdUI.m_nCheck};
}

void Run(CBrimloDemoView& view, UINT nID) { view.OnCmdMsg(nID, CN_COMMAND, nullptr); }

} // namespace

class ViewCommandsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::string m_picture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_picture = WritePicture(m_folder.path(), "two.bmp", {"WWK", "WKK"},
                                 {{'W', RGB(255, 255, 255)}, {'K', RGB(0, 0, 0)}});
    }

    // Before a picture: the pattern file cannot be opened and nothing can be undone or copied;
    // the colour, the mask, the modes, the magnifications and the coordinate pane can be used.
    void beforeAnyPicture()
    {
        CViewScene scene(static_cast<HBITMAP>(nullptr));
        CBrimloDemoView& view = scene.View();
        const UINT enabled[] = {ID_OPTIONS_FILL_COLOR, ID_OPTIONS_FILL_MASK,
                                ID_OPTIONS_SLOW_DRAW,  ID_OPTIONS_SHOW_REVISITS,
                                ID_VIEW_MAGNIFY_1X,    ID_VIEW_MAGNIFY_10X,
                                ID_INDICATOR_COORDS};
        const UINT disabled[] = {ID_OPTIONS_OPEN_PATTERN, ID_OPTIONS_CLOSE_PATTERN,
                                 ID_OPTIONS_PATTERN_CLEAR_COLOR, ID_EDIT_UNDO, ID_EDIT_COPY};
        for (UINT nID : enabled)
            QVERIFY2(Update(view, nID).bEnabled, qPrintable(QString::number(nID)));
        for (UINT nID : disabled)
            QVERIFY2(!Update(view, nID).bEnabled, qPrintable(QString::number(nID)));
        // Magnifying without a picture keeps the empty picture rectangle.
        Run(view, ID_VIEW_MAGNIFY_1X + 4);
        QCOMPARE(view.m_nMagnify, 5);
        QCOMPARE(view.m_rcImage, CRect(4, 4, 4, 4));
    }

    // Fill colour and pattern exclude each other; closing the pattern brings the colour back.
    void colourAndPatternExcludeEachOther()
    {
        CViewScene scene(m_picture);
        CBrimloDemoView& view = scene.View();
        QVERIFY(Update(view, ID_OPTIONS_OPEN_PATTERN).bEnabled);
        QVERIFY(
            view.m_fill.LoadPattern(BRIMLO_SAMPLES_DIR "/patterns/bricks-24bit.bmp", 0xFFFFFFFF));
        QVERIFY(!Update(view, ID_OPTIONS_FILL_COLOR).bEnabled);
        QVERIFY(Update(view, ID_OPTIONS_CLOSE_PATTERN).bEnabled);
        QVERIFY(Update(view, ID_OPTIONS_PATTERN_CLEAR_COLOR).bEnabled);
        Run(view, ID_OPTIONS_CLOSE_PATTERN);
        QVERIFY(!view.m_fill.HasPattern());
        QVERIFY(Update(view, ID_OPTIONS_FILL_COLOR).bEnabled);
        QVERIFY(!Update(view, ID_OPTIONS_CLOSE_PATTERN).bEnabled);
        QVERIFY(!Update(view, ID_OPTIONS_PATTERN_CLEAR_COLOR).bEnabled);
    }

    // The two modes toggle between 0 and 1, and their ticks follow.
    void modesToggle_data()
    {
        QTest::addColumn<UINT>("nID");
        QTest::newRow("slow draw") << ID_OPTIONS_SLOW_DRAW;
        QTest::newRow("show revisits") << ID_OPTIONS_SHOW_REVISITS;
    }

    void modesToggle()
    {
        QFETCH(UINT, nID);
        CViewScene scene(m_picture);
        CBrimloDemoView& view = scene.View();
        const BOOL& bFlag =
            nID == ID_OPTIONS_SLOW_DRAW ? view.m_fill.m_bSlowDraw : view.m_fill.m_bShowRevisits;
        QCOMPARE(bFlag, 0);
        QCOMPARE(Update(view, nID).nCheck, 0);
        Run(view, nID);
        QCOMPARE(bFlag, 1);
        QCOMPARE(Update(view, nID).nCheck, 1);
        QVERIFY(Update(view, nID).bEnabled);
        Run(view, nID);
        QCOMPARE(bFlag, 0);
        QCOMPARE(Update(view, nID).nCheck, 0);
    }

    // A magnify command ticks its item alone, resizes the picture and the scroll area and drops
    // the selection, also when it is the item ticked already; out-of-range factors do nothing.
    void magnify()
    {
        CViewScene scene(m_picture);
        CBrimloDemoView& view = scene.View();
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(Update(view, ID_VIEW_MAGNIFY_1X + n - 1).nCheck, n == 2 ? 1 : 0);
        for (int nTimes = 0; nTimes < 2; ++nTimes) {
            view.m_bHaveSelection = TRUE;
            Run(view, ID_VIEW_MAGNIFY_1X + 2);
            QCOMPARE(view.m_nMagnify, 3);
            QCOMPARE(view.m_rcImage, CRect(4, 4, 13, 10));
            QCOMPARE(view.GetTotalSize(), CSize(17, 14));
            QVERIFY(!view.m_bHaveSelection);
        }
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(Update(view, ID_VIEW_MAGNIFY_1X + n - 1).nCheck, n == 3 ? 1 : 0);
        view.m_bHaveSelection = TRUE;
        view.SetMagnify(0);
        view.SetMagnify(11);
        QCOMPARE(view.m_nMagnify, 3);
        QCOMPARE(view.m_rcImage, CRect(4, 4, 13, 10));
        QVERIFY(view.m_bHaveSelection);
    }

    // Copy puts the working picture, unmagnified, at its own depth on the clipboard.
    void copyPutsThePictureOnTheClipboard_data()
    {
        QTest::addColumn<int>("bits");
        QTest::newRow("8 bits") << 8;
        QTest::newRow("24 bits") << 24;
        QTest::newRow("32 bits") << 32;
    }

    void copyPutsThePictureOnTheClipboard()
    {
        QFETCH(int, bits);
        CTestClipboardBackend clipboard;
        CClipboardBackendScope clipboardScope(clipboard);
        CViewScene scene(MakeRandomSection(13, 7, static_cast<WORD>(bits), 5));
        CBrimloDemoView& view = scene.View();
        QVERIFY(Update(view, ID_EDIT_COPY).bEnabled);
        const SIZE_T nBlocks = GlobalBlockCount();
        Run(view, ID_EDIT_COPY);
        QCOMPARE(GlobalBlockCount(), nBlocks);
        QCOMPARE(clipboard.PublishCount(), 1);

        CDibData expected;
        QVERIFY(expected.CreateFromBitmap(&scene.Doc().m_bitmap));
        const std::vector<BYTE>& dib = clipboard.Dib();
        QCOMPARE(dib.size(), GlobalSize(expected.m_hDib));
        QVERIFY(std::memcmp(dib.data(), expected.m_pInfoHeader, dib.size()) == 0);
        const auto* pHeader = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
        QCOMPARE(int(pHeader->biBitCount), bits);
        QCOMPARE(pHeader->biWidth, LONG{13});
    }

    // Through Qt's clipboard, which other programs read, the copy is the picture pixel for pixel
    // at every depth and row order the samples have.
    void copyReachesQtsClipboard_data()
    {
        QTest::addColumn<QString>("sample");
        for (const char* name :
             {"maze-1bit", "combs-4bit", "skyline-topdown-8bit", "plaid-555-16bit",
              "sunset-565-16bit", "smooth-24bit", "rings-32bit", "tiles-32bit-bitfields"})
            QTest::newRow(name) << QString(name);
    }

    void copyReachesQtsClipboard()
    {
        QFETCH(QString, sample);
        CQtClipboardBackend clipboard;
        CClipboardBackendScope clipboardScope(clipboard);
        CViewScene scene(QString(BRIMLO_SAMPLES_DIR "/%1.bmp").arg(sample).toStdString());
        BITMAP bm{};
        QVERIFY(scene.Doc().m_bitmap.GetBitmap(&bm) != 0);
        QGuiApplication::clipboard()->clear();
        Run(scene.View(), ID_EDIT_COPY);
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), QSize(bm.bmWidth, bm.bmHeight));
        CDC dc;
        QVERIFY(dc.CreateCompatibleDC(nullptr));
        CBitmap* const pOld = dc.SelectObject(&scene.Doc().m_bitmap);
        QVERIFY(pOld != nullptr);
        for (int y = 0; y < bm.bmHeight; ++y) {
            for (int x = 0; x < bm.bmWidth; ++x) {
                const COLORREF cr = dc.GetPixel(x, y);
                const QRgb rgb = image.pixel(x, y);
                if (qRed(rgb) != GetRValue(cr) || qGreen(rgb) != GetGValue(cr) ||
                    qBlue(rgb) != GetBValue(cr)) {
                    dc.SelectObject(pOld);
                    QFAIL(qPrintable(QString("pixel (%1, %2): clipboard %3, picture %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(rgb & 0xFFFFFF, 6, 16, QChar('0'))
                                         .arg(cr, 6, 16, QChar('0'))));
                }
            }
        }
        dc.SelectObject(pOld);
    }
};

QTEST_MAIN(ViewCommandsTest)
#include "ViewCommandsTest.moc"
