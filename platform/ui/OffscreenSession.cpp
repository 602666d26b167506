#include "platform/ui/OffscreenSession.h"

#include "platform/ui/QtTextRenderer.h"

#include <QGuiApplication>

namespace {

// Qt reads the platform's name when the application is made, so it is chosen before that.
int& ChooseOffscreenPlatform(int& argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

struct COffscreenSession::CImpl {
    CImpl(int& argc, char** argv)
        : app(ChooseOffscreenPlatform(argc), argv), pPrevious(SetTextRenderer(&renderer))
    {}
    ~CImpl() { SetTextRenderer(pPrevious); }

    QGuiApplication app;
    CQtTextRenderer renderer;
    ITextRenderer* const pPrevious;
};

COffscreenSession::COffscreenSession(int& argc, char** argv)
    : m_pImpl(std::make_unique<CImpl>(argc, argv))
{}

COffscreenSession::~COffscreenSession() = default;
