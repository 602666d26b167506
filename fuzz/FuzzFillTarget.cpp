/*
 * Runs one flood fill on a small picture made from the fuzz bytes and compares the result, pixel
 * by pixel, with a plain breadth-first model. RunFill builds the picture, sets up the engine,
 * copies the pixels before and after the fill and looks for a difference, while FuzzFill wraps it
 * in a leak check. Every choice is read from one CFuzzInput, so the order of reads is the input
 * format: adding, removing or moving a read changes the case that a saved input describes. An
 * empty string means agreement, or a case that could not be set up.
 */
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLeakCheck.h"
#include "fuzz/FuzzTargets.h"

#include "dib/BlankDib.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands out zero-filled blocks until a budget of blocks is spent, then none.
struct SBudget {
    // Blocks still to be handed out. Frees do not raise it, so it bounds the total over a fill,
    // not the number alive at once.
    std::size_t nLeft;
};

void* BudgetAllocate(void* pContext, std::size_t nBytes)
{
    auto& budget = *static_cast<SBudget*>(pContext);
    if (budget.nLeft == 0)
        return nullptr;
    --budget.nLeft;
    return std::calloc(1, nBytes);
}

// The context stays untouched: in RunFill the budget is declared after the engine and so destroyed
// before it, and a block freed by then must not reach it.
void BudgetFree(void*, void* pBlock) { std::free(pBlock); }

// RunFill picks one with Below(7); that number must follow the length of this table.
constexpr WORD kDepths[] = {1, 2, 4, 8, 16, 24, 32};

// A small picture of the input's depth, masks and row order whose pixels take few values, so
// that regions form.
std::unique_ptr<CDibData> MakePicture(CFuzzInput& input, int nWidth, int nHeight, WORD wBits)
{
    // Masks are in the order red, green, blue. Both sets differ from the layouts used without
    // masks: 16 bits would be 5-5-5, and 32 bits would have blue in the low byte, not red.
    static constexpr DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};
    static constexpr DWORD kMasksBgr[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    // The short circuit reads a byte only at 16 and 32 bits, so the other depths use one byte less
    // of the input.
    const bool bBitFields = (wBits == 16 || wBits == 32) && input.Byte() % 2 == 1;
    const DWORD* pMasks = !bBitFields ? nullptr : wBits == 16 ? kMasks565 : kMasksBgr;
    std::vector<RGBQUAD> table(256);
    // Products wrap at 256, and since 37 is odd no two entries share a blue value. Entry 10 is
    // blue 114, green 142, red 245.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 91),
                           static_cast<BYTE>(255 - i), 0};
    auto pDib = CreateBlankDibData(
        BlankDibHeader(nWidth, nHeight, wBits, input.Byte() % 2 == 1, bBitFields), table.data(),
        static_cast<UINT>(table.size()), pMasks);
    if (!pDib)
        return nullptr;
    DWORD values[4];
    // Some of the four may coincide; at 1 bit per pixel at least two must.
    for (DWORD& v : values)
        v = pDib->StoredValue(input.Dword() & 0x00FFFFFF);
    // Takes one byte per pixel. Once the input has run out, the remaining pixels all get
    // values[0].
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x)
            pDib->SetPixelValue(x, y, values[input.Byte() % 4]);
    }
    return pDib;
}

// Row by row from y = 0, so pixel (x, y) is at y * width + x, the index used by the model and the
// comparison.
std::vector<DWORD> Pixels(const CDibData& dib)
{
    std::vector<DWORD> pixels;
    for (int y = 0; y < dib.GetHeight(); ++y)
        for (int x = 0; x < dib.GetWidth(); ++x)
            pixels.push_back(dib.GetPixelValue(x, y));
    return pixels;
}

// What makes a pixel part of the region: with tolerance 0 its value equals the region value
// (in a boundary fill: differs from it); with a tolerance its colour lies within it of the
// region value's colour in each channel (in a boundary fill: does not).
struct SRegionRule {
    const CDibData* pDib;
    DWORD dwValue;
    bool bBoundary;
    int nTolerance;
    bool bEight;

    bool IsInside(DWORD v) const
    {
        // Compares stored values, not colours, so two table entries of the same colour still count
        // as different here.
        if (nTolerance == 0)
            return bBoundary ? v != dwValue : v == dwValue;
        const COLORREF a = pDib->ValueToColor(v), b = pDib->ValueToColor(dwValue);
        // With tolerance 10 and a region red of 100, reds from 90 to 110 pass; green and blue must
        // pass as well.
        const bool bNear = std::abs(int{GetRValue(a)} - int{GetRValue(b)}) <= nTolerance &&
                           std::abs(int{GetGValue(a)} - int{GetGValue(b)}) <= nTolerance &&
                           std::abs(int{GetBValue(a)} - int{GetBValue(b)}) <= nTolerance;
        // Inverts the answer for a boundary fill, where a near colour is the border and therefore
        // outside.
        return bNear != bBoundary;
    }
};

// The 4- or 8-connected region of (x, y) within the limits under the rule.
std::vector<bool> ModelRegion(const std::vector<DWORD>& pixels, int nWidth, const RECT& limits,
                              int x0, int y0, const SRegionRule& rule)
{
    std::vector<bool> region(pixels.size(), false);
    const auto inside = [&](int x, int y) {
        // The limits are inclusive and are the only guard of the index below, so the caller must
        // clip them to the picture. Limits with left > right or top > bottom hold no pixel and
        // give an empty region.
        if (x < limits.left || x > limits.right || y < limits.top || y > limits.bottom)
            return false;
        return rule.IsInside(pixels[static_cast<std::size_t>(y) * nWidth + x]);
    };
    std::deque<std::pair<int, int>> queue;
    if (inside(x0, y0)) {
        // Pixels are marked when queued, not when taken out, so each enters the queue at most
        // once.
        region[static_cast<std::size_t>(y0) * nWidth + x0] = true;
        queue.emplace_back(x0, y0);
    }
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        // The four straight neighbours come first and the diagonals last, so stopping after four
        // steps gives 4-connectivity.
        const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
        for (int i = 0; i < (rule.bEight ? 8 : 4); ++i) {
            const int nx = x + dx[i], ny = y + dy[i];
            if (!inside(nx, ny) || region[static_cast<std::size_t>(ny) * nWidth + nx])
                continue;
            region[static_cast<std::size_t>(ny) * nWidth + nx] = true;
            queue.emplace_back(nx, ny);
        }
    }
    return region;
}

// One fill and its comparison with the model; empty when they agree.
std::string RunFill(CFuzzInput& input)
{
    const int nWidth = 1 + static_cast<int>(input.Below(24));
    const int nHeight = 1 + static_cast<int>(input.Below(24));
    const WORD wBits = kDepths[input.Below(7)];
    {
        std::unique_ptr<CDibData> pDib = MakePicture(input, nWidth, nHeight, wBits);
        if (!pDib)
            return {};
        CDibData& dib = *pDib;
        // FillDib changes the picture in place; the model needs the pixels as they were.
        const std::vector<DWORD> before = Pixels(dib);

        CBrimlo engine;
        // Bits: 1 mask, 2 pattern, 4 clear colour, 8 limits, 16 boundary fill, 32 eight-connected,
        // 64 tolerance.
        const BYTE flags = input.Byte();
        // Eight mask bytes in input order, read as two little-endian words.
        BYTE mask[8];
        for (int i = 0; i < 2; ++i) {
            const DWORD dw = input.Dword();
            for (int k = 0; k < 4; ++k)
                mask[4 * i + k] = static_cast<BYTE>(dw >> (8 * k));
        }
        if ((flags & 1) != 0)
            engine.SetMask(mask);
        const bool bEight = (flags & 32) != 0;
        const int nTolerance = (flags & 64) != 0 ? input.Byte() : 0;
        engine.SetConnectivity(bEight ? 8 : 4);
        engine.SetTolerance(nTolerance);
        // A pattern tile of up to 4 x 4 pixels at 24 bits, one colour of which may be clear.
        const int nTileWidth = 1 + static_cast<int>(input.Below(4));
        const int nTileHeight = 1 + static_cast<int>(input.Below(4));
        COLORREF tile[16];
        // All 16 entries are read even when the tile is smaller or no pattern is used, so the flag
        // does not shift the reads that follow.
        for (COLORREF& cr : tile)
            cr = input.Dword() & 0x00F0F0F0;
        // Tile colours have a zero top byte, so 0xFFFFFFFF matches none of them and no tile pixel
        // is clear.
        const COLORREF crClear = (flags & 4) != 0 ? tile[input.Below(16)] : 0xFFFFFFFF;
        if ((flags & 2) != 0) {
            std::unique_ptr<CDibData> pTile =
                CreateBlankDibData(BlankDibHeader(nTileWidth, nTileHeight, 24));
            if (!pTile)
                return {};
            for (int y = 0; y < nTileHeight; ++y)
                for (int x = 0; x < nTileWidth; ++x)
                    pTile->SetPixel(x, y, tile[y * nTileWidth + x]);
            // The pattern object and pTile end with this block, before FillDib runs, so the fill
            // has to manage without either.
            CBitmap pattern;
            pattern.Attach(pTile->CreateSectionBitmap());
            if (!engine.SetPattern(&pattern, crClear))
                return {};
        }
        RECT limits = {0, 0, nWidth - 1, nHeight - 1};
        const bool bLimits = (flags & 8) != 0;
        if (bLimits) {
            // Left and top range from -2 to 21, right and bottom from -2 to 23, so the limits may
            // overhang the picture, miss the start point or be inverted. Braces fix the order of
            // the four reads.
            limits = {
                static_cast<LONG>(input.Below(24)) - 2, static_cast<LONG>(input.Below(24)) - 2,
                static_cast<LONG>(input.Below(26)) - 2, static_cast<LONG>(input.Below(26)) - 2};
        }
        const int x = static_cast<int>(input.Below(static_cast<unsigned>(nWidth)));
        const int y = static_cast<int>(input.Below(static_cast<unsigned>(nHeight)));
        const COLORREF crFill = input.Dword() & 0x00FFFFFF;
        const bool bBoundary = (flags & 16) != 0;
        // The border colour is that of an existing pixel, so a boundary fill has a border to meet.
        const COLORREF crBorder =
            bBoundary ? dib.ValueToColor(before[input.Below(before.size())]) : 0xFFFFFFFF;

        // Records are recycled, so a fill that ends needs a number of them proportional to the
        // picture; one that does not runs out of this budget.
        SBudget budget{64 + 16 * before.size()};
        engine.SetAllocator({BudgetAllocate, BudgetFree, &budget});
        const int nResult =
            engine.FillDib(dib, bLimits ? &limits : nullptr, x, y, crFill, crBorder);
        const std::vector<DWORD> after = Pixels(dib);
        if (nResult == CBrimlo::OutOfMemory)
            return "the fill needed more than 16 records per pixel";
        if (nResult == CBrimlo::NothingToFill) {
            if (after != before)
                return "a fill with nothing to fill changed the picture";
            return {};
        }
        if (nResult != CBrimlo::Filled)
            return "the fill returned " + std::to_string(nResult);
        if (engine.m_nStackSize != 0)
            return "segments were left pending after a completed fill";

        // In a picture 10 wide, limits from -2 to 23 become 0 to 9, which keeps ModelRegion's
        // index in range.
        const RECT clipped = {std::max<LONG>(limits.left, 0), std::max<LONG>(limits.top, 0),
                              std::min<LONG>(limits.right, nWidth - 1),
                              std::min<LONG>(limits.bottom, nHeight - 1)};
        // Taken from the copy, because the start pixel may have been painted by now.
        const DWORD dwRegion = bBoundary ? dib.ColorToValue(crBorder)
                                         : before[static_cast<std::size_t>(y) * nWidth + x];
        const SRegionRule rule{&dib, dwRegion, bBoundary, nTolerance, bEight};
        const std::vector<bool> region = ModelRegion(before, nWidth, clipped, x, y, rule);
        const DWORD dwFill = dib.StoredValue(dib.ColorToValue(crFill));
        // The first case that fits decides what a pixel must show: outside the region, masked,
        // solid colour, then pattern.
        for (int py = 0; py < nHeight; ++py) {
            for (int px = 0; px < nWidth; ++px) {
                const std::size_t i = static_cast<std::size_t>(py) * nWidth + px;
                if (!region[i]) {
                    if (after[i] != before[i])
                        return "a pixel outside the region changed at " + std::to_string(px) + "," +
                               std::to_string(py);
                    continue;
                }
                // One mask byte per row, leftmost pixel in the top bit, repeating every 8 pixels;
                // a clear bit protects the pixel. Pixel (10, 9) tests mask[1] & 0x20.
                const bool bMasked = (flags & 1) != 0 && (mask[py % 8] & (0x80 >> (px % 8))) == 0;
                if (bMasked) {
                    if (after[i] != before[i])
                        return "a masked pixel changed";
                    continue;
                }
                if ((flags & 2) == 0) {
                    if (after[i] != dwFill)
                        return "a region pixel was not painted at " + std::to_string(px) + "," +
                               std::to_string(py);
                    continue;
                }
                // The tile is anchored at the picture's origin, not at the start point or the
                // limits: with a tile 3 wide, column 7 shows tile column 1.
                const COLORREF crTile = tile[(py % nTileHeight) * nTileWidth + px % nTileWidth];
                const DWORD dwTile = dib.StoredValue(dib.ColorToValue(crTile));
                if (crTile == crClear ? after[i] != before[i] : after[i] != dwTile)
                    return "a region pixel does not show the pattern at " + std::to_string(px) +
                           "," + std::to_string(py);
            }
        }
    }
    return {};
}

} // namespace

std::string FuzzFill(const BYTE* pData, std::size_t nSize)
{
    CFuzzInput input(pData, nSize);
    // Counts are taken before RunFill creates anything and compared after its locals are gone. A
    // fill failure takes precedence over a leak.
    const CFuzzLeakCheck leaks;
    const std::string failure = RunFill(input);
    return failure.empty() ? leaks.Leaks() : failure;
}
