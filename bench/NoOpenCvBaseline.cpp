// Built instead of OpenCvBaseline.cpp when OpenCV is not installed: no OpenCV baseline.
#include "bench/OpenCvBaseline.h"

std::unique_ptr<COpenCvFill> MakeOpenCvFill(const CDibData&, int, int, DWORD) { return nullptr; }

std::unique_ptr<COpenCvFill> MakeOpenCvRangeFill(const CDibData&, int, int, int, int)
{
    return nullptr;
}

const char* OpenCvVersion() { return nullptr; }
