/*
 * Measures and draws text with the one font the renderer holds, so a string takes up in DrawText
 * the width that MeasureText gave for it.
 */
#include "platform/ui/QtTextRenderer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

CQtTextRenderer::CQtTextRenderer() : m_font(QApplication::font()) {}

SIZE CQtTextRenderer::MeasureText(LPCSTR pText, int nCount)
{
    const QFontMetrics metrics(m_font);
    // A null text is measured as an empty string: width 0 and the font's usual height.
    const QString text = QString::fromLocal8Bit(pText, pText != nullptr ? nCount : 0);
    return SIZE{metrics.horizontalAdvance(text), metrics.height()};
}

void CQtTextRenderer::DrawText(const TextSurface& surface, int x, int y, LPCSTR pText, int nCount,
                               COLORREF crText)
{
    if (surface.pBits == nullptr || surface.nWidth <= 0 || surface.nHeight <= 0 ||
        pText == nullptr || nCount <= 0)
        return;
    // The surface's bytes are blue, green, red, 0xFF: Qt's RGB32, painted in place.
    QImage image(surface.pBits, surface.nWidth, surface.nHeight, surface.nStride,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(QColor(GetRValue(crText), GetGValue(crText), GetBValue(crText)));
    const QFontMetrics metrics(m_font);
    // Qt places text by its baseline while y is the top of the line: y 10 with an ascent of 12
    // draws at 22.
    painter.drawText(x, y + metrics.ascent(), QString::fromLocal8Bit(pText, nCount));
}
