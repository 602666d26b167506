/*
 * Makes small bitmap files for the ui tests, reads back what a window painted and acts on dialogs
 * while they run. Reading a pixel relies on an earlier paint, which WaitPainted brings about once
 * the window is exposed. OnNextModal has to be called before the dialog opens, since its timer
 * fires from the dialog's own event loop.
 */
#include "tests/ui/UiTestSupport.h"

#include "dib/BitmapFileWriter.h"
#include "platform/afx/Bitmap.h"
#include "platform/afx/DC.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/PixelFormat.h"
#include "platform/win32/User.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <QDir>
#include <QTest>
#include <memory>

std::string WritePicture(const QString& folder, const std::string& name,
                         const std::vector<std::string>& rows,
                         const std::map<char, COLORREF>& legend)
{
    // The first row sets the width, so there must be one, and no later row may be longer.
    const LONG nWidth = static_cast<LONG>(rows.front().size());
    const auto nRowBytes = static_cast<std::size_t>(RowBytes64(nWidth, 24));
    // The zeros also serve as row padding. The picture keeps pointers into these buffers, so they
    // must last until Write returns.
    std::vector<std::vector<BYTE>> data(rows.size(), std::vector<BYTE>(nRowBytes, 0));
    DibPicture picture;
    picture.nWidth = nWidth;
    picture.nHeight = static_cast<LONG>(rows.size());
    picture.wBitCount = 24;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const COLORREF cr = legend.at(rows[y][x]);
            data[y][3 * x] = GetBValue(cr);
            data[y][3 * x + 1] = GetGValue(cr);
            data[y][3 * x + 2] = GetRValue(cr);
        }
        picture.rows.push_back(data[y].data());
    }
    const std::string path = QDir(folder).filePath(QString::fromStdString(name)).toStdString();
    CBitmapFileWriter().Write(path.c_str(), picture);
    return path;
}

COLORREF SurfacePixel(HWND hWnd, int x, int y)
{
    const HBITMAP hSurface = GetWindowSurface(hWnd);
    if (hSurface == nullptr)
        return CLR_INVALID;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return CLR_INVALID;
    const HGDIOBJ hOld = dc.SelectObject(static_cast<HGDIOBJ>(hSurface));
    const COLORREF cr = dc.GetPixel(x, y);
    // Puts the old bitmap back so that the window's surface is not left selected in a temporary
    // DC.
    dc.SelectObject(hOld);
    return cr;
}

bool WaitPainted(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    const CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(hWnd) : nullptr;
    if (pRecord == nullptr || pRecord->pOuter == nullptr ||
        !QTest::qWaitForWindowExposed(pRecord->pOuter->window()))
        return false;
    ::UpdateWindow(hWnd);
    return GetWindowSurface(hWnd) != nullptr;
}

void OnNextModal(std::function<void(QWidget*)> fn, const QWidget* pSkip)
{
    auto* pTimer = new QTimer;
    auto nTries = std::make_shared<int>(0);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, nTries, fn, pSkip] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal == pSkip)
            pModal = nullptr;
        // 500 tries at 10 ms give about five seconds.
        if (pModal == nullptr && ++*nTries < 500)
            return;
        // Stopped before fn runs, as fn may turn the event loop and the timer would fire again.
        pTimer->stop();
        pTimer->deleteLater();
        if (pModal != nullptr)
            fn(pModal);
    });
    pTimer->start(10);
}

void ProcessEvents()
{
    QCoreApplication::processEvents();
    // Deferred deletions are sent explicitly, since processEvents alone may leave them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
