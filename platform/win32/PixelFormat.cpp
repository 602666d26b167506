/*
 * Scans a colour table linearly for the closest entry.
 */
#include "platform/win32/PixelFormat.h"

#include <cstdlib>

int NearestColorIndex(const RGBQUAD* pColors, std::size_t nColors, BYTE r, BYTE g, BYTE b)
{
    int nBest = -1;
    int nBestDistance = 0;
    // Distance 0 is an exact match and ends the scan; nBest < 0 stops the initial 0 from ending it
    // before entry 0.
    for (std::size_t i = 0; i < nColors && (nBest < 0 || nBestDistance != 0); ++i) {
        const RGBQUAD& q = pColors[i];
        const int nDistance =
            std::abs(q.rgbRed - r) + std::abs(q.rgbGreen - g) + std::abs(q.rgbBlue - b);
        if (nBest < 0 || nDistance < nBestDistance) {
            nBestDistance = nDistance;
            nBest = static_cast<int>(i);
        }
    }
    return nBest;
}
