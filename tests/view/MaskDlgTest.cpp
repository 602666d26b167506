// The "Masks" dialog, run modally as the user runs it: the sixteen items and their mask bytes,
// OK before any preview is painted, the item remembered after OK and after Cancel, GetMask's
// buffer sizes, and the Fill Mask command handing the mask to the next fill.
#include "dialogs/MaskDlg.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/UiPlatform.h"
#include "platform/ui/afxwin.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/view/ViewTestSupport.h"
#include "tools/brimlo-fill/FillOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>

namespace {

using Mask = std::array<BYTE, 8>;

// The mask bytes of items 1 to 16: brimlo-fill's numbered masks, which are the dialog's.
const auto& kMasks = kBuiltInMasks;

// While the dialog that is about to run is up, does what the user does (act, with the dialog
// and its list), then presses the button nButton (IDOK or IDCANCEL) as the user would.
void WhileUp(CMaskDlg& dlg, std::function<void(CMaskDlg&, QComboBox&)> act, UINT nButton)
{
    QTimer::singleShot(0, [&dlg, act, nButton] {
        CQtWindowBackend& backend = *CQtWindowBackend::Installed();
        auto* pCombo =
            qobject_cast<QComboBox*>(backend.Find(dlg.GetDlgItem(IDC_MASK_COMBO)->m_hWnd)->pOuter);
        auto* pButton =
            qobject_cast<QPushButton*>(backend.Find(dlg.GetDlgItem(nButton)->m_hWnd)->pOuter);
        if (pCombo != nullptr && act)
            act(dlg, *pCombo);
        if (pButton != nullptr)
            pButton->click();
        else
            dlg.EndDialog(IDCANCEL);
    });
}

Mask Handed(const CMaskDlg& dlg)
{
    Mask mask{};
    return dlg.GetMask(mask.data(), 8) == 8 ? mask : Mask{};
}

} // namespace

class MaskDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CUiPlatform> m_pPlatform;

private slots:
    void initTestCase()
    {
        QVERIFY(RegisterBrimloDemoResources());
        m_pPlatform = std::make_unique<CUiPlatform>();
    }
    void cleanupTestCase() { m_pPlatform.reset(); }

    // First in the process: item 1 is selected, and OK at once hands over no mask (all FF),
    // whether or not the preview was painted yet; 8 bytes at most, and only after OK.
    void firstRunAndBufferSizes()
    {
        QCOMPARE(CMaskDlg::s_nCurSel, 0);
        CMaskDlg dlg(nullptr);
        int nItems = 0;
        QString first, last;
        COLORREF crPreview = CLR_INVALID;
        WhileUp(
            dlg,
            [&](CMaskDlg& shown, QComboBox& combo) {
                nItems = combo.count();
                first = combo.itemText(0);
                last = combo.itemText(15);
                // The preview shows mask 1, all black, enlarged over the frame control.
                if (!WaitPainted(shown.m_hWnd))
                    return;
                shown.InvalidateRect(nullptr, TRUE);
                shown.UpdateWindow();
                CRect rcPreview;
                shown.GetDlgItem(IDC_MASK_PREVIEW)->GetWindowRect(&rcPreview);
                shown.ScreenToClient(&rcPreview);
                const CPoint centre = rcPreview.CenterPoint();
                crPreview = SurfacePixel(shown.m_hWnd, centre.x, centre.y);
            },
            IDOK);
        QCOMPARE(dlg.DoModal(), INT_PTR{IDOK});
        QCOMPARE(nItems, 16);
        QCOMPARE(first, QString("Mask 1"));
        QCOMPARE(last, QString("Mask 16"));
        QCOMPARE(crPreview, RGB(0, 0, 0));
        QCOMPARE(Handed(dlg), kMasks[0]);
        BYTE three[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        QCOMPARE(dlg.GetMask(three, 3), UINT{3});
        QCOMPARE(three[2], BYTE{0xFF});
        QCOMPARE(three[3], BYTE{1});
        QCOMPARE(dlg.GetMask(nullptr, 8), UINT{0});
    }

    // Choosing each item and pressing OK hands over the bytes of the table.
    void everyItemsMask_data()
    {
        QTest::addColumn<int>("nItem");
        for (int i = 1; i <= 16; ++i)
            QTest::addRow("Mask %d", i) << i;
    }

    void everyItemsMask()
    {
        QFETCH(int, nItem);
        CMaskDlg dlg(nullptr);
        WhileUp(
            dlg, [&](CMaskDlg&, QComboBox& combo) { combo.setCurrentIndex(nItem - 1); }, IDOK);
        QCOMPARE(dlg.DoModal(), INT_PTR{IDOK});
        QCOMPARE(Handed(dlg), kMasks[nItem - 1]);
        QCOMPARE(CMaskDlg::s_nCurSel, nItem - 1);
    }

    // The next run opens on the item chosen last, after OK as after Cancel, and OK pressed before
    // anything is painted hands over that item's mask; Cancel hands over nothing.
    void remembersTheLastItem()
    {
        {
            CMaskDlg dlg(nullptr);
            WhileUp(
                dlg, [](CMaskDlg&, QComboBox& combo) { combo.setCurrentIndex(8); }, IDOK);
            QCOMPARE(dlg.DoModal(), INT_PTR{IDOK});
        }
        {
            CMaskDlg dlg(nullptr);
            int nSelected = -1;
            WhileUp(
                dlg,
                [&](CMaskDlg&, QComboBox& combo) {
                    nSelected = combo.currentIndex();
                    combo.setCurrentIndex(4);
                },
                IDCANCEL);
            QCOMPARE(dlg.DoModal(), INT_PTR{IDCANCEL});
            QCOMPARE(nSelected, 8);
            BYTE mask[8] = {};
            QCOMPARE(dlg.GetMask(mask, 8), UINT{0});
            QCOMPARE(dlg.GetMask(mask, 2), UINT{0});
        }
        CMaskDlg dlg(nullptr);
        int nSelected = -1;
        WhileUp(
            dlg, [&](CMaskDlg&, QComboBox& combo) { nSelected = combo.currentIndex(); }, IDOK);
        QCOMPARE(dlg.DoModal(), INT_PTR{IDOK});
        QCOMPARE(nSelected, 4);
        QCOMPARE(Handed(dlg), kMasks[4]);
    }

    // The Fill Mask command hands the chosen mask to the engine: the next fill paints only the
    // pixels of its set bits; Cancel leaves the mask as it was.
    void fillMaskCommandChangesTheNextFill()
    {
        QTemporaryDir folder;
        const std::string path = WritePicture(folder.path(), "white.bmp",
                                              std::vector<std::string>(8, std::string(8, 'W')),
                                              {{'W', RGB(255, 255, 255)}});
        CViewScene scene(path);
        CBrimloDemoView& view = scene.View();
        for (const UINT nButton : {IDOK, IDCANCEL}) {
            CMaskDlg::s_nCurSel = nButton == IDOK ? 7 : 0; // the checkerboard, then no mask
            // Enter presses the default button, OK; Esc cancels.
            const Qt::Key key = nButton == IDOK ? Qt::Key_Return : Qt::Key_Escape;
            QTimer::singleShot(0, [key] {
                QWidget* pDialog = QApplication::activeModalWidget();
                if (pDialog != nullptr)
                    QTest::keyClick(pDialog, key);
            });
            view.OnCmdMsg(ID_OPTIONS_FILL_MASK, CN_COMMAND, nullptr);
        }
        QCOMPARE(view.m_fill.Fill(&scene.Doc().m_bitmap, nullptr, 0, 0, RGB(255, 0, 0), 0xFFFFFFFF),
                 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(PicturePixel(scene.Doc().m_bitmap, x, y),
                         (x + y) % 2 == 0 ? RGB(255, 0, 0) : RGB(255, 255, 255));
    }
};

QTEST_MAIN(MaskDlgTest)
#include "MaskDlgTest.moc"
