// The text renderer behind TabbedTextOut and ExtTextOut. The platform has no font rasteriser of
// its own: the window-system layer installs one (its font engine); headless programs have none,
// and then text output draws nothing and says so in its result.
#pragma once

#include "platform/win32/Types.h"

// A 32-bit surface of top-down rows, 4 bytes per pixel in the order blue, green, red, alpha
// (alpha is 0xFF everywhere on entry).
struct TextSurface {
    BYTE* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    int nStride = 0; // bytes per row, at least 4 * nWidth
};

class ITextRenderer {
public:
    virtual ~ITextRenderer() = default;

    // The box of one line of the text in pixels: its advance width and the font's line height
    // (also for an empty text).
    virtual SIZE MeasureText(LPCSTR pText, int nCount) = 0;

    // Draws the text in crText with the top-left of its box at (x, y) of the surface, over what
    // the surface holds (antialiased edges blend with it). Never writes outside the surface.
    virtual void DrawText(const TextSurface& surface, int x, int y, LPCSTR pText, int nCount,
                          COLORREF crText) = 0;
};

// Installs the renderer for all device contexts; null removes it. The platform does not own it:
// the caller keeps it alive while it is installed. Returns the renderer it replaces.
ITextRenderer* SetTextRenderer(ITextRenderer* pRenderer);
ITextRenderer* GetTextRenderer();
