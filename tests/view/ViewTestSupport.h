// Helpers of the view tests: the view on a document without a window (for painting into a
// surface of the test's own), pictures of random pixels, a surface to paint into, and a text
// renderer that records what is drawn.
#pragma once

#include "app/BrimloDemoDoc.h"
#include "platform/afx/afx.h"
#include "view/BrimloDemoView.h"

#include <string>
#include <vector>

// A new DIB section of random pixels: at 1, 4 and 8 bits with a full table of random colours,
// at 24 and 32 bits random colours. Deterministic for the seed.
HBITMAP MakeRandomSection(int nWidth, int nHeight, WORD wBitCount, unsigned nSeed);

// A document holding a picture and a view on it; the view has no window, which painting does
// not need. The document owns the picture.
class CViewScene {
public:
    // Opens the file as the program does (working picture and copy).
    explicit CViewScene(const std::string& path);
    // Takes the section as the working picture; there is no copy.
    explicit CViewScene(HBITMAP hSection);
    ~CViewScene();
    CViewScene(const CViewScene&) = delete;
    CViewScene& operator=(const CViewScene&) = delete;

    CBrimloDemoDoc& Doc() { return m_doc; }
    CBrimloDemoView& View() { return m_view; }
    // Sets the magnification as the magnify commands do.
    void Magnify(int n) { m_view.SetMagnify(n); }

private:
    CBrimloDemoDoc m_doc;
    CBrimloDemoView m_view;
};

// A 32-bit surface the view paints into through a context offset by a scroll position, as the
// framework hands it to OnDraw.
class CSurface {
public:
    CSurface(int nWidth, int nHeight);
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // Fills the whole surface with the colour, then paints with the clip region set to rcClip
    // (client coordinates; null: the whole surface) and the view scrolled by ptScroll.
    void Paint(CBrimloDemoView& view, COLORREF crFirst, const RECT* prcClip = nullptr,
               POINT ptScroll = POINT{0, 0});
    COLORREF Pixel(int x, int y) const;
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    int m_nWidth;
    int m_nHeight;
    CBitmap m_bitmap;
    mutable CDC m_dc;
    CBitmap* m_pOld = nullptr;
};

// A text renderer whose glyphs are boxes: each character 7 pixels wide, lines 13 high, drawn
// solid in the text colour; it records every text drawn. Installed for its lifetime.
class CBoxTextRenderer : public ITextRenderer {
public:
    static constexpr int kCharWidth = 7;
    static constexpr int kLineHeight = 13;

    CBoxTextRenderer();
    ~CBoxTextRenderer() override;
    CBoxTextRenderer(const CBoxTextRenderer&) = delete;
    CBoxTextRenderer& operator=(const CBoxTextRenderer&) = delete;

    SIZE MeasureText(LPCSTR pText, int nCount) override;
    void DrawText(const TextSurface& surface, int x, int y, LPCSTR pText, int nCount,
                  COLORREF crText) override;

    std::vector<std::string> m_texts;

private:
    ITextRenderer* m_pPrevious;
};

// The colour of the picture pixel (x, y) of the bitmap; CLR_INVALID when it cannot be read.
COLORREF PicturePixel(CBitmap& bitmap, int x, int y);
