/*
 * Supplies the view tests with pictures, a document and view pair, and a paint target.
 * MakeRandomSection builds a packed DIB in a global block and has CDibData turn it into a section,
 * which a CViewScene can take as its picture. CSurface::Paint then runs that view's OnDraw on a
 * memory context, and Pixel reads the result back to compare with PicturePixel. While a
 * CBoxTextRenderer exists, text drawn through the installed renderer becomes boxes of known size.
 */
#include "tests/view/ViewTestSupport.h"

#include "dib/DibData.h"

#include <algorithm>
#include <cstring>
#include <random>

HBITMAP MakeRandomSection(int nWidth, int nHeight, WORD wBitCount, unsigned nSeed)
{
    std::mt19937 random(nSeed);
    BITMAPINFOHEADER bmih{};
    bmih.biSize = sizeof bmih;
    bmih.biWidth = nWidth;
    bmih.biHeight = nHeight;
    bmih.biPlanes = 1;
    bmih.biBitCount = wBitCount;
    bmih.biCompression = BI_RGB;
    const SIZE_T nTable = wBitCount <= 8 ? (SIZE_T{1} << wBitCount) * sizeof(RGBQUAD) : 0;
    // Rows are padded to whole 32-bit units: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 * 4 =
    // 4 bytes.
    const SIZE_T nStride = (static_cast<SIZE_T>(nWidth) * wBitCount + 31) / 32 * 4;
    const SIZE_T nBytes = sizeof bmih + nTable + nStride * static_cast<SIZE_T>(nHeight);
    HGLOBAL hBlock = GlobalAlloc(GHND, nBytes);
    BYTE* p = static_cast<BYTE*>(GlobalLock(hBlock));
    std::memcpy(p, &bmih, sizeof bmih);
    for (SIZE_T i = sizeof bmih; i < nBytes; ++i)
        p[i] = static_cast<BYTE>(random());
    GlobalUnlock(hBlock);
    CDibData dib;
    // Only a refused block is freed here.
    if (!dib.Attach(hBlock)) {
        GlobalFree(hBlock);
        return nullptr;
    }
    return dib.CreateSectionBitmap();
}

CViewScene::CViewScene(const std::string& path)
{
    // The document is a member, so it must not delete itself when the destructor removes its last
    // view.
    m_doc.m_bAutoDelete = FALSE;
    m_doc.OnOpenDocument(path.c_str());
    m_doc.AddView(&m_view);
    m_view.OnInitialUpdate();
}

CViewScene::CViewScene(HBITMAP hSection)
{
    m_doc.m_bAutoDelete = FALSE;
    m_doc.m_bitmap.Attach(hSection);
    m_doc.AddView(&m_view);
    m_view.OnInitialUpdate();
}

CViewScene::~CViewScene() { m_doc.RemoveView(&m_view); }

CSurface::CSurface(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
{
    m_bitmap.CreateBitmap(nWidth, nHeight, 1, 32, nullptr);
    m_dc.CreateCompatibleDC(nullptr);
    m_pOld = m_dc.SelectObject(&m_bitmap);
}

CSurface::~CSurface()
{
    if (m_pOld != nullptr)
        m_dc.SelectObject(m_pOld);
}

void CSurface::Paint(CBrimloDemoView& view, COLORREF crFirst, const RECT* prcClip, POINT ptScroll)
{
    ::SelectClipRgn(m_dc, nullptr);
    m_dc.SetViewportOrg(0, 0);
    // The fill comes before the clip and the scrolled origin are set, so it covers the whole
    // surface.
    m_dc.FillSolidRect(0, 0, m_nWidth, m_nHeight, crFirst);
    if (prcClip != nullptr)
        m_dc.IntersectClipRect(prcClip);
    // Set after the clip, which thus stays in surface coordinates. With a scroll of (10, 0), the
    // view's x = 10 lands on surface column 0.
    m_dc.SetViewportOrg(-ptScroll.x, -ptScroll.y);
    view.OnDraw(&m_dc);
    ::SelectClipRgn(m_dc, nullptr);
    m_dc.SetViewportOrg(0, 0);
}

COLORREF CSurface::Pixel(int x, int y) const { return m_dc.GetPixel(x, y); }

CBoxTextRenderer::CBoxTextRenderer() : m_pPrevious(SetTextRenderer(this)) {}

CBoxTextRenderer::~CBoxTextRenderer() { SetTextRenderer(m_pPrevious); }

SIZE CBoxTextRenderer::MeasureText(LPCSTR, int nCount)
{
    return SIZE{nCount * kCharWidth, kLineHeight};
}

void CBoxTextRenderer::DrawText(const TextSurface& surface, int x, int y, LPCSTR pText, int nCount,
                                COLORREF crText)
{
    // Recorded before clipping, so a text wholly off the surface is still listed.
    m_texts.emplace_back(pText, static_cast<std::size_t>(nCount));
    for (int j = std::max(y, 0); j < std::min(y + kLineHeight, surface.nHeight); ++j) {
        BYTE* pRow = surface.pBits + static_cast<std::ptrdiff_t>(j) * surface.nStride;
        for (int i = std::max(x, 0); i < std::min(x + nCount * kCharWidth, surface.nWidth); ++i) {
            pRow[4 * i] = GetBValue(crText);
            pRow[4 * i + 1] = GetGValue(crText);
            pRow[4 * i + 2] = GetRValue(crText);
        }
    }
}

COLORREF PicturePixel(CBitmap& bitmap, int x, int y)
{
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return CLR_INVALID;
    CBitmap* const pOld = dc.SelectObject(&bitmap);
    if (pOld == nullptr)
        return CLR_INVALID;
    const COLORREF cr = dc.GetPixel(x, y);
    dc.SelectObject(pOld);
    return cr;
}
