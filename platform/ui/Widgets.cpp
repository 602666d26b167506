/*
 * Translates Qt events into the Win32-style messages that the window classes handle. Paint, mouse
 * and resize events go to the installed window backend with the widget's m_hWnd, while scrolling,
 * closing, file drops and dialog keys are sent as messages. The widgets decide little themselves:
 * a close event is refused and passed on, leaving the window's handler to act. The drop functions
 * at the end of the frame code read the file list that dropEvent sends.
 */
#include "platform/ui/Widgets.h"

#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/User.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QUrl>

#include <string>
#include <vector>

// The files of one drop, valid while WM_DROPFILES is handled.
struct HDROP__ {
    std::vector<std::string> files;
};

// Each flag is tested on its own, so they combine: the left button held with Shift gives
// MK_LBUTTON | MK_SHIFT.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT nFlags = 0;
    if (buttons & Qt::LeftButton)
        nFlags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        nFlags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        nFlags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        nFlags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        nFlags |= MK_CONTROL;
    return nFlags;
}

namespace {

CQtWindowBackend* Backend() { return CQtWindowBackend::Installed(); }

void ForwardPaint(HWND hWnd, const QPaintEvent* pEvent)
{
    // With no backend installed the event is dropped.
    if (CQtWindowBackend* pBackend = Backend())
        pBackend->OnPaintEvent(hWnd, pEvent->rect());
}

void ForwardMouse(HWND hWnd, UINT message, const QMouseEvent* pEvent)
{
    if (CQtWindowBackend* pBackend = Backend())
        pBackend->OnMouseEvent(hWnd, message, *pEvent);
}

UINT ButtonMessage(const QMouseEvent* pEvent, bool bDown)
{
    if (pEvent->button() == Qt::LeftButton)
        return bDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (pEvent->button() == Qt::RightButton)
        return bDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    // Other buttons, the middle one included, have no message of their own; ForwardMouse still
    // passes the event on with WM_NULL.
    return WM_NULL;
}

} // namespace

CClientWidget::CClientWidget(QWidget* pParent) : QWidget(pParent)
{
    // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would be
    // missing for plain hovering.
    setMouseTracking(true);
    // Qt no longer fills the background before a paint, so the window's own painting has to cover
    // the area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CClientWidget::paintEvent(QPaintEvent* pEvent) { ForwardPaint(m_hWnd, pEvent); }
// Qt's default double-click handler calls this one, so the second press of a double click arrives
// as another button-down message.
void CClientWidget::mousePressEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, ButtonMessage(pEvent, true), pEvent);
}
void CClientWidget::mouseReleaseEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, ButtonMessage(pEvent, false), pEvent);
}
void CClientWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, WM_MOUSEMOVE, pEvent);
}
void CClientWidget::resizeEvent(QResizeEvent* /*pEvent*/)
{
    if (CQtWindowBackend* pBackend = Backend())
        pBackend->OnResizeEvent(m_hWnd);
}

CScrollAreaWidget::CScrollAreaWidget(QWidget* pParent) : QAbstractScrollArea(pParent)
{
    // Set on the viewport because that is the child the mouse moves over and the painting lands
    // on; QAbstractScrollArea routes its events to the handlers below.
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CScrollAreaWidget::paintEvent(QPaintEvent* pEvent) { ForwardPaint(m_hWnd, pEvent); }
void CScrollAreaWidget::mousePressEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, ButtonMessage(pEvent, true), pEvent);
}
void CScrollAreaWidget::mouseReleaseEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, ButtonMessage(pEvent, false), pEvent);
}
void CScrollAreaWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, WM_MOUSEMOVE, pEvent);
}
void CScrollAreaWidget::resizeEvent(QResizeEvent* /*pEvent*/)
{
    if (CQtWindowBackend* pBackend = Backend())
        pBackend->OnResizeEvent(m_hWnd);
}
// Replaces Qt's moving of the contents: the whole client area is invalidated and redrawn at the
// new position. A non-zero dx selects the horizontal message.
void CScrollAreaWidget::scrollContentsBy(int dx, int /*dy*/)
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::SendMessage(m_hWnd, dx != 0 ? WM_HSCROLL : WM_VSCROLL, 0, 0);
}

CFrameWidget::CFrameWidget() : QMainWindow(nullptr) {}

void CFrameWidget::closeEvent(QCloseEvent* pEvent)
{
    // The frame decides: WM_CLOSE destroys the window (and this widget) when it agrees.
    pEvent->ignore();
    ::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
}

void CFrameWidget::dragEnterEvent(QDragEnterEvent* pEvent)
{
    const CQtWindowBackend::CRecord* pRecord =
        Backend() != nullptr ? Backend()->Find(m_hWnd) : nullptr;
    // Accepts any URLs here; dropEvent then picks out the local files and ignores a drop that has
    // none.
    if (pRecord != nullptr && pRecord->bAcceptFiles && pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
}

void CFrameWidget::dropEvent(QDropEvent* pEvent)
{
    // Lives on the stack, which works because SendMessage returns after the handler has finished.
    // A handler must copy the names it wants to keep.
    HDROP__ drop;
    for (const QUrl& url : pEvent->mimeData()->urls()) {
        if (url.isLocalFile())
            drop.files.push_back(url.toLocalFile().toStdString());
    }
    if (drop.files.empty())
        return;
    pEvent->acceptProposedAction();
    ::SendMessage(m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    if (hDrop == nullptr)
        return 0;
    // This index asks for the number of files instead of a name.
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(hDrop->files.size());
    if (iFile >= hDrop->files.size())
        return 0;
    const std::string& name = hDrop->files[iFile];
    // Returns the length without the terminator, so the caller's buffer needs one more character.
    if (lpszFile == nullptr || cch == 0)
        return static_cast<UINT>(name.size());
    // Leaves room for the terminator: a 10 character name with cch 8 copies 7, ends at index 7 and
    // returns 7. The test above keeps cch - 1 from wrapping at 0.
    const std::size_t nCopy = std::min<std::size_t>(name.size(), cch - 1);
    name.copy(lpszFile, nCopy);
    lpszFile[nCopy] = '\0';
    return static_cast<UINT>(nCopy);
}

// Nothing to release, as the drop belongs to dropEvent.
void DragFinish(HDROP /*hDrop*/) {}

CDialogWidget::CDialogWidget(QWidget* pParent) : QDialog(pParent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Qt calls reject for Escape and accept for a default button. The base versions are not called, so
// the dialog stays open until its command handler ends it.
void CDialogWidget::reject() { ::SendMessage(m_hWnd, WM_COMMAND, IDCANCEL, 0); }
void CDialogWidget::accept() { ::SendMessage(m_hWnd, WM_COMMAND, IDOK, 0); }
void CDialogWidget::paintEvent(QPaintEvent* pEvent) { ForwardPaint(m_hWnd, pEvent); }
void CDialogWidget::mousePressEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, ButtonMessage(pEvent, true), pEvent);
}
void CDialogWidget::mouseReleaseEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, ButtonMessage(pEvent, false), pEvent);
}
void CDialogWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    ForwardMouse(m_hWnd, WM_MOUSEMOVE, pEvent);
}
void CDialogWidget::closeEvent(QCloseEvent* pEvent)
{
    // QDialog's own handler would call reject and so send IDCANCEL; bypassing it makes WM_CLOSE
    // the one message for closing.
    pEvent->ignore();
    ::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
}
