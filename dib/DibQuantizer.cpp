#include "dib/DibQuantizer.h"

#include "dib/DibData.h"

COLORREF ReadPixelColor(const CDibData& dib, int x, int y)
{
    const COLORREF cr = dib.GetPixel(x, y);
    if (cr != CLR_INVALID || dib.m_wBitCount != 32 || dib.GetPixelValue(x, y) != 0xFFFFFFFF)
        return cr;
    // Every bit is set, so each channel reads as its whole mask, as ValueToColor reads any other
    // value: shifted down, scaled up by the loss (0 to 7; wider channels keep their top 8 bits).
    BYTE abChannel[3];
    for (int i = 0; i < 3; ++i)
        abChannel[i] =
            ChannelToByte(0xFFFFFFFF, dib.m_dwMask[i], {dib.m_wShift[i], dib.m_wLoss[i]});
    return RGB(abChannel[0], abChannel[1], abChannel[2]);
}

BOOL CDibQuantizer::AddImage(const CDibData* pDib)
{
    if (pDib == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pDib->m_hDib == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const int nWidth = pDib->m_pInfoHeader->biWidth;
    const long long nHeight = pDib->m_pInfoHeader->biHeight;
    // Without columns there is nothing to add; with them the row count fits an int, since the
    // rows of an attached picture fit its block.
    const int nRows = nWidth > 0 ? static_cast<int>(nHeight < 0 ? -nHeight : nHeight) : 0;
    for (int y = 0; y < nRows; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            const COLORREF cr = ReadPixelColor(*pDib, x, y);
            if (!AddColor(GetRValue(cr), GetGValue(cr), GetBValue(cr))) {
                SetLastError(ERROR_OUTOFMEMORY);
                return FALSE;
            }
        }
    }
    return TRUE;
}
