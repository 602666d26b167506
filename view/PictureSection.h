// The part of the magnified picture that one paint composes: the whole picture pixels whose
// magnified blocks meet the clip box. Composing only them, at their place in the whole picture,
// puts on the screen exactly the pixels that composing the whole picture would, at a cost that
// follows the clip box instead of the picture's size.
#pragma once

#include "platform/afx/afx.h"

class CPictureSection {
public:
    // The section of a picture of sizePicture pixels drawn magnified nMagnify times (at least 1)
    // at rcImage.TopLeft() (scroll coordinates) that covers rcClip (scroll coordinates). Empty
    // when the clip box misses the magnified picture.
    static CPictureSection Of(const CRect& rcImage, int nMagnify, const CSize& sizePicture,
                              const CRect& rcClip);

    BOOL IsEmpty() const { return m_rcPixels.IsRectEmpty(); }

    CRect m_rcPixels;           // picture pixels, right and bottom excluded
    CRect m_rcTarget;           // where they are drawn magnified, in scroll coordinates
    BOOL m_bLastColumn = FALSE; // the section holds the picture's rightmost column
    BOOL m_bLastRow = FALSE;    // the section holds the picture's bottom row
};
