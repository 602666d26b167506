// The text renderer of the program: TabbedTextOut and ExtTextOut draw with Qt's font engine in
// the application's default font, antialiased over the surface's pixels.
#pragma once

#include "platform/win32/TextRenderer.h"

#include <QFont>

class CQtTextRenderer : public ITextRenderer {
public:
    CQtTextRenderer();
    explicit CQtTextRenderer(const QFont& font) : m_font(font) {}

    SIZE MeasureText(LPCSTR pText, int nCount) override;
    void DrawText(const TextSurface& surface, int x, int y, LPCSTR pText, int nCount,
                  COLORREF crText) override;

private:
    QFont m_font;
};
