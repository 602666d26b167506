#include "bench/OpenCvBaseline.h"

#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/core/version.hpp>
#include <opencv2/imgproc.hpp>

namespace {

class COpenCvFillImpl : public COpenCvFill {
public:
    COpenCvFillImpl(cv::Mat original, cv::Point seed, cv::Scalar fill)
        : m_original(std::move(original)), m_work(m_original.clone()), m_seed(seed), m_fill(fill)
    {}
    void Restore() override { m_original.copyTo(m_work); }
    long long Fill() override
    {
        return cv::floodFill(m_work, m_seed, m_fill, nullptr, cv::Scalar::all(0),
                             cv::Scalar::all(0), 4);
    }

private:
    cv::Mat m_original;
    cv::Mat m_work;
    cv::Point m_seed;
    cv::Scalar m_fill;
};

} // namespace

std::unique_ptr<COpenCvFill> MakeOpenCvFill(const CDibData& dib, int x, int y, DWORD dwFill)
{
    const int w = dib.m_pInfoHeader->biWidth;
    const int h = dib.m_pInfoHeader->biHeight < 0 ? -dib.m_pInfoHeader->biHeight
                                                  : dib.m_pInfoHeader->biHeight;
    const WORD bits = dib.m_wBitCount;
    cv::Mat mat;
    cv::Scalar fill;
    if (bits <= 8) {
        mat.create(h, w, CV_8UC1);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                mat.at<uchar>(r, c) = static_cast<uchar>(dib.GetPixelValue(c, r));
        fill = cv::Scalar(dwFill);
    } else if (bits == 24) {
        mat.create(h, w, CV_8UC3);
        for (int r = 0; r < h; ++r)
            std::memcpy(mat.ptr(r), dib.m_ppRows[static_cast<std::size_t>(r)],
                        static_cast<std::size_t>(w) * 3);
        fill = cv::Scalar(dwFill & 0xFF, (dwFill >> 8) & 0xFF, (dwFill >> 16) & 0xFF);
    } else {
        mat.create(h, w, CV_32SC1);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                mat.at<int>(r, c) = static_cast<int>(dib.GetPixelValue(c, r));
        fill = cv::Scalar(static_cast<double>(static_cast<int>(dwFill)));
    }
    return std::make_unique<COpenCvFillImpl>(std::move(mat), cv::Point(x, y), fill);
}

const char* OpenCvVersion() { return CV_VERSION; }
