/*
 * Cover solves one axis, turning a clip interval into a half-open range of picture pixels; Of runs
 * it for columns, then rows, and joins both ranges into pixel and target rectangles.
 */
#include "view/PictureSection.h"

#include <algorithm>
#include <cstdint>

namespace {

// The pixels [first, end) of a picture line of nPixels whose magnified blocks, starting at
// nOrigin, meet [clipFrom, clipTo); first == end when none do.
void Cover(LONG nOrigin, int nMagnify, LONG nPixels, LONG clipFrom, LONG clipTo, LONG& first,
           LONG& end)
{
    const std::int64_t from = std::int64_t{clipFrom} - nOrigin;
    const std::int64_t to = std::int64_t{clipTo} - nOrigin;
    // The start rounds down and the end rounds up, so partly clipped blocks count: with blocks of
    // 10, offsets 25 to 41 give pixels 2 to 5, end excluded.
    const std::int64_t a = std::clamp<std::int64_t>(from < 0 ? 0 : from / nMagnify, 0, nPixels);
    const std::int64_t b =
        std::clamp<std::int64_t>(to <= 0 ? 0 : (to + nMagnify - 1) / nMagnify, 0, nPixels);
    first = static_cast<LONG>(a);
    end = static_cast<LONG>(std::max(a, b));
}

} // namespace

CPictureSection CPictureSection::Of(const CRect& rcImage, int nMagnify, const CSize& sizePicture,
                                    const CRect& rcClip)
{
    CPictureSection section;
    const int m = std::max(nMagnify, 1);
    LONG x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    Cover(rcImage.left, m, sizePicture.cx, rcClip.left, std::min(rcClip.right, rcImage.right), x0,
          x1);
    Cover(rcImage.top, m, sizePicture.cy, rcClip.top, std::min(rcClip.bottom, rcImage.bottom), y0,
          y1);
    // An empty clip needs its own test because rounding can still yield a pixel: offsets 25 to 25
    // with blocks of 10 give first 2, end 3.
    if (x0 == x1 || y0 == y1 || rcClip.IsRectEmpty())
        return section;
    section.m_rcPixels.SetRect(x0, y0, x1, y1);
    section.m_rcTarget.SetRect(rcImage.left + x0 * m, rcImage.top + y0 * m, rcImage.left + x1 * m,
                               rcImage.top + y1 * m);
    section.m_bLastColumn = x1 == sizePicture.cx ? TRUE : FALSE;
    section.m_bLastRow = y1 == sizePicture.cy ? TRUE : FALSE;
    return section;
}
