// The program's classes on the offscreen platform, driven as the user and the shell drive them:
// start-up, the main frame's menus, accelerators and status bar, opening and new documents, the
// about box and saving.
#include "app/BrimloDemoApp.h"
#include "app/BrimloDemoDoc.h"
#include "app/MainFrm.h"
#include "dialogs/AboutDlg.h"
#include "platform/ui/FrameMenu.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/afxwin.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "tests/ui/UiTestSupport.h"
#include "view/BrimloDemoView.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Turns the letters of the text pictures into colours, so a test can spell a bitmap as rows such
// as "RGW".
const std::map<char, COLORREF> kLegend = {{'R', kRed}, {'G', kGreen}, {'W', kWhite}, {'B', kBlue}};

// Stands in for the keyboard, so the lock indicators do not depend on the machine running the
// tests. At most one key reads as toggled, and no key reads as held down.
class CFakeKeys : public IKeyStateSource {
public:
    bool IsKeyDown(int) override { return false; }
    bool IsKeyToggled(int vKey) override { return vKey == m_nToggled; }
    int m_nToggled = 0;
};

// A file that cannot be opened gives an empty array, so comparing two unreadable files would
// succeed; the tests compare against contents they have written.
QByteArray FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture's pixels as colours, row by row, read from the bitmap handle.
std::vector<COLORREF> Pixels(CBitmap& bitmap)
{
    BITMAP bm{};
    std::vector<COLORREF> pixels;
    CDC dc;
    // A missing bitmap or context yields an empty list instead of a failure.
    if (bitmap.GetBitmap(&bm) == 0 || !dc.CreateCompatibleDC(nullptr))
        return pixels;
    // The bitmap must not be selected in another context at this point. It is deselected again
    // before the local context goes away, so the caller can go on using it.
    CBitmap* pOld = dc.SelectObject(&bitmap);
    for (int y = 0; y < bm.bmHeight; ++y) {
        // Pixel (x, y) lands at index y * width + x, so in a picture 3 wide, (2, 0) is element 2
        // and (0, 1) is element 3.
        for (int x = 0; x < bm.bmWidth; ++x)
            pixels.push_back(dc.GetPixel(x, y));
    }
    dc.SelectObject(pOld);
    return pixels;
}

// The menu bar as text: one line per item, nested items indented, "-" for separators, then the
// command id and "grayed" for items that start disabled.
void DumpMenu(const QMenu* pMenu, int nDepth, QStringList& lines)
{
    for (const QAction* pAction : pMenu->actions()) {
        const QString indent(2 * nDepth, ' ');
        if (pAction->isSeparator()) {
            // Separators are tested first, since they have neither a submenu nor a command worth
            // printing.
            lines << indent + "-";
        } else if (pAction->menu() != nullptr) {
            lines << indent + pAction->text();
            DumpMenu(pAction->menu(), nDepth + 1, lines);
        } else {
            lines << indent + pAction->text() + QString(" = %1").arg(MenuItemID(pAction)) +
                         (pAction->isEnabled() ? "" : " grayed");
        }
    }
}

// Searches nested menus as well, because findChildren is recursive. It also hands back the menu
// holding the item, since a test has to announce that very menu as opening to run its update
// handlers. When nothing matches, the result is null and *ppMenu is left untouched.
QAction* FindAction(QMenuBar* pBar, UINT nID, QMenu** ppMenu)
{
    const QList<QMenu*> menus = pBar->findChildren<QMenu*>();
    for (QMenu* pMenu : menus) {
        for (QAction* pAction : pMenu->actions()) {
            if (MenuItemID(pAction) == nID) {
                *ppMenu = pMenu;
                return pAction;
            }
        }
    }
    return nullptr;
}

// A document whose copy of the picture cannot be filled (its second context, selection or blit
// fails).
class CCopyFailingDoc : public CBrimloDemoDoc {
protected:
    BOOL FillCopy(CDC& /*dcPicture*/, const BITMAP& /*bm*/) override { return FALSE; }
};

// Chooses the file in an open file dialog and accepts it. The dialog's folder model fills in the
// background and puts the dialog's first choice back once the folder is read, so the folder is
// waited for first, then the choice made until it holds; the dialog is cancelled when it does not.
void ChooseFile(QFileDialog* pDialog, const std::string& path)
{
    const QString wanted = QString::fromStdString(path);
    const auto* pModel = pDialog->findChild<QFileSystemModel*>();
    const bool bLoaded =
        pModel != nullptr && QTest::qWaitFor(
                                 [&] {
                                     const QModelIndex folder =
                                         pModel->index(pDialog->directory().absolutePath());
                                     // The index is invalid until the model knows the folder, and
                                     // the row count stays 0 until entries have been read. An
                                     // empty folder would therefore time out, so the folder must
                                     // already hold something the dialog lists.
                                     return folder.isValid() && pModel->rowCount(folder) > 0;
                                 },
                                 10000);
    const bool bChosen =
        bLoaded && QTest::qWaitFor(
                       [&] {
                           // Typed, as the user would: the dialog takes the name field.
                           if (auto* pName = pDialog->findChild<QLineEdit*>("fileNameEdit"))
                               pName->setText(wanted);
                           else
                               pDialog->selectFile(wanted);
                           // Running the event loop for a moment lets a late selection by the
                           // dialog arrive before the choice is checked. If it was overwritten,
                           // the next round sets it again.
                           QTest::qWait(50);
                           return pDialog->selectedFiles().value(0) == wanted;
                       },
                       10000);
    if (bChosen) {
        // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own handling still runs, including its question about
        // replacing a file.
        static_cast<QDialog*>(pDialog)->accept();
    } else {
        qWarning("the file dialog did not take %s (it has %s)", qPrintable(wanted),
                 qPrintable(pDialog->selectedFiles().join(", ")));
        // Without this the dialog would stay open and its modal loop would keep the test waiting.
        pDialog->reject();
    }
}

} // namespace

// Each test builds its own application object on the stack, starts it and reaches its parts
// through the helpers, which go from the main window to the view and on to the document. What the
// tests share is the folder with the two pictures and the stored settings, and the settings are
// emptied before each test.
class AppTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files written by one test are still there in later
    // ones. Tests that write files use names of their own.
    QTemporaryDir m_folder;
    std::string m_picture;  // 3 x 2, red and green
    std::string m_picture2; // 4 x 3, blue

    // The command line has to be set before InitInstance, which acts on it. The result is FALSE
    // when start-up gives up, as it does for a file that is no bitmap.
    static BOOL Start(CBrimloDemoApp& app, std::vector<std::string> args)
    {
        app.SetCommandLine(std::move(args));
        return app.InitInstance();
    }

    // Null when there is no main window, because dynamic_cast passes a null pointer through. View
    // and Doc carry that null on, so a test can check just the last step.
    static CMainFrame* Frame(CWinApp& app) { return dynamic_cast<CMainFrame*>(app.m_pMainWnd); }

    static CBrimloDemoView* View(CWinApp& app)
    {
        CMainFrame* pFrame = Frame(app);
        return pFrame != nullptr ? dynamic_cast<CBrimloDemoView*>(pFrame->GetActiveView())
                                 : nullptr;
    }

    static CBrimloDemoDoc* Doc(CWinApp& app)
    {
        CBrimloDemoView* pView = View(app);
        return pView != nullptr ? pView->GetDocument() : nullptr;
    }

    // The handle must belong to a window the backend knows, as the result of the search is used
    // without a check.
    static QWidget* Widget(HWND hWnd) { return CQtWindowBackend::Installed()->Find(hWnd)->pOuter; }

    // The main window, shown and active, so that its accelerators take keys.
    static QWidget* ActiveFrame(CWinApp& app)
    {
        QWidget* pWindow = Widget(app.m_pMainWnd->m_hWnd);
        pWindow->activateWindow();
        // Activation is not immediate, so the window is waited for. The result is null if it never
        // becomes active, and callers must check it before sending keys.
        return QTest::qWaitForWindowActive(pWindow) ? pWindow : nullptr;
    }

    // Writes the entry straight into the stored settings, under the names the program itself uses.
    // It has to be called before the application starts, since the list is consulted during
    // start-up.
    static void SetRecentFile(const std::string& path)
    {
        QSettings settings("Local AppWizard-Generated Applications", "BrimloDemo");
        settings.setValue("Recent File List/File1", QString::fromStdString(path));
    }

private slots:
    // Runs once before the tests. The resources are registered first because menus, accelerators
    // and strings are taken from them as soon as an application starts.
    void initTestCase()
    {
        QVERIFY(RegisterBrimloDemoResources());
        QVERIFY(m_folder.isValid());
        m_picture = WritePicture(m_folder.path(), "rg.bmp", {"RGW", "GRW"}, kLegend);
        m_picture2 = WritePicture(m_folder.path(), "blue.bmp", {"BBBB", "BWWB", "BBBB"}, kLegend);
    }

    // Runs before each test. Without it, a recent file left by one test would be opened by the
    // next one that starts without arguments.
    void init()
    {
        QSettings settings("Local AppWizard-Generated Applications", "BrimloDemo");
        settings.clear();
    }

    // Runs after each test and lets events still waiting be handled before the next application is
    // made.
    void cleanup() { ProcessEvents(); }

    void startedWithAFileShowsThePictureAtTwiceItsSize()
    {
        SetRecentFile(m_picture2); // not consulted when a file is named
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        CBrimloDemoView* pView = View(app);
        QVERIFY(pView != nullptr);
        // The surface holds the picture only after a paint, so reading pixels earlier would be a
        // race.
        QVERIFY(WaitPainted(pView->m_hWnd));
        struct Case {
            int x, y;
            COLORREF cr;
        };
        // The picture starts at (4, 4) and each of its pixels covers 2 x 2 on the surface. (5, 5)
        // is still picture pixel (0, 0), (6, 4) is (1, 0), and (7, 7) gives (7 - 4) / 2 = 1 both
        // ways, pixel (1, 1), which is red.
        const Case cases[] = {{4, 4, kRed},   {5, 5, kRed}, {6, 4, kGreen},
                              {4, 6, kGreen}, {7, 7, kRed}, {8, 4, kWhite}};
        for (const Case& c : cases)
            QCOMPARE(SurfacePixel(pView->m_hWnd, c.x, c.y), c.cr);
        QCOMPARE(Frame(app)->GetWindowText(), CString("rg.bmp - BrimloDemo"));
        QVERIFY(IsWindowVisible(app.m_pMainWnd->m_hWnd));
        // The file opened goes first in the recent-file list, written back at exit.
        app.ExitInstance();
        const QSettings settings("Local AppWizard-Generated Applications", "BrimloDemo");
        QCOMPARE(settings.value("Recent File List/File1").toString(),
                 QString::fromStdString(m_picture));
        QCOMPARE(settings.value("Recent File List/File2").toString(),
                 QString::fromStdString(m_picture2));
        // An absent entry reads as an empty string, which shows that the list holds two files and
        // no duplicate.
        QCOMPARE(settings.value("Recent File List/File3").toString(), QString());
    }

    // Start-up without arguments takes two steps: it opens the first recent file, then runs the
    // new-document command. The second step clears the path and the title but leaves both bitmaps
    // in place.
    void startedWithoutArgumentsOpensTheRecentFileThenMakesItNew()
    {
        SetRecentFile(m_picture2);
        CBrimloDemoApp app;
        QVERIFY(Start(app, {}));
        CBrimloDemoDoc* pDoc = Doc(app);
        QVERIFY(pDoc != nullptr);
        BITMAP bm{};
        QVERIFY(pDoc->m_bitmap.GetBitmap(&bm) != 0); // the recent picture stays
        // A width of 4 identifies blue.bmp; the other test picture is 3 wide.
        QCOMPARE(bm.bmWidth, 4);
        QVERIFY(pDoc->m_bitmapCopy.m_hObject != nullptr);
        QVERIFY(pDoc->GetPathName().IsEmpty()); // the new-document command ran after it
        QCOMPARE(Frame(app)->GetWindowText(), CString("Untitled - BrimloDemo"));
    }

    void startedWithAnEmptyListMakesAnEmptyDocumentSilently()
    {
        CBrimloDemoApp app;
        QVERIFY(Start(app, {}));
        QVERIFY(Doc(app) != nullptr);
        QCOMPARE(Doc(app)->m_bitmap.m_hObject, static_cast<HGDIOBJ>(nullptr));
        // No dialog may be left open: an empty list is not an error to report.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
        QCOMPARE(Frame(app)->GetWindowText(), CString("Untitled - BrimloDemo"));
    }

    void aRecentFileThatIsGoneLeavesTheList()
    {
        // The name is never written to disk, so opening it has to fail.
        const std::string gone = m_folder.filePath("gone.bmp").toStdString();
        SetRecentFile(gone);
        QString reported;
        // Armed before Start, because the message box runs its own event loop inside that call.
        // Nothing after Start would execute until the box is answered.
        OnNextModal([&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
                reported = pBox->text();
                pBox->accept();
            }
        });
        CBrimloDemoApp app;
        QVERIFY(Start(app, {}));
        QVERIFY(reported.contains("gone.bmp"));
        // The failed entry is dropped from the list, so the next start does not stumble over it
        // again.
        QCOMPARE(app.m_pRecentFileList->GetCount(), 0);
    }

    void startedWithAFileThatIsNoBitmapEndsWithoutAWindow()
    {
        const QString path = m_folder.filePath("text.bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These 18 bytes are fewer than a 14-byte file header followed by a 40-byte info header,
        // so only the file's extension suggests a bitmap.
        file.write("this is no picture");
        file.close();
        // Counted before the application exists and compared while it is still alive, so a refused
        // start-up has to release what it made itself and cannot leave that to the destructor.
        const SIZE_T nObjects = GdiObjectCount();
        CBrimloDemoApp app;
        QVERIFY(!Start(app, {path.toStdString()}));
        QCOMPARE(app.m_pMainWnd, static_cast<CWnd*>(nullptr));
        // Windows closed during the failed start-up may still have events waiting, so these are
        // handled before visibility is checked.
        ProcessEvents();
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            QVERIFY(!pWidget->isVisible());
        QCOMPARE(GdiObjectCount(), nObjects);
    }

    void menuAcceleratorsAndStringsAreTheResources()
    {
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        auto* pWindow = qobject_cast<QMainWindow*>(Widget(app.m_pMainWnd->m_hWnd));
        QStringList lines;
        // The walk starts at depth 1 below each title. Every entry of the bar must own a menu,
        // since its pointer is used without a check.
        for (const QAction* pAction : pWindow->menuBar()->actions()) {
            lines << pAction->text();
            DumpMenu(pAction->menu(), 1, lines);
        }
        // The order of the lines matters, as do the separators. "grayed" describes an item before
        // any update handler has run, which is why the recent-file placeholder carries it here.
        const QStringList expected = {
            "&File",
            "  &Open...\tCtrl+O = 57601",
            "  Save Picture &As...\tCtrl+S = 57604",
            "  -",
            "  Recent File = 57616 grayed",
            "  -",
            "  E&xit = 57665",
            "&View",
            "  &Status Bar = 59393",
            "  -",
            "  &Magnifiy",
            "    1X = 32778",
            "    2X = 32779",
            "    3X = 32780",
            "    4X = 32781",
            "    5X = 32782",
            "    6X = 32783",
            "    7X = 32784",
            "    8X = 32785",
            "    9X = 32786",
            "    10X = 32787",
            "&Options",
            "  &Fill Color... = 32776",
            "  Fill &Mask = 32788",
            "  -",
            "  &Open Fill Pattern... = 32773",
            "  &Close Fill Pattern = 32777",
            "  Set &Transparent Pattern Color... = 32775",
            "  -",
            "  &Slow Draw Mode = 32774",
            "  Show &Revisits = 32789",
            "&Help",
            "  &About BrimloDemo... = 57664",
        };
        QCOMPARE(lines, expected);

        QStringList shortcuts;
        // findChildren returns the shortcuts in the order of the window's children, so the
        // comparison below covers their order as well as the keys.
        for (const QShortcut* pShortcut : pWindow->findChildren<QShortcut*>())
            shortcuts << pShortcut->key().toString();
        const QStringList expectedKeys = {
            "Ctrl+N",        "Ctrl+O",    "Ctrl+S",   "Ctrl+Z",    "Ctrl+X", "Ctrl+C",  "Ctrl+V",
            "Alt+Backspace", "Shift+Del", "Ctrl+Ins", "Shift+Ins", "F6",     "Shift+F6"};
        QCOMPARE(shortcuts, expectedKeys);

        // The ids of the string table, in order, and the texts the program shows.
        std::size_t nStrings = 0;
        const CStringResource* pStrings = StringTable(&nStrings);
        std::vector<UINT> ids;
        for (std::size_t i = 0; i < nStrings; ++i)
            ids.push_back(pStrings[i].nID);
        // Ids that do not form long runs are listed singly; the rest follow as ranges.
        std::vector<UINT> expectedIds = {128,   32773, 32774, 32775, 32776,
                                         32777, 32788, 32789, 57344, 57345};
        const std::pair<UINT, UINT> ranges[] = {{57600, 57604}, {57616, 57631}, {57632, 57637},
                                                {57640, 57644}, {57653, 57653}, {57664, 57665},
                                                {57680, 57681}, {59136, 59142}, {59393, 59393},
                                                {61184, 61190}, {61202, 61203}};
        for (const auto& range : ranges) {
            // Both ends belong to the range: {57616, 57631} adds 16 ids and {57653, 57653} adds
            // one.
            for (UINT n = range.first; n <= range.second; ++n)
                expectedIds.push_back(n);
        }
        QCOMPARE(ids, expectedIds);
        const std::pair<UINT, const char*> texts[] = {
            {128, "BrimloDemo\n\nBitmap\nBitmap Files (*.bmp)\n.bmp\nBrimloDemo.Document\nBitmap "
                  "Document"},
            {32773, "Opens an bitmap used for filling.\nOpen Pattern"},
            {57345, "Ready"},
            {57601, "Open an existing document\nOpen"},
            {57665, "Quit the application; prompts to save documents\nExit"},
            {59142, "0,0"},
            {59393, "Show or hide the status bar\nToggle StatusBar"},
        };
        // The ids were compared above; this checks the texts by lookup, with the line breaks that
        // separate their parts.
        for (const auto& text : texts)
            QCOMPARE(QString(FindStringResource(text.first)), QString(text.second));
    }

    void menusRunTheirUpdateHandlersBeforeTheyOpen()
    {
        SetRecentFile(m_picture2);
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        auto* pWindow = qobject_cast<QMainWindow*>(Widget(app.m_pMainWnd->m_hWnd));
        QMenu* pFile = nullptr;
        QAction* pRecent = FindAction(pWindow->menuBar(), ID_FILE_MRU_FILE1, &pFile);
        QVERIFY(pRecent != nullptr);
        // Emitting the signal stands for opening the menu: the update handlers answer it, and no
        // popup has to appear on screen.
        emit pFile->aboutToShow();
        QVERIFY(pRecent->isEnabled());
        // The file just opened takes first place and pushes the stored one to second. The
        // ampersand makes the digit the entry's access key.
        QCOMPARE(pRecent->text(), "&1 " + QString::fromStdString(m_picture));
        QStringList entries;
        for (const QAction* pAction : pFile->actions())
            entries << pAction->text();
        QVERIFY(entries.contains("&2 " + QString::fromStdString(m_picture2)));

        QMenu* pView = nullptr;
        QAction* pStatus = FindAction(pWindow->menuBar(), ID_VIEW_STATUS_BAR, &pView);
        emit pView->aboutToShow();
        QVERIFY(pStatus->isChecked());
        // Hides the bar. The check mark is read only after another aboutToShow, since the update
        // handler is what brings it in line with the bar.
        pStatus->trigger();
        QVERIFY(!Frame(app)->m_wndStatusBar.IsWindowVisible());
        emit pView->aboutToShow();
        QVERIFY(!pStatus->isChecked());

        // Highlighting an item shows its prompt in the message pane; closing the menu, "Ready".
        emit pStatus->hovered();
        // The string resource is "Show or hide the status bar\nToggle StatusBar"; only the part
        // before the line break is a prompt for this pane.
        QCOMPARE(Frame(app)->m_wndStatusBar.GetPaneText(0), CString("Show or hide the status bar"));
        emit pView->aboutToHide();
        QCOMPARE(Frame(app)->m_wndStatusBar.GetPaneText(0), CString("Ready"));
    }

    void theStatusBarHasItsPanesAndUpdatesThemWhileIdle()
    {
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        CStatusBar& bar = Frame(app)->m_wndStatusBar;
        QCOMPARE(bar.GetCount(), 5);
        // The order here is the order of the panes from left to right, with the message pane
        // first.
        const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_COORDS, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                            ID_INDICATOR_SCRL};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(bar.GetItemID(i), ids[i]);
        QCOMPARE(bar.CommandToIndex(ID_INDICATOR_COORDS), 1);
        UINT nID = 0;
        UINT nStyle = 0;
        int cxWidth = 0;
        bar.GetPaneInfo(1, nID, nStyle, cxWidth);
        // 50 pixels unless the bar's font needs more for the widest coordinates.
        const int cxCoords = std::max(50, bar.TextWidth("4095, 4095"));
        QCOMPARE(cxWidth, cxCoords);
        // A text of 10 characters, as long as the widest expected one, must not change the pane's
        // width.
        bar.SetPaneText(1, "1234, 5678", TRUE);
        bar.GetPaneInfo(1, nID, nStyle, cxWidth);
        QCOMPARE(cxWidth, cxCoords); // whatever the text
        // Puts the starting text back, because the idle check further down expects to find it.
        bar.SetPaneText(1, "0,0", TRUE);

        CFakeKeys keys;
        // The backend is given a pointer to a local object, so it must be reset before that object
        // goes out of scope; this happens right after the idle call.
        CQtWindowBackend::Installed()->SetKeyStateSource(&keys);
        keys.m_nToggled = VK_CAPITAL;
        // One idle pass is enough to run the update handlers of the indicator panes.
        app.OnIdle(0);
        CQtWindowBackend::Installed()->SetKeyStateSource(nullptr);
        QCOMPARE(bar.GetShownPaneText(0), CString("Ready"));
        QCOMPARE(bar.GetShownPaneText(1), CString("0,0")); // the view enables it
        // The shown text depends on whether a pane is enabled. With only Caps Lock toggled, this
        // pane shows its text and the other two lock panes are blank.
        QCOMPARE(bar.GetShownPaneText(2), CString("CAP"));
        QCOMPARE(bar.GetShownPaneText(3), CString()); // Num Lock off: blank
        QCOMPARE(bar.GetShownPaneText(4), CString());
    }

    void openingASecondFileReplacesBothPicturesAndNewKeepsThem()
    {
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        CBrimloDemoDoc* pDoc = Doc(app);
        // Taken with the first file open, so an unchanged count after the second open means that
        // the two new bitmaps replaced two old ones.
        const SIZE_T nObjects = GdiObjectCount();
        QVERIFY(app.OpenDocumentFile(m_picture2.c_str()) == pDoc); // the single document, reused
        QCOMPARE(GdiObjectCount(), nObjects); // the first file's two bitmaps were released
        BITMAP bm{};
        QVERIFY(pDoc->m_bitmapCopy.GetBitmap(&bm) != 0);
        QCOMPARE(bm.bmWidth, 4);
        QCOMPARE(bm.bmHeight, 3);
        // Both bitmaps are read as colours, so their depths need not agree for the copy to count
        // as equal.
        QCOMPARE(Pixels(pDoc->m_bitmapCopy), Pixels(pDoc->m_bitmap));
        QCOMPARE(Frame(app)->GetWindowText(), CString("blue.bmp - BrimloDemo"));

        // Ctrl+N: the same document made new; the picture stays, the title goes back.
        QWidget* pWindow = ActiveFrame(app);
        // Shortcuts are served only in an active window, so an inactive one would make the key
        // press below go unnoticed.
        QVERIFY(pWindow != nullptr);
        QTest::keyClick(pWindow, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(Doc(app) == pDoc);
        QVERIFY(pDoc->GetPathName().IsEmpty());
        QVERIFY(pDoc->m_bitmap.GetBitmap(&bm) != 0);
        QCOMPARE(bm.bmWidth, 4);
        QCOMPARE(Frame(app)->GetWindowText(), CString("Untitled - BrimloDemo"));
    }

    void aFileDroppedOnTheWindowIsOpened()
    {
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        QWidget* pWindow = Widget(app.m_pMainWnd->m_hWnd);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_picture2))});
        // A drop is preceded by a drag-enter event, and the window must accept that one for the
        // drop to be allowed.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // sendEvent delivers at once, so the event's accepted state can be read on the next line.
        QCoreApplication::sendEvent(pWindow, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pWindow, &drop);
        QCOMPARE(Doc(app)->GetPathName(), CString(m_picture2));
        QCOMPARE(Frame(app)->GetWindowText(), CString("blue.bmp - BrimloDemo"));
    }

    void aPaletteFileKeepsItsDepthAndTheCopyItsSize()
    {
        CBrimloDemoApp app;
        const std::string sample = std::string(BRIMLO_SAMPLES_DIR) + "/stained-glass-8bit.bmp";
        QVERIFY(Start(app, {sample}));
        CBrimloDemoDoc* pDoc = Doc(app);
        DIBSECTION section{};
        // GetObject returns the full DIBSECTION size only for a DIB section, so this also shows
        // that the picture was not turned into a device-dependent bitmap, which could lose its
        // 8-bit depth.
        QCOMPARE(pDoc->m_bitmap.GetObject(sizeof(section), &section),
                 static_cast<int>(sizeof(section)));
        QCOMPARE(section.dsBm.bmBitsPixel, WORD{8});
        BITMAP bm{};
        QVERIFY(pDoc->m_bitmapCopy.GetBitmap(&bm) != 0);
        QCOMPARE(bm.bmWidth, section.dsBm.bmWidth);
        QCOMPARE(bm.bmHeight, section.dsBm.bmHeight);
        QCOMPARE(Pixels(pDoc->m_bitmapCopy), Pixels(pDoc->m_bitmap));
    }

    void aCopyThatCannotBeFilledIsReleasedAndTheOpenStillSucceeds()
    {
        // Both counts are taken outside the inner block, so the document's destructor has run when
        // the object count is compared again at the end.
        const SIZE_T nObjects = GdiObjectCount();
        const SIZE_T nContexts = DeviceContextCount();
        {
            CCopyFailingDoc doc;
            QVERIFY(doc.OnOpenDocument(m_picture.c_str()));
            QVERIFY(doc.m_bitmap.m_hObject != nullptr);
            // A copy that was never filled must not be kept, while the picture itself and the
            // success of the open are unaffected.
            QCOMPARE(doc.m_bitmapCopy.m_hObject, static_cast<HGDIOBJ>(nullptr));
            // Checked while the document is still alive: the failed copy has to give back its
            // contexts itself.
            QCOMPARE(DeviceContextCount(), nContexts);
        }
        QCOMPARE(GdiObjectCount(), nObjects);
    }

    void theAboutBoxEndsWithOkEnterEscapeAndTheCloseBox()
    {
        CBrimloDemoApp app;
        QVERIFY(Start(app, {m_picture}));
        enum Way { ok, enter, escape, closeBox };
        // Each round opens the box afresh, and all four ways of ending it must lead back to the
        // same state.
        for (const Way way : {ok, enter, escape, closeBox}) {
            QStringList texts;
            QString caption;
            // The lambda captures by reference, which works because it runs inside the SendMessage
            // call below, while the round's variables still exist.
            OnNextModal([&](QWidget* pModal) {
                caption = pModal->windowTitle();
                for (const QLabel* pLabel : pModal->findChildren<QLabel*>())
                    texts << pLabel->text();
                if (way == ok)
                    pModal->findChild<QPushButton*>()->click();
                else if (way == enter)
                    QTest::keyClick(pModal, Qt::Key_Return);
                else if (way == escape)
                    QTest::keyClick(pModal, Qt::Key_Escape);
                else
                    pModal->close();
            });
            // Returns only after the box has closed, so the caption and texts are filled in by the
            // next line.
            app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_ABOUT);
            QCOMPARE(caption, QString("About BrimloDemo"));
            QVERIFY(texts.contains("BrimloDemo Version 1.0"));
            QCOMPARE(texts.size(), 6); // icon, name, notice and the three paragraphs
            QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
        }
        QVERIFY(Doc(app)->m_bitmap.m_hObject != nullptr); // nothing else changed
    }

    void ctrlSAndSaveAsWriteTheFilledPictureAndNeverTheOpenedFile()
    {
        // A file of its own, since this test tries to save over the opened file and the shared
        // pictures must stay intact for the others.
        const std::string opened =
            WritePicture(m_folder.path(), "keep.bmp", {"RGW", "GRW"}, kLegend);
        const QByteArray original = FileBytes(opened);
        CBrimloDemoApp app;
        QVERIFY(Start(app, {opened}));
        CBrimloDemoDoc* pDoc = Doc(app);
        {
            // A fill's result: one pixel changed in the working picture.
            CDC dc;
            QVERIFY(dc.CreateCompatibleDC(nullptr));
            CBitmap* pOld = dc.SelectObject(&pDoc->m_bitmap);
            // Pixel (2, 0) is white in the file, so blue there can come only from the working
            // picture.
            dc.SetPixel(2, 0, kBlue);
            // The bitmap is deselected before saving, as it can be selected into only one context
            // at a time.
            dc.SelectObject(pOld);
        }
        const std::string saved = m_folder.filePath("saved.bmp").toStdString();
        bool bAsksBeforeReplacing = false;
        // Armed before the key press, because the file dialog runs its own event loop until it is
        // closed.
        OnNextModal([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QFileDialog*>(pModal);
            QVERIFY(pDialog != nullptr);
            bAsksBeforeReplacing = !pDialog->testOption(QFileDialog::DontConfirmOverwrite);
            ChooseFile(pDialog, saved);
        });
        QWidget* pWindow = ActiveFrame(app);
        QVERIFY(pWindow != nullptr);
        // The whole save happens within this call; when it returns, the dialog has closed and the
        // file can be read.
        QTest::keyClick(pWindow, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(bAsksBeforeReplacing);
        QCOMPARE(FileBytes(opened), original);

        CBitmap reloaded;
        // Read back through LoadImage instead of the document's own code, so the file has to be a
        // valid bitmap for the platform too.
        QVERIFY(reloaded.Attach(LoadImage(nullptr, saved.c_str(), IMAGE_BITMAP, 0, 0,
                                          LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
        QCOMPARE(Pixels(reloaded), Pixels(pDoc->m_bitmap));
        // Element 2 is row 0, column 2, the pixel changed above. This shows that the changed
        // picture was written and not the one from the file.
        QCOMPARE(Pixels(reloaded)[2], kBlue);

        // The opened file, by its name or through a link, is refused with a message.
        const std::string link = m_folder.filePath("link.bmp").toStdString();
        // The link has a different path but leads to the same file, so comparing names alone would
        // not recognise it.
        QCOMPARE(::symlink(opened.c_str(), link.c_str()), 0);
        for (const std::string& target : {opened, link}) {
            QStringList messages;
            // Every message box that opens is answered (the file dialog's own question whether
            // to replace the file, too), until the program's refusal has been seen.
            std::function<void(QWidget*)> answer = [&](QWidget* pModal) {
                if (auto* pDialog = qobject_cast<QFileDialog*>(pModal)) {
                    // Armed again before the file is chosen, because accepting the dialog can open
                    // the question about replacing the file from inside that call.
                    OnNextModal(answer, pDialog);
                    ChooseFile(pDialog, target);
                } else if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
                    messages << pBox->text();
                    // Any box other than the refusal means another one is still to come, so the
                    // handler is set once more before this one is answered.
                    if (!pBox->text().contains("never written"))
                        OnNextModal(answer);
                    // A question has a Yes button, which lets the save go ahead to the program's
                    // own check; a plain message has none and is simply closed.
                    pBox->button(QMessageBox::Yes) != nullptr
                        ? pBox->button(QMessageBox::Yes)->click()
                        : pBox->accept();
                }
            };
            OnNextModal(answer);
            app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
            QVERIFY2(!messages.isEmpty() && messages.back().contains("never written"),
                     qPrintable(messages.join(" | ")));
            // Compared after each attempt, so a failure shows which of the two paths let the file
            // be overwritten.
            QCOMPARE(FileBytes(opened), original);
        }
        // Calls the save directly, without dialogs, to check that the refusal sits in the document
        // and has its own result value.
        QCOMPARE(pDoc->SavePicture(opened.c_str()), CBrimloDemoDoc::isOpenedFile);
        QVERIFY(!pDoc->IsModified()); // closing never prompts
    }

    void aTopDownPictureIsSavedTopDown()
    {
        CBrimloDemoApp app;
        const std::string sample = std::string(BRIMLO_SAMPLES_DIR) + "/skyline-topdown-8bit.bmp";
        QVERIFY(Start(app, {sample}));
        const std::string saved = m_folder.filePath("skyline.bmp").toStdString();
        // Saved under a new name, since the sample itself is the opened file and would be refused.
        QCOMPARE(Doc(app)->SavePicture(saved.c_str()), CBrimloDemoDoc::saved);
        const QByteArray bytes = FileBytes(saved);
        BITMAPINFOHEADER header{};
        // The info header follows the 14-byte file header. It is copied out because that offset
        // need not be aligned for the structure.
        std::memcpy(&header, bytes.constData() + sizeof(BITMAPFILEHEADER), sizeof(header));
        // The sign of the height carries the row order: negative means the top row is stored
        // first.
        QVERIFY(header.biHeight < 0);
        QCOMPARE(header.biBitCount, WORD{8});
        CBitmap reloaded;
        QVERIFY(reloaded.Attach(LoadImage(nullptr, saved.c_str(), IMAGE_BITMAP, 0, 0,
                                          LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
        // The header alone would not reveal rows written in the wrong order; comparing the pixels
        // does.
        QCOMPARE(Pixels(reloaded), Pixels(Doc(app)->m_bitmap));
    }
};

// Supplies main with an application object and runs the private slots as tests. The generated file
// included after it is needed because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(AppTest)
#include "AppTest.moc"
