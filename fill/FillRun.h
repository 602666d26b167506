// CFillRun: what one fill works out and keeps for itself while it runs: the picture and its
// limits, the values it paints and compares, the line index, the handled-pixel record, the value
// that stands in for an all-ones seed, the marker values and the slow-draw targets. It lives for
// one call of CBrimlo::Fill or FillDib and owns the scratch memory behind it, so nothing of it
// outlives the call. The records and the statistics are the engine's own.
#pragma once

#include "dib/DibData.h"
#include "fill/LineSegment.h"
#include "fill/PendingIndex.h"
#include "fill/RecordPool.h"
#include "fill/RegionTest.h"
#include "fill/ScratchBlock.h"
#include "fill/SortedPending.h"
#include "fill/VisitRecords.h"

#include <cstddef>
#include <cstdint>

class CBitmap;

class CFillRun {
public:
    // A fill of dib, whose rows are attached; scratch memory comes from allocator.
    CFillRun(CDibData& dib, const FillAllocator& allocator);
    CFillRun(const CFillRun&) = delete;
    CFillRun& operator=(const CFillRun&) = delete;

    // Slow draw: after every painted run the picture goes back into pBitmap and hWnd (null:
    // none) is repainted.
    void SetRefresh(CBitmap* pBitmap, HWND hWnd);

    // The limits (inclusive, may be null) intersected with the picture; FALSE when no pixel is
    // left.
    BOOL SetLimits(const RECT* pLimits);

    // Outside tracking mode the line index, zero-filled, with an entry for every line that
    // records can lie on (m_nTop to m_nBottom + 1) and an empty one after them; in tracking mode
    // the handled-pixel record (one bit per pixel of the limits, no pixel marked), the pending
    // index and the visit records. FALSE when memory cannot be had.
    BOOL Prepare(bool bTracking);

    // Room for the pattern tile as this picture's values (nWidth x nHeight, row by row), in the
    // fill's own state for a tile of up to 64 pixels; null when memory cannot be had.
    DWORD* AllocatePatternValues(int nWidth, int nHeight);
    // Each table of a phase row runs on for this many bytes past its period, repeating it.
    static constexpr std::size_t kPaintRepeat = 48;
    // Room for the paint tables below, zero-filled: nRows phase rows of 2 x (nBytes +
    // kPaintRepeat), in the fill's own state when they are small; null when memory cannot be had.
    BYTE* AllocatePaint(std::size_t nRows, std::size_t nBytes);
    // The phase row of the paint tables that line y takes.
    const BYTE* PaintRow(int y) const
    {
        const auto nLine = static_cast<std::size_t>(y);
        const std::size_t nRow =
            m_bPaintRowsPow2 ? nLine & (m_nPaintRows - 1) : nLine % m_nPaintRows;
        return m_pPaint + nRow * 2 * m_nPaintStride;
    }

    // Marks or tests columns xl..xr of line y as handled; both lie inside the limits. The record
    // is set up as the lines marked extend (the lines between the first and the last one marked
    // and a stretch of about 16 KB beyond them), so a fill pays for the lines it reaches, not for
    // the picture.
    void MarkHandled(int xl, int xr, int y)
    {
        const std::size_t nLine = static_cast<std::size_t>(y - m_nTop);
        if (!IsReady(nLine))
            MakeReady(nLine);
        std::uint64_t* const pLine = m_pHandled + nLine * m_nHandledWords;
        ForEachWord(static_cast<std::size_t>(xl - m_nLeft), static_cast<std::size_t>(xr - m_nLeft),
                    [pLine](std::size_t nWord, std::uint64_t bits) {
                        pLine[nWord] |= bits;
                        return true;
                    });
    }
    bool IsHandled(int xl, int xr, int y) const
    {
        const std::size_t nLine = static_cast<std::size_t>(y - m_nTop);
        if (!IsReady(nLine))
            return false; // no pixel of the line is marked yet
        const std::uint64_t* const pLine = m_pHandled + nLine * m_nHandledWords;
        return ForEachWord(static_cast<std::size_t>(xl - m_nLeft),
                           static_cast<std::size_t>(xr - m_nLeft),
                           [pLine](std::size_t nWord, std::uint64_t bits) {
                               return (pLine[nWord] & bits) == bits;
                           });
    }
    // The words of line y of the handled-pixel record, set up so that their bits can be tested
    // and set directly (IsBitSet, SetBit): bit x - m_nLeft is column x. A sweep fetches them
    // once for the many tests and marks of a segment's line.
    std::uint64_t* HandledLine(int y)
    {
        const std::size_t nLine = static_cast<std::size_t>(y - m_nTop);
        if (!IsReady(nLine))
            MakeReady(nLine);
        return m_pHandled + nLine * m_nHandledWords;
    }
    static bool IsBitSet(const std::uint64_t* pLine, std::size_t nBit)
    {
        return ((pLine[nBit / 64] >> (nBit % 64)) & 1) != 0;
    }
    static void SetBit(std::uint64_t* pLine, std::size_t nBit)
    {
        pLine[nBit / 64] |= std::uint64_t{1} << (nBit % 64);
    }
    // MarkHandled and IsHandled of the one column x, kept small enough to be inlined in the
    // sweep's loops.
    void MarkHandledAt(int x, int y)
    {
        SetBit(HandledLine(y), static_cast<std::size_t>(x - m_nLeft));
    }
    bool IsHandledAt(int x, int y) const
    {
        const std::size_t nLine = static_cast<std::size_t>(y - m_nTop);
        return IsReady(nLine) && IsBitSet(m_pHandled + nLine * m_nHandledWords,
                                          static_cast<std::size_t>(x - m_nLeft));
    }
    // The marker values of shown revisits: cyan, yellow (up) and blue (down).
    void PrepareMarks();

    // Replaces the all-ones pixels inside the limits of a 32-bit picture (no other depth holds
    // them) by a value absent from them that no colour converts to, and makes it the region
    // value; FALSE when its scratch cannot be had.
    BOOL BeginStandIn();
    // Gives every pixel of value dwFrom inside the limits the value dwTo.
    void ReplaceValue(DWORD dwFrom, DWORD dwTo);

    CDibData* const m_pDib;              // the picture being filled
    CBitmap* m_pRefreshBitmap = nullptr; // slow draw: the bitmap to write back into
    HWND m_hRefreshWnd = nullptr;        // slow draw: the window to repaint
    BOOL m_bSlowFill = FALSE;            // slow draw is on for this fill
    bool m_bPainted = false;             // the picture may have changed: it is to be written back

    DWORD m_dwFillValue = 0;
    DWORD m_dwRegionValue = 0; // the seed's value, or the border's in a boundary fill
    BOOL m_bBoundary = FALSE;
    // With a tolerance the region is m_region's inside pixels, not a value's (tracking mode).
    BOOL m_bTolerance = FALSE;
    CRegionTest m_region;
    BOOL m_bPaintPerPixel = FALSE; // a mask or a pattern is in force
    int m_nLeft = 0;
    int m_nRight = 0;
    int m_nTop = 0;
    int m_nBottom = 0;

    // Outside tracking mode, per line from m_nTop, the newest pending record of the line,
    // chained through pLineNext.
    LineSegment** m_ppLineIndex = nullptr;
    // Outside tracking mode, the line index entry of the last line taken; before the first
    // segment is taken, the extra entry after the lines, which stays empty.
    LineSegment** m_ppLastLine = nullptr;

    CRecordPool m_records;   // where the records of the engine's lists come from
    CPendingIndex m_pending; // tracking mode: the searches of the pending list
    CSortedPending m_sorted; // the same while the list is sorted
    CVisitRecords m_visits;  // tracking mode: the visit and revisit records
    // Tracking mode with a pattern: the value each tile pixel paints, 0xFFFFFFFF where it leaves
    // the picture's pixel as it is (transparent, or a colour the picture has no value for).
    const DWORD* m_pPatternValues = nullptr;
    int m_nPatternWidth = 0;
    int m_nPatternHeight = 0;
    // Tracking mode with a mask or a pattern: what a run paints, in the picture's row bytes.
    // Line y takes phase row y % m_nPaintRows: m_nPaintBytes bytes of values, then at
    // m_nPaintStride as many whose bits are set under the pixels it paints (the mask lets them
    // through and the pattern has a value for them), each running on for kPaintRepeat bytes.
    // Byte b of a picture row goes with byte b % m_nPaintBytes of its phase row, a multiple of
    // 8, so whole words of the row are painted at once. Null when a pattern's tables would be
    // too large or cannot be had: its runs are then painted from its values.
    const BYTE* m_pPaint = nullptr;
    std::size_t m_nPaintBytes = 0;
    std::size_t m_nPaintStride = 0;
    std::size_t m_nPaintRows = 0;
    bool m_bPaintRowsPow2 = false;

    DWORD m_dwStandIn = 0; // stands in for the all-ones value during this fill
    BOOL m_bStandIn = FALSE;
    DWORD m_dwMarkVisit = 0; // marker values: cyan, yellow (up), blue (down)
    DWORD m_dwMarkUp = 0;
    DWORD m_dwMarkDown = 0;

private:
    FillAllocator m_allocator;
    CScratchBlock m_lineIndex;
    CScratchBlock m_handled;
    CScratchBlock m_patternValues;
    CScratchBlock m_paint;
    // The pattern's values and the paint tables of a small tile (8 x 8 at any depth) and of
    // every mask, kept here so that they cost the heap nothing.
    DWORD m_ownValues[64] = {};
    BYTE m_ownPaint[8 * 2 * (32 + kPaintRepeat)] = {};
    // The bits of columns nFirst..nLast (nFirst <= nLast) of one line of the handled-pixel
    // record, word by word; stops when visit returns false and returns what the last call
    // returned.
    template <class Visit>
    static bool ForEachWord(std::size_t nFirst, std::size_t nLast, Visit visit)
    {
        const std::size_t nFirstWord = nFirst / 64;
        const std::size_t nLastWord = nLast / 64;
        const std::uint64_t firstBits = ~std::uint64_t{0} << (nFirst % 64);
        const std::uint64_t lastBits = ~std::uint64_t{0} >> (63 - nLast % 64);
        if (nFirstWord == nLastWord)
            return visit(nFirstWord, firstBits & lastBits);
        if (!visit(nFirstWord, firstBits))
            return false;
        for (std::size_t nWord = nFirstWord + 1; nWord < nLastWord; ++nWord) {
            if (!visit(nWord, ~std::uint64_t{0}))
                return false;
        }
        return visit(nLastWord, lastBits);
    }
    // Line nLine (from m_nTop) of the handled-pixel record is set up.
    bool IsReady(std::size_t nLine) const { return nLine - m_nReadyFirst < m_nReadyCount; }
    // Clears the lines of the handled-pixel record between the ready ones and line nLine (from
    // m_nTop) and a stretch beyond it, so that the ready lines run on through it.
    void MakeReady(std::size_t nLine);

    // One bit per pixel of the limits, tracking mode only; of its lines only m_nReadyCount from
    // m_nReadyFirst are set, the rest may hold anything.
    std::uint64_t* m_pHandled = nullptr;
    std::size_t m_nHandledWords = 0; // words per line of m_pHandled
    std::size_t m_nHandledLines = 0;
    std::size_t m_nReadyFirst = 0;
    std::size_t m_nReadyCount = 0;
};
