// OpenCV's cv::floodFill as a baseline (4-connected, exact value: zero low and high
// differences; or with a fixed range of colours and either connectivity), when the benchmark is
// built with OpenCV; otherwise nothing is made.
#pragma once

#include "dib/DibData.h"

#include <memory>

class COpenCvFill {
public:
    virtual ~COpenCvFill() = default;
    // Puts the original picture back into the working image (not timed).
    virtual void Restore() = 0;
    // Fills from the seed; returns the number of pixels painted.
    virtual long long Fill() = 0;
    // Whether the last fill changed pixel (x, y).
    virtual bool IsPainted(int x, int y) const = 0;
};

// The picture in OpenCV's nearest form (one 8-bit channel for palette pictures, three 8-bit
// channels at 24 bits, one 32-bit integer channel at 16 and 32 bits), ready to fill from (x, y)
// with the value dwFill. Null when the benchmark was built without OpenCV.
std::unique_ptr<COpenCvFill> MakeOpenCvFill(const CDibData& dib, int x, int y, DWORD dwFill);

// The picture's colours (as GetPixel reads them) as 8-bit BGR, filled from (x, y) in red with
// FLOODFILL_FIXED_RANGE: every pixel whose channels each lie within nTolerance of the seed's,
// 4- or 8-connected (nConnectivity). Null when the benchmark was built without OpenCV.
std::unique_ptr<COpenCvFill> MakeOpenCvRangeFill(const CDibData& dib, int x, int y, int nTolerance,
                                                 int nConnectivity);

// OpenCV's version, or null when the benchmark was built without it.
const char* OpenCvVersion();
