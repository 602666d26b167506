// CarveMaze: the one maze generator of the samples and the benchmark's pictures. A perfect maze
// (one path between any two cells) of 1-pixel corridors and 1-pixel walls, carved by an
// iterative depth-first search from the top-left cell with CRandom, so the same seed gives the
// same maze everywhere.
#pragma once

#include "tools/Random.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Calls setCorridor(x, y) for every corridor pixel of a maze of nCellsX x nCellsY cells, in the
// order of carving: cell (cx, cy) is pixel (2 cx + 1, 2 cy + 1) and the wall between two cells the
// pixel between them, so the maze covers 2 nCellsX + 1 x 2 nCellsY + 1 pixels whose other pixels
// are walls. Cells must be at least 1 x 1.
template <class SetCorridor>
void CarveMaze(int nCellsX, int nCellsY, std::uint64_t nSeed, SetCorridor&& setCorridor)
{
    CRandom random(nSeed);
    const auto cell = [nCellsX](int cx, int cy) {
        return static_cast<std::size_t>(cy) * static_cast<std::size_t>(nCellsX) +
               static_cast<std::size_t>(cx);
    };
    std::vector<bool> visited(static_cast<std::size_t>(nCellsX) * static_cast<std::size_t>(nCellsY),
                              false);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    visited[0] = true;
    setCorridor(1, 1);
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        std::pair<int, int> next[4];
        int nNext = 0;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int i = 0; i < 4; ++i) {
            const int nx = cx + dx[i], ny = cy + dy[i];
            if (nx >= 0 && ny >= 0 && nx < nCellsX && ny < nCellsY && !visited[cell(nx, ny)])
                next[nNext++] = {nx, ny};
        }
        if (nNext == 0) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = next[random.Below(nNext)];
        visited[cell(nx, ny)] = true;
        setCorridor(cx + nx + 1, cy + ny + 1); // the wall between the two cells
        setCorridor(2 * nx + 1, 2 * ny + 1);
        stack.emplace_back(nx, ny);
    }
}
