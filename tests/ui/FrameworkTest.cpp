// The framework classes on the offscreen platform: message maps and their argument packing,
// command routing with update handlers, painting through the client surface with the scroll
// offset, synchronous UpdateWindow, dialogs from templates with DDX, and the key-state stand-in.
#include "platform/ui/KeyState.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/UiPlatform.h"
#include "platform/ui/afxwin.h"
#include "tests/ui/UiTestSupport.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr UINT ID_TEST_ENABLED = 40001;
constexpr UINT ID_TEST_DISABLED = 40002;
constexpr UINT ID_TEST_UNHANDLED = 40003;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A scroll view that paints a red 10 x 10 square at scroll position (40, 0), blue elsewhere,
// and records its mouse messages and commands.
class CProbeView : public CScrollView {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &s_runtimeClass; }

    struct Mouse {
        UINT message;
        UINT nFlags;
        CPoint point;
    };

    // Blue covers exactly the area being repainted, and red goes on last so that it is not painted
    // over. The square is given in scroll coordinates, columns 40 to 49, so at scroll position 40
    // it lands on client columns 0 to 9.
    void OnDraw(CDC* pDC) override
    {
        ++m_nDraws;
        CRect rcClip;
        pDC->GetClipBox(&rcClip);
        pDC->FillSolidRect(&rcClip, kBlue);
        pDC->FillSolidRect(40, 0, 10, 10, kRed);
    }
    void OnLButtonDown(UINT nFlags, CPoint point)
    {
        m_mice.push_back({WM_LBUTTONDOWN, nFlags, point});
    }
    void OnMouseMove(UINT nFlags, CPoint point) { m_mice.push_back({WM_MOUSEMOVE, nFlags, point}); }
    void OnLButtonUp(UINT nFlags, CPoint point) { m_mice.push_back({WM_LBUTTONUP, nFlags, point}); }
    // Reports the background as done, which is true enough because OnDraw fills the whole clip
    // box.
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnEnabledCommand() { ++m_nCommands; }
    // Shares the counter with the enabled command, so a command that ran in spite of its update
    // handler would show as one count too many.
    void OnDisabledCommand() { ++m_nCommands; }
    // Sets a tick besides enabling, so the test can tell this handler's answer by its check value
    // of 1.
    void OnUpdateEnabled(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(1);
    }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

    std::vector<Mouse> m_mice;
    int m_nDraws = 0;
    int m_nCommands = 0;

    DECLARE_MESSAGE_MAP()
};

// The create function at the end lets the frame make the view by class; init() passes only this
// class, not an object.
const CRuntimeClass CProbeView::s_runtimeClass = {
    "CProbeView", sizeof(CProbeView), &CScrollView::s_runtimeClass, &CreateObjectOf<CProbeView>};

BEGIN_MESSAGE_MAP(CProbeView, CScrollView)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_COMMAND(ID_TEST_ENABLED, &CProbeView::OnEnabledCommand)
ON_COMMAND(ID_TEST_DISABLED, &CProbeView::OnDisabledCommand)
ON_UPDATE_COMMAND_UI(ID_TEST_ENABLED, &CProbeView::OnUpdateEnabled)
ON_UPDATE_COMMAND_UI(ID_TEST_DISABLED, &CProbeView::OnUpdateDisabled)
END_MESSAGE_MAP()

// A dialog on a template of a combo box and a static frame, bound with DDX, that paints its
// own area and counts the selection changes the user makes.
constexpr UINT IDD_TEST = 7001;
constexpr WORD IDC_TEST_COMBO = 1014;
constexpr WORD IDC_TEST_FRAME = 1016;
// Each row gives class, text, control id, then x, y, width and height in dialog units, then the
// style.
const DialogItemTemplate kTestItems[] = {
    {"BUTTON", "OK", IDOK, 70, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", IDCANCEL, 70, 24, 50, 14, WS_TABSTOP},
    {"COMBOBOX", "", IDC_TEST_COMBO, 70, 42, 50, 64, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"STATIC", "", IDC_TEST_FRAME, 14, 19, 40, 40, SS_BLACKFRAME},
};
// The last field is the number of entries in kTestItems and has to change with them. The size of
// 127 by 73 is in dialog units of the font named here.
const DialogTemplate kTestTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                                      0,
                                      0,
                                      127,
                                      73,
                                      "Test",
                                      8,
                                      "MS Sans Serif",
                                      kTestItems,
                                      4};

class CProbeDialog : public CDialog {
public:
    CProbeDialog() : CDialog(IDD_TEST) {}

    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TEST_FRAME, m_frame);
        DDX_Control(pDX, IDC_TEST_COMBO, m_combo);
    }
    BOOL OnInitDialog() override
    {
        // The base call has to come first: it leads to DoDataExchange, which binds m_combo, and
        // the loop below needs the bound control.
        CDialog::OnInitDialog();
        for (int i = 0; i < 3; ++i) {
            CString text;
            text.Format("Item %d", i + 1);
            // AddString returns the new item's index, which SetItemData needs. The items carry
            // 100, 101 and 102, so a value read back cannot be mistaken for an index.
            m_combo.SetItemData(m_combo.AddString(text), 100 + i);
        }
        m_combo.SetCurSel(1);
        // The hook runs last, so it sees the filled list with index 1 selected. It may be empty,
        // as when a test needs nothing from it.
        if (m_onInit)
            m_onInit(*this);
        return TRUE;
    }
    void OnPaint()
    {
        // Has to exist for the whole handler: its constructor begins the paint and its destructor
        // ends it, which marks the area as painted.
        CPaintDC dc(this);
        CRect rc;
        // The control's rectangle comes in screen coordinates but dc draws in client ones, hence
        // the conversion. The result is kept in m_rcFrame so that a test knows where to look for
        // red.
        m_frame.GetWindowRect(&rc);
        ScreenToClient(&rc);
        m_rcFrame = rc;
        dc.FillSolidRect(&rc, kRed);
        ++m_nPaints;
    }
    void OnSelchange()
    {
        ++m_nSelchanges;
        m_lastData = m_combo.GetItemData(m_combo.GetCurSel());
    }

    CStatic m_frame;
    CComboBox m_combo;
    CRect m_rcFrame;
    int m_nPaints = 0;
    int m_nSelchanges = 0;
    LONG_PTR m_lastData = 0;
    std::function<void(CProbeDialog&)> m_onInit;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
ON_WM_PAINT()
ON_CBN_SELCHANGE(IDC_TEST_COMBO, &CProbeDialog::OnSelchange)
END_MESSAGE_MAP()

class CFakeKeys : public IKeyStateSource {
public:
    // One key at a time can be down; the initial 0 is no virtual key, so at first none is.
    bool IsKeyDown(int vKey) override { return vKey == m_nDown; }
    bool IsKeyToggled(int vKey) override { return vKey == m_nToggled; }
    int m_nDown = 0;
    int m_nToggled = 0;
};

} // namespace

class FrameworkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CUiPlatform> m_pPlatform;
    // Both pointers are borrowed and hold only from init() to cleanup(); the next init() sets them
    // again.
    CFrameWnd* m_pFrame = nullptr;
    CProbeView* m_pView = nullptr;

    // Mouse events sent to this widget carry client coordinates. The window must exist, as the
    // record found is used without a check.
    QWidget* Client(HWND hWnd) { return m_pPlatform->Backend().Find(hWnd)->pClient; }

private slots:
    // Qt Test runs this before each test function, so each starts with a new platform, frame and
    // view. The platform must exist before the first window is created.
    void init()
    {
        RegisterDialogResource(IDD_TEST, &kTestTemplate);
        m_pPlatform = std::make_unique<CUiPlatform>();
        CCreateContext context;
        context.m_pNewViewClass = RuntimeClassOf<CProbeView>();
        m_pFrame = new CFrameWnd;
        QVERIFY(m_pFrame->LoadFrame(5000, WS_OVERLAPPEDWINDOW, nullptr, &context));
        // The frame made the view itself from the context's class, so it is fetched by the id of
        // the first pane; the cast gives null for a view of another class.
        m_pView =
            dynamic_cast<CProbeView*>(m_pFrame->GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)));
        QVERIFY(m_pView != nullptr);
        m_pFrame->InitialUpdateFrame(nullptr, TRUE);
        // The painting tests need a window that is really shown, so no test starts before the
        // frame is exposed.
        QVERIFY(
            QTest::qWaitForWindowExposed(m_pPlatform->Backend().Find(m_pFrame->m_hWnd)->pOuter));
    }

    void cleanup()
    {
        m_pPlatform.reset(); // destroys the frame, which deletes itself and its view
        // Carries out deletions the teardown left queued, so that they do not run into the next
        // test.
        ProcessEvents();
    }

    void mouseMessagesCarryKeyFlagsAndClientPoint()
    {
        QWidget* pClient = Client(m_pView->m_hWnd);
        QTest::mousePress(pClient, Qt::LeftButton, Qt::ShiftModifier, QPoint(25, 4));
        QTest::mouseMove(pClient, QPoint(27, 6));
        QTest::mouseRelease(pClient, Qt::LeftButton, Qt::NoModifier, QPoint(27, 6));
        // Looks at the first and last records only, so the number of moves recorded between them
        // does not matter.
        QCOMPARE(m_pView->m_mice.front().message, WM_LBUTTONDOWN);
        QCOMPARE(m_pView->m_mice.front().nFlags, MK_LBUTTON | MK_SHIFT);
        QCOMPARE(m_pView->m_mice.front().point, CPoint(25, 4));
        const auto& up = m_pView->m_mice.back();
        QCOMPARE(up.message, WM_LBUTTONUP);
        QCOMPARE(up.nFlags, 0u); // the button is no longer down once it is released
        QCOMPARE(up.point, CPoint(27, 6));
    }

    void paintFollowsScrollPositionAndUpdateWindowPaintsAtOnce()
    {
        // The area must be wider than the view, or scroll position 40 could not be reached.
        m_pView->SetScrollSizes(MM_TEXT, CSize(2000, 300));
        m_pView->ScrollToPosition(CPoint(40, 0));
        QCOMPARE(m_pView->GetScrollPos(SB_HORZ), 40);
        QCOMPARE(m_pView->GetScrollPos(SB_VERT), 0);
        // Taken after the scrolling, so that paints caused by it are not counted.
        const int nBefore = m_pView->m_nDraws;
        m_pView->InvalidateRect(nullptr, FALSE);
        m_pView->UpdateWindow();
        // No event loop runs between the invalidation and this check, so the paint must have
        // happened inside UpdateWindow.
        QCOMPARE(m_pView->m_nDraws, nBefore + 1);
        // Scroll position 40 lies at client column 0.
        QCOMPARE(SurfacePixel(m_pView->m_hWnd, 0, 0), kRed);
        // The last red pixel, scroll column 49; client column 10 is scroll column 50 and blue
        // again.
        QCOMPARE(SurfacePixel(m_pView->m_hWnd, 9, 9), kRed);
        QCOMPARE(SurfacePixel(m_pView->m_hWnd, 10, 0), kBlue);
        // Nothing pending: UpdateWindow paints nothing.
        m_pView->UpdateWindow();
        QCOMPARE(m_pView->m_nDraws, nBefore + 1);
    }

    void repaintingTheFrameRepaintsTheViewInside()
    {
        // The view itself is never invalidated here, so the one extra draw has to come from the
        // frame's repaint.
        const int nBefore = m_pView->m_nDraws;
        ::InvalidateRect(m_pFrame->m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_pFrame->m_hWnd);
        QCOMPARE(m_pView->m_nDraws, nBefore + 1);
    }

    void commandsRouteThroughViewAndRespectUpdateHandlers()
    {
        // Sent to the frame, which has no handler of its own for it, so the count rises only if
        // the frame passes the command on to the view.
        m_pFrame->SendMessage(WM_COMMAND, ID_TEST_ENABLED);
        QCOMPARE(m_pView->m_nCommands, 1);
        m_pFrame->SendMessage(WM_COMMAND, ID_TEST_DISABLED); // disabled by its handler: not run
        QCOMPARE(m_pView->m_nCommands, 1);

        struct Case {
            UINT nID;
            BOOL bEnabled;
            int nCheck;
        };
        // The third id has no handler anywhere in the view's map, and a command nobody handles
        // comes out disabled.
        const Case cases[] = {{ID_TEST_ENABLED, TRUE, 1},
                              {ID_TEST_DISABLED, FALSE, 0},
                              {ID_TEST_UNHANDLED, FALSE, 0}};
        for (const Case& c : cases) {
            CCmdUI item;
            item.m_nID = c.nID;
            m_pFrame->UpdateMenuItem(item);
            QCOMPARE(item.m_bEnabled, c.bEnabled);
            QCOMPARE(item.m_nCheck, c.nCheck);
        }
    }

    void captureAndActiveWindowAndEscape()
    {
        CFakeKeys keys;
        m_pPlatform->Backend().SetKeyStateSource(&keys);
        QCOMPARE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
        // Changing the field is enough: the source is asked anew at each call. Bit 0x8000 of the
        // answer means the key is down now.
        keys.m_nDown = VK_ESCAPE;
        QVERIFY((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0);
        m_pPlatform->Backend().SetKeyStateSource(nullptr);

        // SetCapture returns the window that had the capture before, here none.
        QCOMPARE(m_pView->SetCapture(), static_cast<CWnd*>(nullptr));
        QCOMPARE(::GetCapture(), m_pView->m_hWnd);
        ReleaseCapture();
        QCOMPARE(::GetCapture(), static_cast<HWND>(nullptr));

        QWidget* pFrameWidget = m_pPlatform->Backend().Find(m_pFrame->m_hWnd)->pOuter;
        pFrameWidget->activateWindow();
        // Activation takes effect through the event loop, so it is awaited before the active
        // window is asked for.
        QVERIFY(QTest::qWaitForWindowActive(pFrameWidget));
        QCOMPARE(GetActiveWindow(), m_pFrame->m_hWnd);
    }

    void dialogFromTemplateBindsControlsAndPaintsItsOwnArea()
    {
        CProbeDialog dialog;
        SIZE base{};
        // Becomes true only after the last check inside the timer; a failing check returns from
        // the lambda earlier and leaves it false.
        bool bChecked = false;
        int nCount = 0;
        int nSel = 0;
        LONG_PTR data2 = 0;
        LONG_PTR dataBad = 0;
        // Starts at a value no count can have, so a 0 later proves that the hook ran.
        int nSelchangesAtInit = -1;
        dialog.m_onInit = [&](CProbeDialog& dlg) {
            nCount = dlg.m_combo.GetCount();
            nSel = dlg.m_combo.GetCurSel();
            data2 = dlg.m_combo.GetItemData(2);
            dataBad = dlg.m_combo.GetItemData(7);
            nSelchangesAtInit = dlg.m_nSelchanges;
            base = CDialog::GetBaseUnits("MS Sans Serif", 8);
            // Queued from OnInitDialog, this runs once the modal loop is turning. The captured
            // locals are still alive then, because DoModal has not returned.
            QTimer::singleShot(0, [&] {
                // The dialog ends whatever the checks find.
                struct CEnd {
                    CProbeDialog& dlg;
                    // Runs on every way out of the lambda, also the early return of a failed
                    // check. Since bDone is a reference, its value at that moment counts.
                    ~CEnd()
                    {
                        if (!bDone)
                            dlg.EndDialog(IDCANCEL);
                    }
                    bool& bDone;
                } end{dlg, bChecked};
                QVERIFY(
                    QTest::qWaitForWindowExposed(m_pPlatform->Backend().Find(dlg.m_hWnd)->pOuter));
                CRect rcClient;
                dlg.GetClientRect(&rcClient);
                // Dialog units are quarters of the base width and eighths of the base height,
                // rounded to nearest. With base units 6 by 13 this gives 764 / 4 = 191 and 953 / 8
                // = 119.
                QCOMPARE(rcClient.Width(), (127 * base.cx + 2) / 4);
                QCOMPARE(rcClient.Height(), (73 * base.cy + 4) / 8);
                auto* pCombo = qobject_cast<QComboBox*>(
                    m_pPlatform->Backend().Find(dlg.m_combo.m_hWnd)->pOuter);
                pCombo->setCurrentIndex(2); // as the user would
                QCOMPARE(dlg.m_nSelchanges, 1);
                QCOMPARE(dlg.m_lastData, LONG_PTR{102});
                dlg.InvalidateRect(nullptr, TRUE);
                dlg.UpdateWindow();
                QVERIFY(dlg.m_nPaints > 0);
                // Read only after UpdateWindow, because OnPaint is what fills m_rcFrame.
                const CPoint inside = dlg.m_rcFrame.CenterPoint();
                QCOMPARE(SurfacePixel(dlg.m_hWnd, inside.x, inside.y), kRed);
                // The frame control starts 14 units in and 19 down, so this corner shows plain
                // dialog background.
                QCOMPARE(SurfacePixel(dlg.m_hWnd, 1, 1), GetSysColor(COLOR_BTNFACE));
                // Set before the click, so that CEnd leaves the ending to the OK button and its
                // result stands.
                bChecked = true;
                auto* pOk = qobject_cast<QPushButton*>(
                    m_pPlatform->Backend().Find(dlg.GetDlgItem(IDOK)->m_hWnd)->pOuter);
                pOk->click();
            });
        };
        QCOMPARE(dialog.DoModal(), INT_PTR{IDOK});
        QVERIFY(bChecked);
        // Combo messages reach the control; adding and selecting by message notify nothing.
        QCOMPARE(nCount, 3);
        QCOMPARE(nSel, 1);
        QCOMPARE(data2, LONG_PTR{102});
        QCOMPARE(dataBad, LONG_PTR{CB_ERR});
        QCOMPARE(nSelchangesAtInit, 0);
        QVERIFY(base.cx > 0 && base.cy > 0);
        // The controls went with the window; the members let go of them.
        QCOMPARE(dialog.m_combo.m_hWnd, static_cast<HWND>(nullptr));
        QCOMPARE(dialog.m_hWnd, static_cast<HWND>(nullptr));
    }

    void dialogEndsWithEscapeAsCancel()
    {
        CProbeDialog dialog;
        dialog.m_onInit = [&](CProbeDialog& dlg) {
            QTimer::singleShot(0, [&] {
                QWidget* pWidget = m_pPlatform->Backend().Find(dlg.m_hWnd)->pOuter;
                // The key goes to the dialog's own widget and not to the Cancel button, so the
                // dialog has to turn it into IDCANCEL.
                QTest::keyClick(pWidget, Qt::Key_Escape);
            });
        };
        QCOMPARE(dialog.DoModal(), INT_PTR{IDCANCEL});
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FrameworkTest)
#include "FrameworkTest.moc"
