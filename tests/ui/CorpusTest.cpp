// The program opens every file of the BMP corpus in turn into its one document, the way File Open
// does, and a click on the view fills the centre pixel of each picture that loads. A picture that
// loads must be the one the loader gives on its own, with a copy of its size, and the click must
// paint exactly the seed's region (a breadth-first model) or nothing, as a headless fill of the
// same file says; a file that does not load leaves no picture to draw or fill, and the next one
// opens as usual. One data row per file, so that a failure, a crash or a hang names it.
#include "app/BrimloDemoApp.h"
#include "app/BrimloDemoDoc.h"
#include "app/MainFrm.h"
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/afxwin.h"
#include "res/Resources.h"
#include "tests/ui/UiTestSupport.h"
#include "view/BrimloDemoView.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr COLORREF kNoColor = 0xFFFFFFFF;

// A picture's pixel values, row by row from the top, with the object they were read through
// (for its colour matching).
struct CPixels {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<DWORD> values;
    std::unique_ptr<CDibData> pDib;

    DWORD At(int x, int y) const
    {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                      static_cast<std::size_t>(x)];
    }
};

// Reads the bitmap through a DIB copy; nothing when it cannot be read.
std::optional<CPixels> ReadPixels(CBitmap& bitmap)
{
    CPixels pixels;
    pixels.pDib = std::make_unique<CDibData>();
    CDibData& dib = *pixels.pDib;
    if (!dib.CreateFromBitmap(&bitmap) || !dib.HasRows())
        return std::nullopt;
    pixels.nWidth = dib.GetWidth();
    pixels.nHeight = dib.GetHeight();
    pixels.values.reserve(static_cast<std::size_t>(pixels.nWidth) *
                          static_cast<std::size_t>(pixels.nHeight));
    for (int y = 0; y < pixels.nHeight; ++y)
        for (int x = 0; x < pixels.nWidth; ++x)
            pixels.values.push_back(dib.GetPixelValueUnchecked(x, y));
    return pixels;
}

// The picture after a same-value fill of (x, y) with the value: the 4-connected pixels of the
// seed's value take it, found breadth first; the rest stay.
std::vector<DWORD> ModelFill(const CPixels& before, int x, int y, DWORD dwFill)
{
    std::vector<DWORD> after = before.values;
    const DWORD dwSeed = before.At(x, y);
    const auto index = [&](int i, int j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(before.nWidth) +
               static_cast<std::size_t>(i);
    };
    std::deque<std::pair<int, int>> pending{{x, y}};
    after[index(x, y)] = dwFill;
    while (!pending.empty()) {
        const auto [i, j] = pending.front();
        pending.pop_front();
        const std::pair<int, int> next[] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
        for (const auto& [u, v] : next) {
            if (u < 0 || v < 0 || u >= before.nWidth || v >= before.nHeight ||
                before.values[index(u, v)] != dwSeed || after[index(u, v)] == dwFill)
                continue;
            after[index(u, v)] = dwFill;
            pending.emplace_back(u, v);
        }
    }
    return after;
}

// Empty when the pictures match, else the first differing pixel with both values.
QString FirstDifference(const CPixels& actual, const std::vector<DWORD>& expected)
{
    if (actual.values.size() != expected.size())
        return QString("%1 pixels, expected %2").arg(actual.values.size()).arg(expected.size());
    const auto mismatch =
        std::mismatch(actual.values.begin(), actual.values.end(), expected.begin());
    if (mismatch.first == actual.values.end())
        return QString();
    const auto n = static_cast<int>(mismatch.first - actual.values.begin());
    return QString("pixel (%1, %2) is 0x%3, expected 0x%4")
        .arg(n % actual.nWidth)
        .arg(n / actual.nWidth)
        .arg(*mismatch.first, 0, 16)
        .arg(*mismatch.second, 0, 16);
}

BITMAP BitmapOf(CBitmap& bitmap)
{
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    return bm;
}

WORD BitCountOf(CBitmap& bitmap)
{
    DIBSECTION section{};
    return bitmap.GetObject(sizeof section, &section) == static_cast<int>(sizeof section)
               ? section.dsBmih.biBitCount
               : WORD{0};
}

} // namespace

class CorpusTest : public QObject {
    Q_OBJECT

private:
    CBrimloDemoApp m_app;
    CMainFrame* m_pFrame = nullptr;
    CBrimloDemoView* m_pView = nullptr;
    CBrimloDemoDoc* m_pDoc = nullptr;
    SIZE_T m_nObjects = 0;  // GDI objects while the document holds no picture
    SIZE_T m_nContexts = 0; // device contexts, always
    QTimer m_modalWatch;    // closes any dialog or message box an open or a click shows
    QString m_modalSeen;
    int m_nLoaded = 0;
    int m_nRefused = 0;
    int m_nFilled = 0;
    int m_nUnchanged = 0;

    QWidget* Client() { return CQtWindowBackend::Installed()->Find(m_pView->m_hWnd)->pClient; }

    // Clicks the picture pixel (x, y) with the left button, scrolling the view so that the pixel
    // is in the client area first; false when it cannot be brought there.
    bool ClickPixel(int x, int y)
    {
        const int m = m_pView->m_nMagnify;
        const CPoint target(m_pView->m_rcImage.left + m * x + m / 2,
                            m_pView->m_rcImage.top + m * y + m / 2);
        CRect rcClient;
        m_pView->GetClientRect(&rcClient);
        m_pView->ScrollToPosition(CPoint(std::max(0, target.x - rcClient.Width() / 2),
                                         std::max(0, target.y - rcClient.Height() / 2)));
        const CPoint point = target - m_pView->GetScrollPosition();
        if (!rcClient.PtInRect(point))
            return false;
        QTest::mouseClick(Client(), Qt::LeftButton, Qt::NoModifier, QPoint(point.x, point.y));
        return true;
    }

    // The view paints what is pending; then, over the picture area it last had, only the window
    // colour, as it does with no picture to draw.
    bool DrawsNoPicture()
    {
        m_pView->Invalidate(TRUE);
        m_pView->UpdateWindow();
        CRect rcClient;
        m_pView->GetClientRect(&rcClient);
        CRect rc = m_pView->m_rcImage - m_pView->GetScrollPosition();
        if (!rc.IntersectRect(&rc, &rcClient))
            return true;
        const COLORREF crWindow = GetSysColor(COLOR_WINDOW);
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                const int x = rc.left + (rc.Width() - 1) * i / 15;
                const int y = rc.top + (rc.Height() - 1) * j / 15;
                if (SurfacePixel(m_pView->m_hWnd, x, y) != crWindow)
                    return false;
            }
        }
        return true;
    }

    void CheckLoaded(const QString& path, CBitmap& loaded);
    void CheckRefused(const CString& title, const CString& pathName);

private slots:
    void initTestCase()
    {
        QVERIFY(RegisterBrimloDemoResources());
        QSettings("Local AppWizard-Generated Applications", "BrimloDemo").clear();
        m_app.SetCommandLine({});
        QVERIFY(m_app.InitInstance());
        m_pFrame = dynamic_cast<CMainFrame*>(m_app.m_pMainWnd);
        QVERIFY(m_pFrame != nullptr);
        m_pView = dynamic_cast<CBrimloDemoView*>(m_pFrame->GetActiveView());
        QVERIFY(m_pView != nullptr);
        m_pDoc = m_pView->GetDocument();
        QVERIFY(m_pDoc != nullptr && m_pDoc->m_bitmap.GetSafeHandle() == nullptr);
        QVERIFY(WaitPainted(m_pView->m_hWnd));
        m_nObjects = GdiObjectCount();
        m_nContexts = DeviceContextCount();
        connect(&m_modalWatch, &QTimer::timeout, this, [this] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                m_modalSeen = pModal->windowTitle();
                pModal->close();
            }
        });
        m_modalWatch.start(20);
    }

    void cleanupTestCase()
    {
        m_modalWatch.stop();
        qInfo("%d files: %d loaded (%d filled, %d left unchanged by the click), %d refused",
              m_nLoaded + m_nRefused, m_nLoaded, m_nFilled, m_nUnchanged, m_nRefused);
        m_pFrame->DestroyWindow();
        ProcessEvents();
    }

    void openAndFill_data()
    {
        QTest::addColumn<QString>("path");
        QStringList files;
        QDirIterator it(BRIMLO_CORPUS_DIR, {"*.bmp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        QVERIFY(files.size() >= 279);
        const QDir corpus(BRIMLO_CORPUS_DIR);
        for (const QString& file : files)
            QTest::newRow(qPrintable(corpus.relativeFilePath(file))) << file;
    }

    void openAndFill()
    {
        QFETCH(QString, path);
        qInfo("opening"); // the file's name is the row's, named on a crash or a hang too
        const std::string file = path.toStdString();
        // What the loader makes of the file on its own.
        CBitmap loaded;
        loaded.Attach(LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0,
                                LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        const CString title = m_pFrame->GetWindowText();
        const CString pathName = m_pDoc->GetPathName();
        m_modalSeen.clear();

        CDocument* const pOpened = m_app.OpenDocumentFile(file.c_str());
        QVERIFY2(m_modalSeen.isEmpty(), qPrintable("the open showed " + m_modalSeen));
        QCOMPARE(m_pView->GetDocument(), m_pDoc); // the single document, reused
        if (loaded.GetSafeHandle() != nullptr) {
            QVERIFY2(pOpened == m_pDoc, "the loader takes the file, the document refused it");
            CheckLoaded(path, loaded);
        } else {
            QVERIFY2(pOpened == nullptr, "the loader refuses the file, the document opened it");
            CheckRefused(title, pathName);
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_modalSeen.isEmpty(), qPrintable("the click showed " + m_modalSeen));
        QCOMPARE(DeviceContextCount(), m_nContexts);
    }
};

void CorpusTest::CheckLoaded(const QString& path, CBitmap& loaded)
{
    ++m_nLoaded;
    QCOMPARE(m_pFrame->GetWindowText(),
             CString(QFileInfo(path).fileName().toStdString() + " - BrimloDemo"));
    const BITMAP bmLoaded = BitmapOf(loaded);
    const BITMAP bm = BitmapOf(m_pDoc->m_bitmap);
    const BITMAP bmCopy = BitmapOf(m_pDoc->m_bitmapCopy);
    QCOMPARE(bm.bmWidth, bmLoaded.bmWidth);
    QCOMPARE(bm.bmHeight, bmLoaded.bmHeight);
    QCOMPARE(BitCountOf(m_pDoc->m_bitmap), BitCountOf(loaded));
    QCOMPARE(bmCopy.bmWidth, bm.bmWidth);
    QCOMPARE(bmCopy.bmHeight, bm.bmHeight);
    const std::optional<CPixels> before = ReadPixels(loaded);
    QVERIFY2(before.has_value(), "the loaded picture cannot be read");
    QCOMPARE(before->nWidth, bm.bmWidth);
    QCOMPARE(before->nHeight, bm.bmHeight);
    for (CBitmap* pBitmap : {&m_pDoc->m_bitmap, &m_pDoc->m_bitmapCopy}) {
        const std::optional<CPixels> opened = ReadPixels(*pBitmap);
        QVERIFY(opened.has_value());
        const QString difference = FirstDifference(*opened, before->values);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QString(pBitmap == &m_pDoc->m_bitmapCopy ? "copy: " : "picture: ") +
                            difference));
    }

    // The model's fill of the centre pixel, and what the engine does to the file on its own.
    const int x = bm.bmWidth / 2;
    const int y = bm.bmHeight / 2;
    const CDibData& dib = *before->pDib;
    const DWORD dwFill = dib.StoredValue(dib.ColorToValue(m_pView->m_crFill));
    const bool bPaints = dwFill != kNoColor && dwFill != before->At(x, y);
    CBrimlo engine;
    const int nResult = engine.Fill(&loaded, nullptr, x, y, m_pView->m_crFill, kNoColor);
    QCOMPARE(nResult, bPaints ? int{CBrimlo::Filled} : int{CBrimlo::NothingToFill});
    const std::vector<DWORD> expected = bPaints ? ModelFill(*before, x, y, dwFill) : before->values;
    const std::optional<CPixels> headless = ReadPixels(loaded);
    QVERIFY(headless.has_value());
    const QString headlessDifference = FirstDifference(*headless, expected);
    QVERIFY2(headlessDifference.isEmpty(), qPrintable("headless fill: " + headlessDifference));

    m_pView->m_dSeconds = -1.0;
    QVERIFY2(ClickPixel(x, y), "the centre pixel cannot be scrolled into the view");
    QVERIFY2(m_pView->m_dSeconds >= 0.0, "the click ran no fill");
    const std::optional<CPixels> after = ReadPixels(m_pDoc->m_bitmap);
    QVERIFY(after.has_value());
    const QString difference = FirstDifference(*after, expected);
    QVERIFY2(difference.isEmpty(), qPrintable("after the click: " + difference));
    const std::optional<CPixels> copy = ReadPixels(m_pDoc->m_bitmapCopy);
    QVERIFY(copy.has_value());
    const QString copyDifference = FirstDifference(*copy, before->values);
    QVERIFY2(copyDifference.isEmpty(), qPrintable("copy after the click: " + copyDifference));
    ++(bPaints ? m_nFilled : m_nUnchanged);
}

void CorpusTest::CheckRefused(const CString& title, const CString& pathName)
{
    ++m_nRefused;
    QCOMPARE(m_pDoc->m_bitmap.GetSafeHandle(), static_cast<HGDIOBJ>(nullptr));
    QCOMPARE(m_pDoc->m_bitmapCopy.GetSafeHandle(), static_cast<HGDIOBJ>(nullptr));
    QCOMPARE(m_pFrame->GetWindowText(), title);
    QCOMPARE(m_pDoc->GetPathName(), pathName);
    QCOMPARE(GdiObjectCount(), m_nObjects);
    QVERIFY2(DrawsNoPicture(), "the view still draws a picture");

    // A click where the last picture was fills nothing.
    const CRect rc = m_pView->m_rcImage;
    m_pView->m_dSeconds = -1.0;
    if (!rc.IsRectEmpty())
        QVERIFY(ClickPixel(rc.Width() / m_pView->m_nMagnify / 2,
                           rc.Height() / m_pView->m_nMagnify / 2));
    QCOMPARE(m_pView->m_dSeconds, -1.0);
    QCOMPARE(m_pDoc->m_bitmap.GetSafeHandle(), static_cast<HGDIOBJ>(nullptr));
    QCOMPARE(GdiObjectCount(), m_nObjects);
}

QTEST_MAIN(CorpusTest)
#include "CorpusTest.moc"
