/*
 * Draws a shape as a grid of colour indices, then renders that grid at the depth asked for.
 * MakeShape gives the grid and a seed inside its region; the two grid renderers make a blank
 * picture, work out the pixel value of each index or level once, and write the rows through
 * m_ppRows. The random generators start from fixed numbers, so that separate runs fill identical
 * pictures. Rendering gives null when the blank picture cannot be made, and callers must test for
 * it.
 */
#include "bench/BenchPictures.h"

#include "dib/BlankDib.h"
#include "tools/Maze.h"
#include "tools/Random.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Walls everywhere, then the corridors of a square maze: cells at odd coordinates.
void DrawMaze(ShapeGrid& g)
{
    // With its walls a maze of c cells spans 2c + 1 pixels. Size 1024 gives 511 cells and 1023
    // pixels, so at an even size the last row and column stay wall.
    const int nCells = (g.nSize - 1) / 2;
    std::fill(g.index.begin(), g.index.end(), BYTE{0});
    CarveMaze(nCells, nCells, 7, [&g](int x, int y) {
        g.index[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.nSize) +
                static_cast<std::size_t>(x)] = 1;
    });
    g.nSeedX = 1;
    g.nSeedY = 1;
}

void DrawSpiral(ShapeGrid& g)
{
    // A square spiral wall, one pixel wide, with a one-pixel corridor winding from (0, 1) in.
    const int n = g.nSize;
    const auto set = [&g, n](int x, int y) {
        g.index[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) +
                static_cast<std::size_t>(x)] = 0;
    };
    int x = 0, y = 0;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    set(0, 0);
    for (int k = 0;; ++k) {
        // The first three sides have full length, then every two sides are 2 shorter. For n = 8
        // they are 7, 7, 7, 5, 5, 3, 3, 1, 1. The fourth side climbs from (0, 7) and stops at (0,
        // 2), which leaves (0, 1) open as the mouth of the corridor and the seed.
        const int nLength = k == 0 ? n - 1 : n - 1 - 2 * ((k - 1) / 2);
        if (nLength <= 0)
            break;
        for (int i = 0; i < nLength; ++i) {
            x += dx[k % 4];
            y += dy[k % 4];
            set(x, y);
        }
    }
    g.nSeedX = 0;
    g.nSeedY = 1;
}

} // namespace

const char* ShapeName(BenchShape shape)
{
    switch (shape) {
    case BenchShape::Open: return "open";
    case BenchShape::Maze: return "maze";
    case BenchShape::Spiral: return "spiral";
    case BenchShape::Comb: return "comb";
    // The 3 must agree with the share of walls drawn in MakeShape. The --shapes option matches
    // only the word before the space.
    case BenchShape::Holes: return "holes 3%";
    default: return "noise";
    }
}

ShapeGrid MakeShape(BenchShape shape, int nSize)
{
    ShapeGrid g;
    g.nSize = nSize;
    g.index.assign(static_cast<std::size_t>(nSize) * static_cast<std::size_t>(nSize), 1);
    const auto at = [&g](int x, int y) -> BYTE& {
        return g.index[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.nSize) +
                       static_cast<std::size_t>(x)];
    };
    switch (shape) {
    case BenchShape::Open:
        g.nSeedX = nSize / 2;
        g.nSeedY = nSize / 2;
        break;
    case BenchShape::Maze: DrawMaze(g); break;
    case BenchShape::Spiral: DrawSpiral(g); break;
    case BenchShape::Comb:
        // Walls in every odd column below the top row: the region is the top row and the even
        // columns, so every column is an overhang of the top row.
        for (int y = 1; y < nSize; ++y)
            for (int x = 1; x < nSize; x += 2)
                at(x, y) = 0;
        // The foot of column 0: the fill has to climb to the top row before it can reach any other
        // column.
        g.nSeedX = 0;
        g.nSeedY = nSize - 1;
        break;
    case BenchShape::Holes: {
        CRandom random(3);
        for (BYTE& b : g.index)
            b = random.Next() % 100 < 3 ? 0 : 1;
        g.nSeedX = nSize / 2;
        g.nSeedY = nSize / 2;
        // The draw may have put a wall on the seed, so it is opened again.
        at(g.nSeedX, g.nSeedY) = 1;
        break;
    }
    case BenchShape::Noise: {
        CRandom random(5);
        for (BYTE& b : g.index)
            b = static_cast<BYTE>(random.Next());
        g.nSeedX = nSize / 2;
        g.nSeedY = nSize / 2;
        at(g.nSeedX, g.nSeedY) = 1; // white, never the fill colour at any depth
        break;
    }
    }
    return g;
}

const std::vector<RGBQUAD>& BenchPalette()
{
    static const std::vector<RGBQUAD> palette = [] {
        // RGBQUAD lists blue, green, red, so the third entry is red.
        std::vector<RGBQUAD> p{{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}};
        CRandom random(11);
        while (p.size() < 256) {
            const std::uint64_t r = random.Next();
            const RGBQUAD q{static_cast<BYTE>(r), static_cast<BYTE>(r >> 8),
                            static_cast<BYTE>(r >> 16), 0};
            bool bDistinct = true;
            for (const RGBQUAD& e : p)
                bDistinct = bDistinct && (e.rgbRed != q.rgbRed || e.rgbGreen != q.rgbGreen ||
                                          e.rgbBlue != q.rgbBlue);
            if (bDistinct)
                p.push_back(q);
        }
        return p;
    }();
    return palette;
}

namespace {

// The 16-bit pictures are 5-6-5; 24 and 32 bits have the default masks.
constexpr DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};

// Packs a colour into a pixel, channel by channel, through the masks of the depth. Callers use it
// above 8 bits only; at lower depths a pixel is a table index.
DWORD ValueOf(const RGBQUAD& q, WORD wBitCount)
{
    const DWORD* pMasks = wBitCount == 16 ? kMasks565 : FindPixelFormat(wBitCount)->dwDefaultMask;
    const BYTE channels[3] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
    DWORD dwValue = 0;
    for (int i = 0; i < 3; ++i)
        dwValue |= ByteToChannel(channels[i], pMasks[i], ChannelOf(pMasks[i]));
    return dwValue;
}

// A blank bottom-up picture of the depth: 5-6-5 masks at 16 bits, the table at 8 bits or less.
std::unique_ptr<CDibData> BlankPicture(int nWidth, int nHeight, WORD wBitCount,
                                       const std::vector<RGBQUAD>& table)
{
    const bool bBitFields = wBitCount == 16;
    return CreateBlankDibData(BlankDibHeader(nWidth, nHeight, wBitCount, false, bBitFields),
                              table.data(), static_cast<UINT>(table.size()),
                              bBitFields ? kMasks565 : nullptr);
}

} // namespace

std::unique_ptr<CDibData> RenderPicture(const ShapeGrid& grid, WORD wBitCount)
{
    const std::vector<RGBQUAD>& palette = BenchPalette();
    auto dib = BlankPicture(grid.nSize, grid.nSize, wBitCount, palette);
    if (!dib)
        return nullptr;
    DWORD values[256];
    // At 8 bits or less the index is cut to the depth: index 200 becomes 8 at 4 bits and 0 at 1
    // bit.
    for (int i = 0; i < 256; ++i)
        values[i] = wBitCount <= 8 ? static_cast<DWORD>(i) & ((1u << wBitCount) - 1)
                                   : ValueOf(palette[static_cast<std::size_t>(i)], wBitCount);
    for (int y = 0; y < grid.nSize; ++y) {
        BYTE* pRow = dib->m_ppRows[static_cast<std::size_t>(y)];
        const BYTE* pIndex =
            grid.index.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.nSize);
        for (int x = 0; x < grid.nSize; ++x)
            WritePixelValue(pRow, static_cast<std::size_t>(x), wBitCount, values[pIndex[x]]);
    }
    return dib;
}

std::unique_ptr<CDibData> RenderGradientPicture(const ShapeGrid& grid, WORD wBitCount)
{
    if (wBitCount == 1)
        return RenderPicture(grid, wBitCount);
    constexpr int nLevels = 47;
    const auto levelColor = [](int nLevel) {
        return RGBQUAD{static_cast<BYTE>(190 - nLevel / 2), static_cast<BYTE>(160 + nLevel / 2),
                       static_cast<BYTE>(130 + nLevel), 0};
    };
    // The table at 8 and 4 bits: black, red, then the levels (at 4 bits every fourth one).
    const int nEntries = wBitCount == 8 ? nLevels : wBitCount == 4 ? 14 : 0;
    const int nStep = wBitCount == 4 ? 4 : 1;
    std::vector<RGBQUAD> table{{0, 0, 0, 0}, {0, 0, 255, 0}};
    for (int i = 0; i < nEntries; ++i)
        table.push_back(levelColor(i * nStep));
    // Pads with black to a full table: 49 entries grow to 256 at 8 bits, while 4 bits already has
    // its 16. Above 8 bits the table is emptied.
    table.resize(wBitCount <= 8 ? std::size_t{1} << wBitCount : 0, RGBQUAD{0, 0, 0, 0});
    auto dib = BlankPicture(grid.nSize, grid.nSize, wBitCount, table);
    if (!dib)
        return nullptr;
    DWORD levels[nLevels];
    // The 2 skips black and red. At 4 bits level 30 gives 30 / 4 = 7 and so value 9, the entry
    // made from level 28.
    for (int i = 0; i < nLevels; ++i)
        levels[i] = wBitCount <= 8 ? static_cast<DWORD>(2 + std::min(i / nStep, nEntries - 1))
                                   : ValueOf(levelColor(i), wBitCount);
    CRandom random(13);
    const int nSpan = 2 * grid.nSize - 1;
    for (int y = 0; y < grid.nSize; ++y) {
        BYTE* pRow = dib->m_ppRows[static_cast<std::size_t>(y)];
        const BYTE* pIndex =
            grid.index.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.nSize);
        for (int x = 0; x < grid.nSize; ++x) {
            // x + y is at most nSpan - 1, so the gradient reaches 39 and the noise adds up to 7:
            // 46, the last of the nLevels entries. Changing 40 or 8 means changing nLevels too.
            // The number is drawn for wall pixels as well, so the noise at a position is the same
            // for every shape of that size.
            const int nLevel = (x + y) * 40 / nSpan + static_cast<int>(random.Next() % 8);
            WritePixelValue(pRow, static_cast<std::size_t>(x), wBitCount,
                            pIndex[x] == 0 ? 0 : levels[nLevel]);
        }
    }
    return dib;
}

std::unique_ptr<CDibData> RenderPatternTile(WORD wBitCount)
{
    // Green and blue at 4 bits and more; at 1 bit the table is black and white.
    std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
    table[0] = RGBQUAD{0, 160, 0, 0};
    table[1] = RGBQUAD{200, 60, 0, 0};
    auto dib = BlankPicture(8, 8, wBitCount, wBitCount == 1 ? BenchPalette() : table);
    if (!dib)
        return nullptr;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Stripes two pixels wide: x + y of 0 and 1 give 0, 2 and 3 give 1, 4 and 5 give 0
            // again. The period of 4 divides 8, so repeated tiles join without a seam.
            const DWORD i = ((x + y) / 2) % 2;
            WritePixelValue(dib->m_ppRows[static_cast<std::size_t>(y)], static_cast<std::size_t>(x),
                            wBitCount, wBitCount <= 8 ? i : ValueOf(table[i], wBitCount));
        }
    return dib;
}

std::size_t ImageBytes(const CDibData& dib)
{
    const BITMAPINFOHEADER* h = dib.m_pInfoHeader;
    // A negative biHeight marks top-down rows; the count is its absolute value.
    const std::size_t nRows =
        static_cast<std::size_t>(h->biHeight < 0 ? -h->biHeight : h->biHeight);
    return static_cast<std::size_t>(RowBytes64(h->biWidth, dib.m_wBitCount)) * nRows;
}
