// make-samples: writes the sample pictures and pattern tiles of samples/, their seed list
// (seeds.txt) and their README, from nothing but this program. The output is the same on every
// run: the random numbers come from a fixed-seed generator of our own (the standard
// distributions differ between libraries). The smooth shadings use sin and cos, which another C
// library could round differently by a level here and there; the shapes do not depend on them.
//
// Usage: make-samples OUTPUT_FOLDER
#include "dib/BitmapFileWriter.h"
#include "tools/Maze.h"
#include "tools/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// Pixel value of a colour at 24 and 32 bits without masks (0x00RRGGBB) and at 16 bits 5-6-5.
constexpr DWORD Rgb24(int r, int g, int b)
{
    return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | static_cast<DWORD>(b);
}
constexpr DWORD Rgb565(int r, int g, int b)
{
    return (static_cast<DWORD>(r >> 3) << 11) | (static_cast<DWORD>(g >> 2) << 5) |
           static_cast<DWORD>(b >> 3);
}
constexpr DWORD Rgb555(int r, int g, int b)
{
    return (static_cast<DWORD>(r >> 3) << 10) | (static_cast<DWORD>(g >> 3) << 5) |
           static_cast<DWORD>(b >> 3);
}

int Clamp255(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

// A colour of the wheel: hue in [0, 360), full saturation scaled by s and v in [0, 1].
RGBQUAD Hsv(int nHue, double s, double v)
{
    const double h = (nHue % 360) / 60.0;
    const int i = static_cast<int>(h);
    const double f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (i) {
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    case 5:
        r = v;
        g = p;
        b = q;
        break;
    default: break;
    }
    return Quad(static_cast<BYTE>(Clamp255(r * 255)), static_cast<BYTE>(Clamp255(g * 255)),
                static_cast<BYTE>(Clamp255(b * 255)));
}

// The sixteen colours of the classic VGA palette.
std::vector<RGBQUAD> Vga16()
{
    return {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
            Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
            Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
            Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}
enum Vga : DWORD {
    kBlack = 0,
    kMaroon,
    kGreen,
    kOlive,
    kNavy,
    kPurple,
    kTeal,
    kSilver,
    kGrey,
    kRed,
    kLime,
    kYellow,
    kBlue,
    kFuchsia,
    kAqua,
    kWhite
};

// An owned picture at any depth with pixel values set one by one.
class CCanvas {
public:
    CCanvas(LONG nWidth, LONG nHeight, WORD wBitCount, std::vector<RGBQUAD> colors = {})
        : m_nWidth(nWidth), m_nHeight(nHeight), m_wBitCount(wBitCount),
          m_nRowBytes(static_cast<std::size_t>(RowBytes64(nWidth, wBitCount))),
          m_colors(std::move(colors)), m_bits(m_nRowBytes * static_cast<std::size_t>(nHeight), 0)
    {}

    LONG Width() const { return m_nWidth; }
    LONG Height() const { return m_nHeight; }

    // Makes the picture a 16- or 32-bit BI_BITFIELDS one with these masks.
    void SetMasks(DWORD dwRed, DWORD dwGreen, DWORD dwBlue)
    {
        m_bBitFields = TRUE;
        m_dwMask[0] = dwRed;
        m_dwMask[1] = dwGreen;
        m_dwMask[2] = dwBlue;
    }

    // Pixels outside the picture are ignored, so shapes may be clipped by its edges.
    void Set(LONG x, LONG y, DWORD dwValue)
    {
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
            return;
        WritePixelValue(m_bits.data() + static_cast<std::size_t>(y) * m_nRowBytes,
                        static_cast<std::size_t>(x), m_wBitCount, dwValue);
    }

    DWORD Get(LONG x, LONG y) const
    {
        return ReadPixelValue(m_bits.data() + static_cast<std::size_t>(y) * m_nRowBytes,
                              static_cast<std::size_t>(x), m_wBitCount);
    }

    // Inclusive rectangle.
    void FillRect(LONG l, LONG t, LONG r, LONG b, DWORD dwValue)
    {
        for (LONG y = t; y <= b; ++y)
            for (LONG x = l; x <= r; ++x)
                Set(x, y, dwValue);
    }
    void Clear(DWORD dwValue) { FillRect(0, 0, m_nWidth - 1, m_nHeight - 1, dwValue); }

    // Pixels whose centre lies within radius r of (cx, cy), in integers.
    void FillDisc(LONG cx, LONG cy, LONG r, DWORD dwValue)
    {
        for (LONG y = cy - r; y <= cy + r; ++y)
            for (LONG x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    Set(x, y, dwValue);
    }
    void FillRing(LONG cx, LONG cy, LONG rInner, LONG rOuter, DWORD dwValue)
    {
        for (LONG y = cy - rOuter; y <= cy + rOuter; ++y)
            for (LONG x = cx - rOuter; x <= cx + rOuter; ++x) {
                const LONG d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= rOuter * rOuter && d > rInner * rInner)
                    Set(x, y, dwValue);
            }
    }
    void FrameRect(LONG l, LONG t, LONG r, LONG b, LONG nThick, DWORD dwValue)
    {
        FillRect(l, t, r, t + nThick - 1, dwValue);
        FillRect(l, b - nThick + 1, r, b, dwValue);
        FillRect(l, t, l + nThick - 1, b, dwValue);
        FillRect(r - nThick + 1, t, r, b, dwValue);
    }

    DibPicture Picture() const
    {
        DibPicture picture;
        picture.nWidth = m_nWidth;
        picture.nHeight = m_nHeight;
        picture.wBitCount = m_wBitCount;
        picture.bBitFields = m_bBitFields;
        std::memcpy(picture.dwMask, m_dwMask, sizeof(m_dwMask));
        picture.colors = m_colors;
        picture.nXPelsPerMeter = picture.nYPelsPerMeter = 2835; // 72 dots per inch
        for (LONG y = 0; y < m_nHeight; ++y)
            picture.rows.push_back(m_bits.data() + static_cast<std::size_t>(y) * m_nRowBytes);
        return picture;
    }

private:
    LONG m_nWidth;
    LONG m_nHeight;
    WORD m_wBitCount;
    std::size_t m_nRowBytes;
    std::vector<RGBQUAD> m_colors;
    std::vector<BYTE> m_bits;
    BOOL m_bBitFields = FALSE;
    DWORD m_dwMask[3] = {0, 0, 0};
};

struct Sample {
    std::string file;        // relative to the output folder
    std::string format;      // depth and encoding, for the README
    std::string description; // what it shows
    LONG nSeedX;             // a seed that makes an instructive fill
    LONG nSeedY;
};

class CSampleWriter {
public:
    explicit CSampleWriter(std::string folder) : m_folder(std::move(folder)) {}

    bool Write(const CCanvas& canvas, Sample sample, CBitmapFileWriter writer = CBitmapFileWriter())
    {
        const std::string path = m_folder + "/" + sample.file;
        if (!writer.Write(path.c_str(), canvas.Picture())) {
            std::fprintf(stderr, "make-samples: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return false;
        }
        m_samples.push_back(std::move(sample));
        return true;
    }

    const std::vector<Sample>& Samples() const { return m_samples; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::vector<Sample> m_samples;
};

// ---- The pictures ----------------------------------------------------------------------------

// A perfect maze with 1-pixel corridors and 1-pixel walls: every corridor pixel is one region.
CCanvas MakeMaze()
{
    constexpr LONG kCellsX = 240, kCellsY = 160;
    CCanvas canvas(2 * kCellsX + 1, 2 * kCellsY + 1, 1, {Quad(0, 0, 0), Quad(255, 255, 255)});
    CarveMaze(kCellsX, kCellsY, 1, [&canvas](int x, int y) { canvas.Set(x, y, 1); });
    return canvas;
}

// Two interlocking combs (teeth down, teeth up) and a double-sided comb: every tooth is an
// overhang of the spine, and the white gap between the teeth is a long serpentine.
CCanvas MakeCombs()
{
    CCanvas canvas(400, 300, 4, Vga16());
    canvas.Clear(kWhite);
    canvas.FillRect(20, 20, 379, 29, kNavy); // spine of the upper comb
    canvas.FillRect(20, 250, 379, 259, kMaroon);
    for (LONG x = 20; x + 5 <= 379; x += 16) {
        canvas.FillRect(x, 30, x + 5, 200, kNavy);        // teeth hanging down
        canvas.FillRect(x + 8, 50, x + 13, 249, kMaroon); // teeth standing up between them
    }
    // A double-sided comb at the bottom: one spine, teeth up and down.
    canvas.FillRect(20, 280, 379, 283, kGreen);
    for (LONG x = 22; x + 2 <= 379; x += 6) {
        canvas.FillRect(x, 270, x + 2, 279, kGreen);
        canvas.FillRect(x, 284, x + 2, 294, kGreen);
    }
    return canvas;
}

// U shapes: a wide U filled from the top of an arm must come back up the other arm (a reverse
// search), nested U's, an upside-down U, a W and a rotated E.
CCanvas MakeUShapes()
{
    CCanvas canvas(400, 300, 4, Vga16());
    canvas.Clear(kWhite);
    const auto u = [&canvas](LONG l, LONG t, LONG r, LONG b, LONG nThick, DWORD dwValue) {
        canvas.FillRect(l, t, l + nThick - 1, b, dwValue);
        canvas.FillRect(r - nThick + 1, t, r, b, dwValue);
        canvas.FillRect(l, b - nThick + 1, r, b, dwValue);
    };
    u(10, 10, 190, 190, 20, kBlue);
    u(40, 30, 160, 160, 12, kRed);
    u(62, 50, 138, 140, 8, kGreen);
    u(84, 70, 116, 125, 6, kPurple);
    // An upside-down U.
    canvas.FillRect(210, 10, 390, 29, kTeal);
    canvas.FillRect(210, 10, 229, 190, kTeal);
    canvas.FillRect(371, 10, 390, 190, kTeal);
    // A W: three arms joined at the bottom.
    u(240, 60, 360, 180, 10, kOlive);
    canvas.FillRect(295, 60, 304, 180, kOlive);
    // A rotated E at the bottom: teeth pointing up from one bar.
    canvas.FillRect(10, 280, 390, 289, kBlack);
    for (LONG x = 10; x + 9 <= 390; x += 38)
        canvas.FillRect(x, 210, x + 9, 279, kBlack);
    return canvas;
}

// Voronoi cells in 255 colours with black outlines, like leaded glass; index 0 is black.
CCanvas MakeStainedGlass(LONG& nSeedX, LONG& nSeedY)
{
    std::vector<RGBQUAD> colors{Quad(0, 0, 0)};
    for (int i = 1; i < 256; ++i)
        colors.push_back(
            Hsv(i * 137, 0.45 + 0.5 * ((i * 7) % 10) / 10.0, 0.6 + 0.4 * ((i * 3) % 5) / 5.0));
    CCanvas canvas(480, 360, 8, colors);
    CRandom random(8);
    struct Site {
        LONG x, y;
        DWORD dwIndex;
    };
    std::vector<Site> sites;
    // Sites closer than 16 pixels to another are dropped: two sites nearly on top of each other
    // would make both their cells all outline.
    while (sites.size() < 110) {
        const Site s{random.Below(480), random.Below(360),
                     static_cast<DWORD>(1 + random.Below(255))};
        const bool bCrowded = std::any_of(sites.begin(), sites.end(), [&s](const Site& t) {
            return (s.x - t.x) * (s.x - t.x) + (s.y - t.y) * (s.y - t.y) < 16 * 16;
        });
        if (!bCrowded)
            sites.push_back(s);
    }
    for (LONG y = 0; y < 360; ++y) {
        for (LONG x = 0; x < 480; ++x) {
            LONG d1 = INT32_MAX, d2 = INT32_MAX;
            DWORD dwIndex = 0;
            for (const Site& s : sites) {
                const LONG d = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    dwIndex = s.dwIndex;
                } else if (d < d2) {
                    d2 = d;
                }
            }
            // Outline where the two nearest sites are nearly equally far (square roots are
            // correctly rounded, so this test gives the same pixels everywhere).
            const double gap =
                std::sqrt(static_cast<double>(d2)) - std::sqrt(static_cast<double>(d1));
            canvas.Set(x, y, gap < 2.0 ? 0 : dwIndex);
        }
    }
    canvas.FrameRect(0, 0, 479, 359, 3, 0);
    nSeedX = sites[0].x;
    nSeedY = sites[0].y;
    for (const Site& s : sites) {
        if (canvas.Get(s.x, s.y) != 0) {
            nSeedX = s.x;
            nSeedY = s.y;
            break;
        }
    }
    return canvas;
}

// A smooth plasma of colours with a few flat shapes on it, which fills change visibly; the
// plasma itself makes regions of one to a few pixels.
CCanvas MakeSmooth24()
{
    CCanvas canvas(320, 240, 24);
    for (LONG y = 0; y < 240; ++y)
        for (LONG x = 0; x < 320; ++x) {
            const double r = 127.5 + 127.5 * std::sin(x / 31.0 + std::sin(y / 47.0));
            const double g = 127.5 + 127.5 * std::sin(y / 23.0 + x / 71.0 + 2.0);
            const double b = 127.5 + 127.5 * std::sin((x + y) / 41.0 + 4.0);
            canvas.Set(x, y, Rgb24(Clamp255(r), Clamp255(g), Clamp255(b)));
        }
    canvas.FillDisc(160, 120, 50, Rgb24(255, 255, 255));
    canvas.FillRing(160, 120, 30, 36, Rgb24(0, 0, 0));
    canvas.FillRect(10, 10, 90, 40, Rgb24(250, 250, 210));
    canvas.FillRect(230, 190, 309, 229, Rgb24(20, 20, 60));
    return canvas;
}

// A sunset at 16 bits 5-6-5 (BI_BITFIELDS): the sky's gradient falls into bands of equal value a
// few rows high, with a sun and a range of hills in front of it.
CCanvas MakeSunset565()
{
    CCanvas canvas(320, 240, 16);
    canvas.SetMasks(0xF800, 0x07E0, 0x001F);
    for (LONG y = 0; y < 240; ++y) {
        const int r = 255 - y / 3, g = 80 + y / 2, b = 120 + y / 4;
        for (LONG x = 0; x < 320; ++x)
            canvas.Set(x, y, Rgb565(r, std::min(g, 255), b));
    }
    canvas.FillDisc(220, 110, 40, Rgb565(255, 230, 60));
    for (LONG x = 0; x < 320; ++x) {
        const LONG nTop =
            170 + static_cast<LONG>(std::lround(25 * std::sin(x / 37.0) + 10 * std::sin(x / 11.0)));
        canvas.FillRect(x, nTop, x, 239, Rgb565(40, 90, 40));
    }
    canvas.FillRect(0, 225, 319, 239, Rgb565(30, 60, 160)); // a lake in front of the hills
    return canvas;
}

// A 16-bit 5-5-5 picture without masks (BI_RGB): a plaid of flat colours.
CCanvas MakePlaid555()
{
    CCanvas canvas(200, 150, 16);
    for (LONG y = 0; y < 150; ++y)
        for (LONG x = 0; x < 200; ++x) {
            const int r = (x / 25) % 2 != 0 ? 200 : 60, g = (y / 25) % 2 != 0 ? 180 : 40;
            const int b = ((x + y) / 50) % 2 != 0 ? 220 : 90;
            canvas.Set(x, y, Rgb555(r, g, b));
        }
    return canvas;
}

// Concentric rings and spokes at 32 bits (BI_RGB): many closed regions around one centre.
CCanvas MakeRings32()
{
    CCanvas canvas(256, 256, 32);
    canvas.Clear(Rgb24(245, 245, 245));
    const DWORD ringColors[] = {Rgb24(200, 30, 30), Rgb24(30, 30, 200), Rgb24(30, 160, 60),
                                Rgb24(230, 200, 20)};
    for (int i = 0; i < 12; ++i)
        canvas.FillRing(128, 128, 10 * i + 4, 10 * i + 8, ringColors[i % 4]);
    for (LONG t = -120; t <= 120; ++t) {
        canvas.Set(128 + t, 128, Rgb24(0, 0, 0));
        canvas.Set(128, 128 + t, Rgb24(0, 0, 0));
        canvas.Set(128 + t, 128 + t, Rgb24(0, 0, 0));
        canvas.Set(128 + t, 128 - t, Rgb24(0, 0, 0));
    }
    return canvas;
}

// A 32-bit picture with channel masks (BI_BITFIELDS, 8-8-8 in the low three bytes).
CCanvas MakeTiles32Masks()
{
    CCanvas canvas(160, 120, 32);
    canvas.SetMasks(0x00FF0000, 0x0000FF00, 0x000000FF);
    CRandom random(32);
    for (LONG ty = 0; ty < 120; ty += 20)
        for (LONG tx = 0; tx < 160; tx += 20) {
            const RGBQUAD q = Hsv(random.Below(360), 0.7, 0.9);
            canvas.FillRect(tx, ty, tx + 19, ty + 19, Rgb24(q.rgbRed, q.rgbGreen, q.rgbBlue));
            canvas.FrameRect(tx, ty, tx + 19, ty + 19, 1, Rgb24(40, 40, 40));
        }
    return canvas;
}

// Contour bands of a smooth hill landscape in four greys, at 2 bits per pixel.
CCanvas MakeContours2()
{
    CCanvas canvas(320, 240, 2,
                   {Quad(0, 0, 0), Quad(96, 96, 96), Quad(176, 176, 176), Quad(255, 255, 255)});
    for (LONG y = 0; y < 240; ++y)
        for (LONG x = 0; x < 320; ++x) {
            const double h =
                std::sin(x / 40.0) * std::cos(y / 30.0) + 0.6 * std::sin((x + 2 * y) / 55.0);
            const int nBand = std::clamp(static_cast<int>(std::floor((h + 1.6) * 1.3)), 0, 3);
            canvas.Set(x, y, static_cast<DWORD>(nBand));
        }
    return canvas;
}

// Overlapping flat rectangles and discs in 256 colours: run-length encodes well (RLE8).
CCanvas MakeShapes8()
{
    std::vector<RGBQUAD> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back(i < 16 ? Vga16()[static_cast<std::size_t>(i)] : Hsv(i * 53, 0.6, 0.95));
    CCanvas canvas(400, 300, 8, colors);
    canvas.Clear(kWhite);
    CRandom random(81);
    for (int i = 0; i < 40; ++i) {
        const LONG x = random.Below(400), y = random.Below(300);
        const DWORD dwValue = static_cast<DWORD>(16 + random.Below(240));
        if (i % 2 == 0) {
            // One call per statement: the order in which arguments are evaluated is unspecified.
            const LONG nHeight = 15 + random.Below(70);
            const LONG nWidth = 20 + random.Below(90);
            canvas.FillRect(x, y, x + nWidth, y + nHeight, dwValue);
        } else
            canvas.FillDisc(x, y, 10 + random.Below(40), dwValue);
    }
    return canvas;
}

// The floor plan of a house in 16 colours: rooms joined by doorways, so one fill of a floor
// runs through the doors into the other rooms of the same floor colour (RLE4).
CCanvas MakeFloorPlan4()
{
    CCanvas canvas(400, 300, 4, Vga16());
    canvas.Clear(kSilver);
    canvas.FrameRect(0, 0, 399, 299, 6, kBlack);
    canvas.FillRect(150, 0, 155, 299, kBlack); // inner walls
    canvas.FillRect(0, 140, 399, 145, kBlack);
    canvas.FillRect(280, 140, 285, 299, kBlack);
    canvas.FillRect(150, 60, 155, 99, kSilver); // doorways
    canvas.FillRect(60, 140, 99, 145, kSilver);
    canvas.FillRect(200, 140, 239, 145, kSilver);
    canvas.FillRect(280, 200, 285, 239, kSilver);
    canvas.FillRect(30, 30, 110, 70, kMaroon); // furniture
    canvas.FillRect(190, 30, 260, 100, kOlive);
    canvas.FillDisc(340, 70, 25, kTeal);
    canvas.FillRect(30, 180, 70, 270, kNavy);
    canvas.FillRect(300, 250, 380, 280, kPurple);
    canvas.FillRect(320, 170, 385, 180, kGrey); // a kitchen counter: a closed room floor colour
    return canvas;
}

// A skyline stored top-down: sky bands above, buildings with windows below. Flipping the rows
// puts the sky at the bottom, so a row-order mistake is plain to see.
CCanvas MakeSkyline8()
{
    std::vector<RGBQUAD> colors;
    for (int i = 0; i < 16; ++i) // sky bands, dark blue at the top to pale at the horizon
        colors.push_back(Quad(static_cast<BYTE>(20 + i * 12), static_cast<BYTE>(30 + i * 12),
                              static_cast<BYTE>(90 + i * 10)));
    colors.push_back(Quad(30, 30, 35));    // 16: building
    colors.push_back(Quad(255, 220, 90));  // 17: lit window
    colors.push_back(Quad(60, 60, 70));    // 18: dark window
    colors.push_back(Quad(250, 250, 240)); // 19: moon
    CCanvas canvas(320, 240, 8, colors);
    for (LONG y = 0; y < 240; ++y)
        canvas.FillRect(0, y, 319, y, static_cast<DWORD>(std::min<LONG>(15, y / 10)));
    canvas.FillDisc(260, 40, 16, 19);
    CRandom random(88);
    for (LONG x = 0; x < 320;) {
        const LONG w = 24 + random.Below(30), top = 100 + random.Below(90);
        canvas.FillRect(x, top, x + w - 3, 239, 16);
        for (LONG wy = top + 6; wy + 6 < 239; wy += 12)
            for (LONG wx = x + 4; wx + 5 < x + w - 3; wx += 9)
                canvas.FillRect(wx, wy, wx + 4, wy + 6, random.Below(3) == 0 ? 17u : 18u);
        x += w;
    }
    return canvas;
}

// ---- The pattern tiles ------------------------------------------------------------------------

CCanvas MakeBricks(WORD wBitCount, LONG w, LONG h)
{
    // Index 0 mortar, 1 brick at 8 bits; direct colours above.
    const DWORD dwMortar = wBitCount == 8 ? 0 : Rgb24(200, 200, 190);
    const DWORD dwBrick = wBitCount == 8 ? 1 : Rgb24(170, 60, 40);
    CCanvas canvas(w, h, wBitCount,
                   wBitCount == 8 ? std::vector<RGBQUAD>{Quad(200, 200, 190), Quad(170, 60, 40)}
                                  : std::vector<RGBQUAD>{});
    canvas.Clear(dwBrick);
    const LONG nRow = h / 2;
    canvas.FillRect(0, nRow - 1, w - 1, nRow - 1, dwMortar);
    canvas.FillRect(0, h - 1, w - 1, h - 1, dwMortar);
    canvas.FillRect(w / 2 - 1, 0, w / 2 - 1, nRow - 1, dwMortar);
    canvas.FillRect(w - 1, nRow, w - 1, h - 1, dwMortar);
    return canvas;
}

CCanvas MakeChecks(WORD wBitCount, LONG nCell, DWORD dwA, DWORD dwB, std::vector<RGBQUAD> colors)
{
    CCanvas canvas(2 * nCell, 2 * nCell, wBitCount, std::move(colors));
    for (LONG y = 0; y < 2 * nCell; ++y)
        for (LONG x = 0; x < 2 * nCell; ++x)
            canvas.Set(x, y, ((x / nCell) + (y / nCell)) % 2 == 0 ? dwA : dwB);
    return canvas;
}

CCanvas MakeDots(WORD wBitCount, LONG nSize, LONG r, DWORD dwGround, DWORD dwDot,
                 std::vector<RGBQUAD> colors)
{
    CCanvas canvas(nSize, nSize, wBitCount, std::move(colors));
    canvas.Clear(dwGround);
    canvas.FillDisc(nSize / 2, nSize / 2, r, dwDot);
    return canvas;
}

// Diagonal stripes: pixel (x, y) belongs to stripe ((x + y) / nWidth) mod the number of values.
CCanvas MakeStripes(WORD wBitCount, LONG nSize, LONG nWidth, const std::vector<DWORD>& values,
                    std::vector<RGBQUAD> colors)
{
    CCanvas canvas(nSize, nSize, wBitCount, std::move(colors));
    for (LONG y = 0; y < nSize; ++y)
        for (LONG x = 0; x < nSize; ++x)
            canvas.Set(x, y,
                       values[static_cast<std::size_t>(((x + y) / nWidth) %
                                                       static_cast<LONG>(values.size()))]);
    return canvas;
}

bool WriteText(const std::string& path, const std::string& text)
{
    if (!CBitmapFileWriter::WriteFileReplacing(path.c_str(), text.data(), text.size())) {
        std::fprintf(stderr, "make-samples: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

bool WriteIndex(const CSampleWriter& out)
{
    std::string seeds =
        "# One line per sample picture: file, then a seed X,Y that makes an instructive fill.\n"
        "# Written by make-samples together with the pictures; read by the tests.\n";
    std::string readme =
        "# Sample pictures\n\n"
        "Generated by `tools/make-samples` (run `cmake --build build --target regenerate-samples` "
        "to\n"
        "write them again; the output is the same on every run). Coordinates count from the "
        "top-left\n"
        "pixel. `seeds.txt` lists each picture with a seed for a fill worth watching.\n\n"
        "| file | format | seed | what it shows |\n|---|---|---|---|\n";
    for (const Sample& s : out.Samples()) {
        const std::string seed = std::to_string(s.nSeedX) + "," + std::to_string(s.nSeedY);
        if (s.file.rfind("patterns/", 0) != 0)
            seeds += s.file + " " + seed + "\n";
        readme += "| `" + s.file + "` | " + s.format + " | " +
                  (s.file.rfind("patterns/", 0) == 0 ? std::string("-") : seed) + " | " +
                  s.description + " |\n";
    }
    readme +=
        "\nThe tiles in `patterns/` are fill patterns: they are tiled from the picture's top-left\n"
        "pixel. White in `patterns/stripes-24bit.bmp` is meant as the transparent colour\n"
        "(`brimlo-fill ... --pattern samples/patterns/stripes-24bit.bmp --transparent FFFFFF`).\n";
    return WriteText(out.Folder() + "/seeds.txt", seeds) &&
           WriteText(out.Folder() + "/README.md", readme);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: make-samples OUTPUT_FOLDER\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string folder = argv[1];
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/patterns").c_str(), 0755);
    CSampleWriter out(folder);
    const CBitmapFileWriter topDown(CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeNone);
    const CBitmapFileWriter rle(CBitmapFileWriter::rowsBottomUp,
                                CBitmapFileWriter::encodeRunLength);

    LONG nGlassX = 0, nGlassY = 0;
    const CCanvas glass = MakeStainedGlass(nGlassX, nGlassY);
    const std::vector<RGBQUAD> mono{Quad(0, 0, 0), Quad(255, 255, 255)};
    const std::vector<RGBQUAD> greys4{Quad(0, 0, 0), Quad(85, 85, 85), Quad(170, 170, 170),
                                      Quad(255, 255, 255)};
    bool ok =
        out.Write(MakeMaze(),
                  {"maze-1bit.bmp", "1 bit",
                   "a perfect maze, 1-pixel corridors and walls: one region that turns everywhere",
                   1, 1}) &&
        out.Write(MakeCombs(),
                  {"combs-4bit.bmp", "4 bits",
                   "interlocking combs and a double-sided comb: overhangs in both directions", 100,
                   25}) &&
        out.Write(MakeUShapes(),
                  {"ushapes-4bit.bmp", "4 bits",
                   "nested U shapes, an upside-down U, a W and a comb: reverse searches", 15,
                   12}) &&
        out.Write(glass,
                  {"stained-glass-8bit.bmp", "8 bits, 256 colours",
                   "Voronoi cells with black outlines (fill the outline at 0,0 to see the leading)",
                   nGlassX, nGlassY}) &&
        out.Write(MakeSmooth24(), {"smooth-24bit.bmp", "24 bits",
                                   "a smooth plasma with flat shapes on it", 160, 120}) &&
        out.Write(MakeSunset565(),
                  {"sunset-565-16bit.bmp", "16 bits 5-6-5, BI_BITFIELDS",
                   "gradient sky in bands of equal value, sun, hills, lake", 220, 110}) &&
        out.Write(MakePlaid555(), {"plaid-555-16bit.bmp", "16 bits 5-5-5, BI_RGB",
                                   "a plaid of flat colours", 30, 30}) &&
        out.Write(MakeRings32(), {"rings-32bit.bmp", "32 bits, BI_RGB",
                                  "concentric rings cut by spokes", 168, 166}) &&
        out.Write(MakeTiles32Masks(), {"tiles-32bit-bitfields.bmp", "32 bits, BI_BITFIELDS 8-8-8",
                                       "coloured tiles with 1-pixel grout", 10, 10}) &&
        out.Write(MakeContours2(),
                  {"contours-2bit.bmp", "2 bits, 4 greys", "contour bands of hills", 160, 120}) &&
        out.Write(
            MakeShapes8(),
            {"shapes-rle8.bmp", "8 bits, BI_RLE8", "overlapping flat rectangles and discs", 2, 2},
            rle) &&
        out.Write(MakeFloorPlan4(),
                  {"floorplan-rle4.bmp", "4 bits, BI_RLE4", "rooms joined by doorways, furniture",
                   20, 20},
                  rle) &&
        out.Write(MakeSkyline8(),
                  {"skyline-topdown-8bit.bmp", "8 bits, top-down rows",
                   "sky bands over a skyline; the moon is top right", 5, 2},
                  topDown) &&
        // Pattern tiles.
        out.Write(MakeBricks(8, 16, 8),
                  {"patterns/bricks-8bit.bmp", "8 bits, 16x8", "red bricks, grey mortar", 0, 0}) &&
        out.Write(MakeBricks(24, 32, 16), {"patterns/bricks-24bit.bmp", "24 bits, 32x16",
                                           "red bricks, grey mortar", 0, 0}) &&
        out.Write(MakeChecks(1, 4, 0, 1, mono),
                  {"patterns/checks-1bit.bmp", "1 bit, 8x8", "black and white checks", 0, 0}) &&
        out.Write(MakeChecks(4, 8, kYellow, kBlue, Vga16()),
                  {"patterns/checks-4bit.bmp", "4 bits, 16x16", "yellow and blue checks", 0, 0}) &&
        out.Write(
            MakeChecks(16, 3, Rgb555(255, 0, 0), Rgb555(255, 255, 255), {}),
            {"patterns/checks-16bit.bmp", "16 bits 5-5-5, 6x6", "red and white checks", 0, 0}) &&
        out.Write(MakeDots(4, 8, 2, kWhite, kRed, Vga16()),
                  {"patterns/dots-4bit.bmp", "4 bits, 8x8", "red dots on white", 0, 0}) &&
        out.Write(MakeDots(32, 12, 4, Rgb24(255, 255, 255), Rgb24(0, 90, 200), {}),
                  {"patterns/dots-32bit.bmp", "32 bits, 12x12", "blue dots on white", 0, 0}) &&
        out.Write(
            MakeStripes(2, 8, 2, {0, 1, 2, 3}, greys4),
            {"patterns/stripes-2bit.bmp", "2 bits, 8x8", "diagonal stripes in four greys", 0, 0}) &&
        out.Write(MakeStripes(24, 12, 3, {Rgb24(255, 255, 255), Rgb24(0, 150, 70)}, {}),
                  {"patterns/stripes-24bit.bmp", "24 bits, 12x12",
                   "green diagonal stripes on white (white as the transparent colour)", 0, 0});
    if (ok) {
        CCanvas stripes565 = MakeStripes(16, 8, 2, {Rgb565(255, 128, 0), Rgb565(40, 40, 40)}, {});
        stripes565.SetMasks(0xF800, 0x07E0, 0x001F);
        ok = out.Write(stripes565, {"patterns/stripes-565-16bit.bmp", "16 bits 5-6-5, 8x8",
                                    "orange and charcoal diagonal stripes", 0, 0});
    }
    if (!ok || !WriteIndex(out))
        return 1;
    std::printf("make-samples: wrote %zu pictures to %s\n", out.Samples().size(), folder.c_str());
    return 0;
}
