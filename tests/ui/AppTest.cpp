// The program's classes on the offscreen platform, driven as the user and the shell drive them.
#include "app/BrimloDemoApp.h"
#include "app/BrimloDemoDoc.h"
#include "app/MainFrm.h"
#include "platform/ui/afxwin.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "tests/ui/UiTestSupport.h"
#include "view/BrimloDemoView.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

} // namespace

class AppTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // Starts the application with the arguments, as the program does.
    static BOOL Start(CBrimloDemoApp& app, std::vector<std::string> args)
    {
        app.SetCommandLine(std::move(args));
        return app.InitInstance();
    }

    static CBrimloDemoView* View(CBrimloDemoApp& app)
    {
        auto* pFrame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        return pFrame != nullptr ? dynamic_cast<CBrimloDemoView*>(pFrame->GetActiveView())
                                 : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(RegisterBrimloDemoResources());
        QVERIFY(m_folder.isValid());
    }

    void startedWithAFileShowsThePictureAtTwiceItsSize()
    {
        const std::string path = WritePicture(m_folder.path(), "rg.bmp", {"RGW", "GRW"},
                                              {{'R', kRed}, {'G', kGreen}, {'W', kWhite}});
        CBrimloDemoApp app;
        QVERIFY(Start(app, {path}));
        CBrimloDemoView* pView = View(app);
        QVERIFY(pView != nullptr);
        QVERIFY(WaitPainted(pView->m_hWnd));
        // Each picture pixel is a 2 x 2 block from (4, 4).
        struct Case {
            int x, y;
            COLORREF cr;
        };
        const Case cases[] = {{4, 4, kRed},   {5, 5, kRed}, {6, 4, kGreen},
                              {4, 6, kGreen}, {7, 7, kRed}, {8, 4, kWhite}};
        for (const Case& c : cases)
            QCOMPARE(SurfacePixel(pView->m_hWnd, c.x, c.y), c.cr);
        auto* pFrame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        QCOMPARE(pFrame->GetWindowText(), CString("rg.bmp - BrimloDemo"));
        app.m_pMainWnd->DestroyWindow();
        ProcessEvents();
    }
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"
