/*
 * Pairs BeginPaint with EndPaint around a CDC that only borrows the paint context.
 */
#include "platform/ui/PaintDC.h"

#include "platform/ui/WindowFunctions.h"
#include "platform/ui/Wnd.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    if (m_hDC == nullptr)
        return;
    // Detached first, because EndPaint itself deletes the context.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}
