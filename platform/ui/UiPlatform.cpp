#include "platform/ui/UiPlatform.h"

#include "platform/ui/QtClipboardBackend.h"
#include "platform/ui/QtTextRenderer.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

namespace {

// Runs the application's OnIdle once the events that input caused have been handled.
class CIdleTrigger : public QObject {
public:
    explicit CIdleTrigger(CWinApp* pApp) : m_pApp(pApp)
    {
        if (QCoreApplication::instance() != nullptr && m_pApp != nullptr)
            QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::Show:
        case QEvent::Hide: Schedule(); break;
        default: break;
        }
        return QObject::eventFilter(pObject, pEvent);
    }

private:
    void Schedule()
    {
        if (m_bPending)
            return;
        m_bPending = true;
        QTimer::singleShot(0, this, [this] {
            m_bPending = false;
            m_pApp->OnIdle(0);
        });
    }

    CWinApp* m_pApp;
    bool m_bPending = false;
};

} // namespace

struct CUiPlatform::CImpl {
    explicit CImpl(CWinApp* pApp)
        : scope(backend), clipboardScope(clipboard), pPreviousRenderer(SetTextRenderer(&text)),
          idle(pApp)
    {}
    ~CImpl()
    {
        backend.DestroyAllWindows();
        SetTextRenderer(pPreviousRenderer);
    }

    CQtWindowBackend backend;
    CWindowBackendScope scope;
    CQtClipboardBackend clipboard;
    CClipboardBackendScope clipboardScope;
    CQtTextRenderer text;
    ITextRenderer* pPreviousRenderer;
    CIdleTrigger idle;
};

CUiPlatform::CUiPlatform(CWinApp* pApp) : m_pImpl(std::make_unique<CImpl>(pApp))
{
    // The loop ends when the main window goes (AfxPostQuitMessage), not when Qt sees no window:
    // a message box before the main window exists must not leave a quit pending.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

CUiPlatform::~CUiPlatform() = default;

CQtWindowBackend& CUiPlatform::Backend() { return m_pImpl->backend; }
