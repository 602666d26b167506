// The view in the running program on the offscreen platform, driven by real mouse and key
// events: the coordinate pane, the drag threshold, selection snapping and clamping, the limits a
// selection gives the fill, fills that start from the picture as opened, dropping a selection,
// and the undo and copy keys.
#include "app/BrimloDemoApp.h"
#include "app/MainFrm.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/afxwin.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/view/ViewTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <string>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The program started on a picture, with its view and the widget that receives its mouse.
class CRunningApp {
public:
    explicit CRunningApp(const std::string& path)
    {
        m_app.SetCommandLine({path});
        m_bStarted = m_app.InitInstance() != FALSE;
        m_pFrame = dynamic_cast<CMainFrame*>(m_app.m_pMainWnd);
        m_pView = m_pFrame != nullptr ? dynamic_cast<CBrimloDemoView*>(m_pFrame->GetActiveView())
                                      : nullptr;
    }
    ~CRunningApp()
    {
        if (m_pFrame != nullptr)
            m_pFrame->DestroyWindow();
        ProcessEvents();
    }
    CRunningApp(const CRunningApp&) = delete;
    CRunningApp& operator=(const CRunningApp&) = delete;

    bool IsReady() const
    {
        return m_bStarted && m_pView != nullptr && WaitPainted(m_pView->m_hWnd);
    }
    CBrimloDemoView& View() { return *m_pView; }
    CBrimloDemoDoc& Doc() { return *m_pView->GetDocument(); }
    QWidget* Client() { return CQtWindowBackend::Installed()->Find(m_pView->m_hWnd)->pClient; }
    QWidget* FrameWidget() { return CQtWindowBackend::Installed()->Find(m_pFrame->m_hWnd)->pOuter; }
    CString CoordinatePane() const
    {
        CStatusBar& bar = m_pFrame->m_wndStatusBar;
        return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_COORDS));
    }
    void Command(UINT nID) { m_pFrame->SendMessage(WM_COMMAND, nID, 0); }

    // Presses at a client point, moves through the others with the button down, releases at the
    // last one (or at the press when there are no others).
    void Gesture(QPoint press, std::initializer_list<QPoint> moves)
    {
        QTest::mousePress(Client(), Qt::LeftButton, Qt::NoModifier, press);
        QPoint last = press;
        for (const QPoint& p : moves) {
            QTest::mouseMove(Client(), p);
            last = p;
        }
        QTest::mouseRelease(Client(), Qt::LeftButton, Qt::NoModifier, last);
    }
    void Click(QPoint p) { Gesture(p, {}); }

    COLORREF Pixel(int x, int y) { return PicturePixel(Doc().m_bitmap, x, y); }
    // The picture pixels that are red, as rows of 'R' and '.'.
    std::vector<std::string> RedPixels(int nWidth, int nHeight)
    {
        std::vector<std::string> rows(static_cast<std::size_t>(nHeight), std::string(nWidth, '.'));
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                if (Pixel(x, y) == kRed)
                    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'R';
        return rows;
    }

private:
    CBrimloDemoApp m_app;
    bool m_bStarted = false;
    CMainFrame* m_pFrame = nullptr;
    CBrimloDemoView* m_pView = nullptr;
};

// Rows of 'R' for the pixels in [x0, x1] x [y0, y1], '.' elsewhere.
std::vector<std::string> Block(int nWidth, int nHeight, int x0, int y0, int x1, int y1)
{
    std::vector<std::string> rows(static_cast<std::size_t>(nHeight), std::string(nWidth, '.'));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'R';
    return rows;
}

} // namespace

class ViewMouseTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::string m_white;  // 16 x 16 white
    std::string m_halves; // 9 x 4: two white regions apart by a black column
    std::string m_wide;   // 2000 x 8 white, but for the black column 20

private slots:
    void initTestCase()
    {
        QVERIFY(RegisterBrimloDemoResources());
        QVERIFY(m_folder.isValid());
        const std::map<char, COLORREF> legend{{'W', kWhite}, {'K', kBlack}};
        m_white = WritePicture(m_folder.path(), "white.bmp",
                               std::vector<std::string>(16, std::string(16, 'W')), legend);
        m_halves = WritePicture(m_folder.path(), "halves.bmp",
                                std::vector<std::string>(4, "WWWWKWWWW"), legend);
        std::string row(2000, 'W');
        row[20] = 'K';
        m_wide =
            WritePicture(m_folder.path(), "wide.bmp", std::vector<std::string>(8, row), legend);
    }

    void coordinatePane_data()
    {
        QTest::addColumn<int>("scroll");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("text");
        QTest::newRow("picture, unscrolled") << 0 << QPoint(25, 4) << "10, 0";
        QTest::newRow("margin, unscrolled") << 0 << QPoint(3, 3) << "0, 0";
        QTest::newRow("below the picture") << 0 << QPoint(25, 20) << "0, 0";
        QTest::newRow("picture, scrolled by 40") << 40 << QPoint(5, 4) << "20, 0";
        QTest::newRow("row 1, scrolled by 40") << 40 << QPoint(7, 6) << "21, 1";
    }

    // At 2X the pane shows the picture pixel under the pointer, "0, 0" off the picture; a click
    // on a scrolled view fills from the pixel the pane names.
    void coordinatePane()
    {
        QFETCH(int, scroll);
        QFETCH(QPoint, point);
        QFETCH(QString, text);
        CRunningApp app(m_wide);
        QVERIFY(app.IsReady());
        QCOMPARE(app.CoordinatePane(), CString("0,0"));
        app.View().ScrollToPosition(CPoint(scroll, 0));
        QCOMPARE(app.View().GetScrollPosition(), CPoint(scroll, 0));
        QTest::mouseMove(app.Client(), point);
        QCOMPARE(QString(app.CoordinatePane()), text);
        if (text != "0, 0") {
            app.Click(point);
            const int x = text.section(',', 0, 0).toInt();
            const int y = text.section(',', 1, 1).toInt();
            QCOMPARE(app.Pixel(x, y), kRed);
            // Column 20 is a region of its own: the seed is exactly the pixel the pane names.
            QCOMPARE(app.Pixel(20, 7), x == 20 ? kRed : kBlack);
        }
    }

    // A move of 1 pixel before the release is still a click, which fills; 2 pixels right start a
    // selection drag, which fills nothing.
    void dragThreshold()
    {
        {
            CRunningApp app(m_white);
            QVERIFY(app.IsReady());
            app.Gesture(QPoint(20, 20), {QPoint(21, 20)});
            QVERIFY(!app.View().m_bHaveSelection);
            QCOMPARE(app.Pixel(5, 5), kRed);
        }
        {
            CRunningApp app(m_white);
            QVERIFY(app.IsReady());
            app.Gesture(QPoint(20, 20), {QPoint(22, 20)});
            QVERIFY(app.View().m_bHaveSelection);
            QVERIFY(!app.View().m_bDragging);
            QCOMPARE(app.RedPixels(16, 16), Block(16, 16, 0, 0, -1, -1));
        }
        {
            CRunningApp app(m_white); // to the left it takes 3 pixels
            QVERIFY(app.IsReady());
            app.Gesture(QPoint(20, 20), {QPoint(18, 20)});
            QVERIFY(!app.View().m_bHaveSelection);
            app.Gesture(QPoint(20, 20), {QPoint(17, 20)});
            QVERIFY(app.View().m_bHaveSelection);
        }
    }

    // The selection snaps outwards to whole magnified pixels and is clamped to the picture on
    // the pointer's side only.
    void selectionSnapsAndClamps_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QRect>("selection"); // left, top, right, bottom in scroll coordinates
        QTest::newRow("inside") << QPoint(13, 14) << QPoint(34, 25)
                                << QRect(QPoint(12, 12), QPoint(36, 28));
        QTest::newRow("upwards") << QPoint(34, 25) << QPoint(13, 14)
                                 << QRect(QPoint(12, 12), QPoint(36, 28));
        QTest::newRow("past the picture")
            << QPoint(13, 14) << QPoint(150, 120) << QRect(QPoint(12, 12), QPoint(68, 68));
        // The press corner is not clamped; snapping divides towards zero, so a corner in the
        // margin less than one magnified pixel out lands on the picture's edge.
        QTest::newRow("from the margin")
            << QPoint(2, 2) << QPoint(30, 30) << QRect(QPoint(4, 4), QPoint(32, 32));
    }

    void selectionSnapsAndClamps()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QRect, selection);
        CRunningApp app(m_white);
        QVERIFY(app.IsReady());
        app.Command(ID_VIEW_MAGNIFY_1X + 3);
        QCOMPARE(app.View().m_nMagnify, 4);
        // The drag starts over the picture: 3 pixels from the press towards the release.
        const QPoint step((release.x() > press.x()) - (release.x() < press.x()),
                          (release.y() > press.y()) - (release.y() < press.y()));
        app.Gesture(press, {press + 3 * step, release});
        QVERIFY(app.View().m_bHaveSelection);
        const CRect& rc = app.View().m_rcSelection;
        QCOMPARE(QRect(QPoint(rc.left, rc.top), QPoint(rc.right, rc.bottom)), selection);
    }

    // A selection whose snapped edges at 4X are (8, 8, 40, 40) from the picture covers the
    // pixels 2 to 9: a click anywhere in it fills exactly those, the first magnified column and
    // row inside the frame included; a release in the frame's outer strip does nothing.
    void selectionLimitsTheFill_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::newRow("first column and row") << QPoint(12, 12);
        QTest::newRow("middle") << QPoint(25, 30);
        QTest::newRow("last column and row") << QPoint(43, 43);
    }

    void selectionLimitsTheFill()
    {
        QFETCH(QPoint, click);
        CRunningApp app(m_white);
        QVERIFY(app.IsReady());
        app.Command(ID_VIEW_MAGNIFY_1X + 3);
        app.Gesture(QPoint(12, 12), {QPoint(30, 30), QPoint(44, 44)});
        QCOMPARE(app.View().m_rcSelection, CRect(12, 12, 44, 44));
        app.Click(click);
        QCOMPARE(app.RedPixels(16, 16), Block(16, 16, 2, 2, 9, 9));

        // The frame's strip right of the last column: no restore, no fill.
        app.View().m_dSeconds = -1;
        app.Click(QPoint(45, 20));
        QCOMPARE(app.View().m_dSeconds, -1.0);
        QCOMPARE(app.RedPixels(16, 16), Block(16, 16, 2, 2, 9, 9));
    }

    // Every fill starts from the picture as opened: after a click on each half only the second
    // half is red.
    void twoClicksLeaveOnlyTheSecondFill()
    {
        CRunningApp app(m_halves);
        QVERIFY(app.IsReady());
        app.Click(QPoint(6, 6)); // pixel (1, 1), left half
        QCOMPARE(app.RedPixels(9, 4), Block(9, 4, 0, 0, 3, 3));
        app.Click(QPoint(16, 6)); // pixel (6, 1), right half
        QCOMPARE(app.RedPixels(9, 4), Block(9, 4, 5, 0, 8, 3));
    }

    // A press outside the selection drops it, and the release that follows fills without limits.
    void pressOutsideDropsTheSelection()
    {
        CRunningApp app(m_white);
        QVERIFY(app.IsReady());
        app.Gesture(QPoint(6, 6), {QPoint(12, 12), QPoint(14, 14)});
        QVERIFY(app.View().m_bHaveSelection);
        QTest::mousePress(app.Client(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QVERIFY(!app.View().m_bHaveSelection);
        QTest::mouseRelease(app.Client(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(app.RedPixels(16, 16), Block(16, 16, 0, 0, 15, 15));
    }

    // Ctrl+Z and Alt+Backspace take the last fill back and keep its statistics; Ctrl+C and
    // Ctrl+Insert put the working picture, unmagnified, on the clipboard.
    void undoAndCopyKeys_data()
    {
        QTest::addColumn<int>("undoKey");
        QTest::addColumn<int>("undoModifier");
        QTest::addColumn<int>("copyKey");
        QTest::addColumn<int>("copyModifier");
        QTest::newRow("Ctrl+Z, Ctrl+C") << int(Qt::Key_Z) << int(Qt::ControlModifier)
                                        << int(Qt::Key_C) << int(Qt::ControlModifier);
        QTest::newRow("Alt+Backspace, Ctrl+Insert")
            << int(Qt::Key_Backspace) << int(Qt::AltModifier) << int(Qt::Key_Insert)
            << int(Qt::ControlModifier);
    }

    void undoAndCopyKeys()
    {
        QFETCH(int, undoKey);
        QFETCH(int, undoModifier);
        QFETCH(int, copyKey);
        QFETCH(int, copyModifier);
        CRunningApp app(m_halves);
        QVERIFY(app.IsReady());
        QVERIFY(QTest::qWaitForWindowActive(app.FrameWidget()));
        app.Click(QPoint(6, 6));
        QCOMPARE(app.Pixel(0, 0), kRed);

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(app.FrameWidget(), Qt::Key(copyKey), Qt::KeyboardModifiers(copyModifier));
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), QSize(9, 4));
        QCOMPARE(image.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(4, 3), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(8, 3), QColor(255, 255, 255));

        const DWORD nMaxStack = app.View().m_fill.m_nMaxStackSize;
        QTest::keyClick(app.FrameWidget(), Qt::Key(undoKey), Qt::KeyboardModifiers(undoModifier));
        QCOMPARE(app.RedPixels(9, 4), Block(9, 4, 0, 0, -1, -1));
        QCOMPARE(app.View().m_fill.m_nMaxStackSize, nMaxStack);
        QVERIFY(!app.View().m_bFilled);
    }
};

QTEST_MAIN(ViewMouseTest)
#include "ViewMouseTest.moc"
