/*
 * Adapts OpenCV's flood fill to the benchmark by copying a picture into a cv::Mat and pairing it
 * with a seed, a fill value and flags. The factories convert the pixels once, up front, so neither
 * Restore nor Fill pays for it. Restore must run before each further Fill, which paints the
 * working copy in place and would otherwise start from a filled picture. IsPainted compares that
 * copy with the kept original.
 */
#include "bench/OpenCvBaseline.h"

#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/core/version.hpp>
#include <opencv2/imgproc.hpp>

namespace {

class COpenCvFillImpl : public COpenCvFill {
public:
    // nFlags: the connectivity and the range mode; lo and hi the differences allowed.
    COpenCvFillImpl(cv::Mat original, cv::Point seed, cv::Scalar fill, cv::Scalar lo = {},
                    cv::Scalar hi = {}, int nFlags = 4)
        : m_original(std::move(original)), m_work(m_original.clone()), m_seed(seed), m_fill(fill),
          m_lo(lo), m_hi(hi), m_nFlags(nFlags)
    {}
    void Restore() override { m_original.copyTo(m_work); }
    long long Fill() override
    {
        return cv::floodFill(m_work, m_seed, m_fill, nullptr, m_lo, m_hi, m_nFlags);
    }
    bool IsPainted(int x, int y) const override
    {
        const std::size_t nBytes = m_work.elemSize();
        // Compares whole pixels of 1, 3 or 4 bytes: at 3 bytes, x = 5 covers bytes 15 to 17 of the
        // row. A pixel that already had the fill value counts as not painted.
        return std::memcmp(m_work.ptr(y) + nBytes * static_cast<std::size_t>(x),
                           m_original.ptr(y) + nBytes * static_cast<std::size_t>(x), nBytes) != 0;
    }

private:
    // Comes before m_work, since members are initialised in declaration order and m_work is cloned
    // from it; a plain Mat copy would share its pixels.
    cv::Mat m_original;
    cv::Mat m_work;
    cv::Point m_seed;
    cv::Scalar m_fill;
    cv::Scalar m_lo, m_hi;
    int m_nFlags;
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
        // The low byte goes to channel 0, in step with the bytes copied above: 0x112233 gives (51,
        // 34, 17).
        fill = cv::Scalar(dwFill & 0xFF, (dwFill >> 8) & 0xFF, (dwFill >> 16) & 0xFF);
    } else {
        mat.create(h, w, CV_32SC1);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                mat.at<int>(r, c) = static_cast<int>(dib.GetPixelValue(c, r));
        // Through int, as the pixels are: 0xFFFFFFFF becomes -1, which a signed 32-bit channel can
        // hold.
        fill = cv::Scalar(static_cast<double>(static_cast<int>(dwFill)));
    }
    return std::make_unique<COpenCvFillImpl>(std::move(mat), cv::Point(x, y), fill);
}

std::unique_ptr<COpenCvFill> MakeOpenCvRangeFill(const CDibData& dib, int x, int y, int nTolerance,
                                                 int nConnectivity)
{
    const int w = dib.GetWidth();
    const int h = dib.GetHeight();
    cv::Mat mat(h, w, CV_8UC3);
    for (int r = 0; r < h; ++r) {
        BYTE* p = mat.ptr(r);
        for (int c = 0; c < w; ++c, p += 3) {
            const COLORREF cr = dib.GetPixel(c, r);
            p[0] = GetBValue(cr);
            p[1] = GetGValue(cr);
            p[2] = GetRValue(cr);
        }
    }
    const cv::Scalar range = cv::Scalar::all(nTolerance);
    // Without the fixed-range flag each pixel would be compared with its neighbour, and a smooth
    // gradient could fill far beyond nTolerance.
    return std::make_unique<COpenCvFillImpl>(std::move(mat), cv::Point(x, y), cv::Scalar(0, 0, 255),
                                             range, range,
                                             nConnectivity | cv::FLOODFILL_FIXED_RANGE);
}

const char* OpenCvVersion() { return CV_VERSION; }
