#include "dib/DibData.h"
#include "dib/DibQuantizer.h"

UINT CDibData::GetOptimalPalette(RGBQUAD* pColors, UINT nMaxColors, UINT nColorBits) const
{
    if (m_hDib == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (pColors == nullptr || nMaxColors == 0 || nColorBits == 0 ||
        nColorBits > COctreeQuantizer::s_nMaxDepth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Pixels that the block does not hold (no row table) are not walked one by one.
    if (!HasRows() && m_pInfoHeader->biWidth > 0 && m_pInfoHeader->biHeight != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A local quantiser: its tree is freed on every way out.
    CDibQuantizer quantizer(nMaxColors, nColorBits);
    if (!quantizer.AddImage(this))
        return 0;
    return quantizer.ReadPalette(pColors, nMaxColors);
}
