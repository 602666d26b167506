// Generated pictures for the benchmark: six shapes at any size, rendered at 1 to 32 bits per
// pixel into a CDibData, with the pixel value of each colour the fills use.
#pragma once

#include "dib/DibData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class BenchShape { Open, Maze, Spiral, Comb, Holes, Noise };

const char* ShapeName(BenchShape shape);

// A shape as colour indices: 0 black (wall), 1 white (the region of every shape but noise),
// 2..255 other colours (noise only). The seed lies in the region.
struct ShapeGrid {
    int nSize = 0;
    std::vector<BYTE> index; // nSize x nSize, row 0 at the top
    int nSeedX = 0;
    int nSeedY = 0;
};

// Deterministic for a shape and size.
ShapeGrid MakeShape(BenchShape shape, int nSize);

// The 256 colours of the indices: black, white, red, then distinct colours.
const std::vector<RGBQUAD>& BenchPalette();

// The colour the solid fills paint with (red; at 1 bit the nearest of black and white).
constexpr COLORREF kBenchFillColor = 0x000000FF;

// Renders the grid at the depth: indices at 8 bits or less (a 2-, 16- or 256-entry table; at
// 1 and 4 bits an index keeps its low bits), 5-6-5 BI_BITFIELDS at 16 bits, 0x00RRGGBB at 24
// and 32. Bottom-up rows. Null when memory is short.
std::unique_ptr<CDibData> RenderPicture(const ShapeGrid& grid, WORD wBitCount);

// The grid's walls black and its other pixels a gentle diagonal gradient with noise (levels 0 to
// 46 of GradientColor: 40 across the picture, up to 7 more at random), for tolerance fills: a
// tolerance of 8 takes a ragged band of the region, 32 most of it. At 8 bits and 4 bits the table
// holds black, red and the levels (4 bits: 14 of them); at 1 bit the grid is drawn as
// RenderPicture draws it. The other depths as RenderPicture. Null when memory is short.
std::unique_ptr<CDibData> RenderGradientPicture(const ShapeGrid& grid, WORD wBitCount);

// A small tile of the depth for pattern fills: 8x8 diagonal stripes of green and blue.
std::unique_ptr<CDibData> RenderPatternTile(WORD wBitCount);

// Bytes of the pixel array.
std::size_t ImageBytes(const CDibData& dib);
