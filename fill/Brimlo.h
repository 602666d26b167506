// CBrimlo: the span flood fill. It paints the 4- or 8-connected region of a seed pixel line by
// line, keeping a stack of line segments (runs already painted, with the direction of the line
// still to search under them), with a solid colour, through an 8x8 mask, or with a tiled pattern.
//
// The region is either the pixels whose value equals the seed's (same-value fill) or the pixels
// whose value differs from a border colour's (boundary fill); with a tolerance, the pixels whose
// colour lies near the seed's, or not near the border's. When painted pixels can still look like
// region pixels (a boundary fill, a mask, a pattern, a fill colour within the tolerance) the
// engine works in tracking mode: it keeps its pending segments ordered, records the runs it has
// handled and skips segments that would search them again, so every fill ends, paints only the
// region, and paints all of it.
//
// Nothing throws; every record and all scratch memory are released before a fill returns.
#pragma once

#include "dib/DibData.h"
#include "fill/FillAllocator.h"
#include "fill/LineSegment.h"

class CBitmap;
class CFillRun;

class CBrimlo {
public:
    // The results of Fill and FillDib.
    enum FillResult : int {
        Filled = 0,         // done, also after Esc in slow-draw mode
        NothingToFill = -1, // nothing of the region can be painted
        OutOfMemory = -2,   // records or scratch memory could not be had
        Unreadable = -3     // the picture cannot be read
    };

    // No pattern, no mask (8 x 0xFF), empty lists, every counter 0, both flags FALSE.
    CBrimlo();
    ~CBrimlo();
    CBrimlo(const CBrimlo&) = delete;
    CBrimlo& operator=(const CBrimlo&) = delete;

    // Fills the region of (x, y) in pBitmap: reads a DIB copy of it, fills the copy, writes the
    // copy back and releases it. pLimits (inclusive on all four sides, may be null) is
    // intersected with the picture; the fill never paints outside it. crBorder 0xFFFFFFFF makes a
    // same-value fill, any other colour a boundary fill against that colour. A seed whose pixel
    // is 0xFFFFFFFF (32-bit white with all bits set) fills its region like any other.
    // Returns Filled, NothingToFill (seed outside the limits or the picture, a seed of the
    // border's value, a seed already of the fill value with no pattern loaded, a fill colour the
    // picture cannot hold with no pattern loaded), OutOfMemory (the part painted so far is
    // written back unless the fill could not start; also when the final write-back fails, which
    // leaves pBitmap as it was) or Unreadable (pBitmap; the counters keep their values).
    // With m_bSlowDraw set, the active window is repainted after every painted run and Esc stops
    // the fill within one segment (result 0, partial picture written back).
    int Fill(CBitmap* pBitmap, const RECT* pLimits, int x, int y, COLORREF crFill,
             COLORREF crBorder);

    // The same fill, in place, on an already attached DIB: identical pixels, counters and
    // results as Fill on a bitmap of that picture, without the copies in and out, and without
    // slow draw (m_bSlowDraw is ignored). Meant for timing the engine alone and for headless
    // callers. Unreadable when dib holds no pixel rows (empty, or run-length rows not decoded).
    int FillDib(CDibData& dib, const RECT* pLimits, int x, int y, COLORREF crFill,
                COLORREF crBorder);

    // Copies 8 mask bytes (byte i is row i of the 8x8 tile, bit 0x80 its left column; a set bit
    // lets the fill paint that pixel); null restores 8 x 0xFF, no mask.
    void SetMask(const BYTE* pMask);

    // Drops the current pattern, then reads the new one from pBitmap (null: no pattern, TRUE).
    // FALSE when it cannot be read; no pattern and no transparent colour are left then. The
    // pattern is tiled from the picture's top-left pixel; a pixel of the transparent colour
    // leaves the picture's pixel as it is. 32-bit pattern pixels with all bits set paint white.
    BOOL SetPattern(CBitmap* pBitmap, COLORREF crClear);

    // As SetPattern, reading a bitmap file (null path: no pattern, TRUE).
    BOOL LoadPattern(LPCTSTR pszPath, COLORREF crClear);

    // Sets the pattern's transparent colour (0xFFFFFFFF: none) and returns the previous one.
    COLORREF SetPatternClearColor(COLORREF crClear);

    // TRUE when a pattern is loaded.
    BOOL HasPattern() const;

    // The colour tolerance T of the fills that follow, 0 to 255 (FALSE, and no change, for any
    // other value). With 0 the region test compares pixel values exactly. With T >= 1 a
    // same-value fill takes the pixels whose red, green and blue each differ from the seed
    // pixel's by at most T, and a boundary fill stops at every pixel that lies so near the
    // border value's colour; colours are read as GetPixel reads them (through the colour table at 8
    // bits or less; a value GetPixel has no colour for counts as white). Such fills run in
    // tracking mode when painted pixels can still pass the test (the fill value does, or a mask
    // or a pattern is in force), and a seed already of the fill value is filled all the same.
    BOOL SetTolerance(int nTolerance);
    int GetTolerance() const;

    // The connectivity of the fills that follow: 4 (a pixel's neighbours share an edge with it)
    // or 8 (also those that share a corner); FALSE, and no change, for any other value.
    BOOL SetConnectivity(int nConnectivity);
    int GetConnectivity() const;

    // Replaces the source of records and scratch memory for the fills that follow. Call it
    // between fills only.
    void SetAllocator(const FillAllocator& allocator);

private:
    LineSegment* m_pLineStack = nullptr; // pending segments
    LineSegment* m_pFreeList = nullptr;  // spare records, taken again from the head
    BOOL m_bTrackVisits = FALSE;
    BOOL m_bOutOfMemory = FALSE;
    int m_nLastY = -1; // y of the last segment taken
    CDibData m_dib;    // the copy being filled, attached only during Fill
    CDibData m_dibPattern;
    int m_nPatternWidth = 0;
    int m_nPatternHeight = 0;

public:
    COLORREF m_crPatternClear = 0xFFFFFFFF; // the pattern's transparent colour, 0xFFFFFFFF none

private:
    BYTE m_mask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int m_nTolerance = 0;
    int m_nConnectivity = 4;

public:
    // Statistics of the last fill that could read its picture, and the two display flags.
    DWORD m_nStackSize = 0;     // segments pending now; 0 after a completed fill
    DWORD m_nMaxStackSize = 0;  // the most ever pending during the fill
    DWORD m_nVisitListSize = 0; // visit records added (revisit records not counted)
    int m_nCurrentLine = 0;     // the line the last segment taken was to search
    int m_nDirection = 0;       // dy of the last segment taken, 0 when none was taken
    DWORD m_nRevisits = 0;      // segments skipped as revisits
    BOOL m_bShowRevisits =
        FALSE; // paint the recorded runs in marker colours after a fill with revisits
    BOOL m_bSlowDraw = FALSE; // repaint the active window after every run; Esc stops the fill

private:
    // ---- The fill (Brimlo.cpp) ----
    // The fill of run's picture, from the colour conversions to the shown revisits; every
    // record is released before it returns.
    int RunFill(CFillRun& run, const RECT* pLimits, int x, int y, COLORREF crFill,
                COLORREF crBorder);
    // The values, the reset, the kind of fill and the first record, then the fill from the seed.
    int BeginFill(const RECT* pLimits, int x, int y, COLORREF crFill, COLORREF crBorder);
    // Sets the region value, the kind of fill and the mode; FALSE when there is nothing to fill.
    BOOL ChooseRegion(DWORD dwSeed, DWORD dwBorder);
    // From the limits to the shown revisits: NothingToFill, OutOfMemory or Filled.
    int FillFromSeed(const RECT* pLimits, int x, int y, DWORD dwSeed);
    // Pushes the two seed segments and works the stack.
    void SweepFrom(int x, int y);
    // SweepSegments of an exact fill (no tolerance) at the picture's depth.
    template <bool bTracking, bool bEight>
    void SweepAtDepth();
    // Works segments until none is pending, or Esc is down in slow-draw mode; bEight searches
    // every segment's columns widened by one on each side, bTolerance tests pixels with the
    // run's CRegionTest. kBits: the picture's depth in an exact fill without slow draw, whose
    // rows are then read inline (and outside tracking mode painted inline); 0 reads them through
    // CDibData.
    template <bool bTracking, bool bEight, bool bTolerance, unsigned kBits = 0>
    void SweepSegments();
    template <bool bTracking, bool bTolerance = false>
    int ScanLeftInside(int x, int y, int xMin) const;
    template <bool bTracking, bool bTolerance = false>
    int ScanRightInside(int x, int y, int xMax) const;
    template <bool bTracking, bool bTolerance = false>
    int ScanRightOutside(int x, int y, int xMax) const;
    template <bool bTracking>
    void PaintRun(int xl, int xr, int y);

    // ---- Records (Brimlo.cpp) ----
    // Puts a segment on the stack: last in, first out, or in ascending x1 in tracking mode.
    // Without a record it sets m_bOutOfMemory and the segment is lost.
    template <bool bTracking>
    [[gnu::always_inline]] void PushSegment(int x1, int x2, int y, int dy);
    // PushSegment<true>, out of line for the pushes under overhanging runs.
    void PushPending(int x1, int x2, int y, int dy);
    // Tracking mode: takes the next segment, the first after the head on line m_nLastY, else the
    // head. Gives its values and returns its record, no longer counted, which the caller frees
    // or keeps as a revisit record; null when nothing is pending. Taken from a sorted list that
    // stays sorted, the record is left standing at its place, off its line's chain, and given in
    // pKept as well (null on entry): until ReplaceKept or UnlinkKept the list is not to be used
    // otherwise, and the record is freed only once it is unlinked. Outside tracking mode
    // SweepSegments takes them in the same order through the line index.
    LineSegment* PopSegment(int& x1, int& x2, int& y, int& dy, LineSegment*& pKept);
    // Tracking mode: a segment pushed now with start column x1, on a line other than m_nLastY,
    // would be the next one PopSegment takes. No record is kept.
    bool IsTakenNext(int x1) const;
    // Tracking mode: a push with start column x1 goes in at the place of the kept record p.
    static bool IsKeptPlace(const LineSegment* p, int x1)
    {
        return (p->pPrev == nullptr || p->pPrev->x1 < x1) &&
               (p->pNext == nullptr || p->pNext->x1 >= x1);
    }
    // Tracking mode: IsTakenNext(x1) of the list without the kept record p, for an x1 that goes
    // in at p's place.
    bool IsTakenNextPast(const LineSegment* p, int x1) const;
    // Tracking mode: the take of the kept record p and the push of x1..x2 on line y, moving dy,
    // at its place (IsKeptPlace), done as one rewrite of the record: the list, the free list,
    // the line chains and the counters as the take and the push would leave them.
    void ReplaceKept(LineSegment* p, int x1, int x2, int y, int dy);
    // Tracking mode: unlinks the kept record, if any, as its take would have, and keeps none.
    // ReleaseKept also puts it on the free list, where the take's caller would have put it.
    void UnlinkKept(LineSegment*& pKept)
    {
        LineSegment* p = pKept;
        if (p == nullptr)
            return;
        pKept = nullptr;
        UnlinkFromList(p);
    }
    void ReleaseKept(LineSegment*& pKept)
    {
        LineSegment* p = pKept;
        if (p == nullptr)
            return;
        UnlinkKept(pKept);
        FreeRecord(p);
    }
    // Tracking mode: the first pending record after the head whose y is m_nLastY, or null, while
    // CSortedPending (which PopSegment asks itself) is not built.
    LineSegment* FindSameLineSegment() const;
    // Links p into the pending list and its index in front of the first record with
    // x1 >= p->x1, or last, while CSortedPending is not built (which links p itself).
    void LinkOrdered(LineSegment* p);
    // Tracking mode, a list grown long: searches it through CSortedPending while it is sorted,
    // else, from CPendingIndex::kBuildAt records on, through CPendingIndex (neither when memory
    // cannot be had).
    void BuildIndex();
    // Tracking mode: raises a pending record's x1 in place; a list that this leaves unsorted
    // goes from CSortedPending to CPendingIndex.
    void RaiseX1(LineSegment* p, int x1);
    // Unlinks a pending record from the pending list by its pPrev; the count, the line index and
    // the sorted list are not touched.
    void UnlinkFromList(LineSegment* p)
    {
        if (p->pPrev != nullptr)
            p->pPrev->pNext = p->pNext;
        else
            m_pLineStack = p->pNext;
        if (p->pNext != nullptr)
            p->pNext->pPrev = p->pPrev;
    }
    // The same, and takes one from m_nStackSize.
    void UnlinkSegment(LineSegment* p);
    // Tracking mode: takes p out of the index and unlinks it; the record goes to the head of
    // the free list.
    void RemoveSegment(LineSegment* p);
    // A record from the head of the free list, else a new one. Null, with m_bOutOfMemory set,
    // when none can be had.
    LineSegment* NewRecord();
    // A new record from the fill's pool; null, with m_bOutOfMemory set, when none can be had.
    LineSegment* AllocateRecord();
    // p goes to the head of the free list.
    void FreeRecord(LineSegment* p)
    {
        p->pNext = m_pFreeList;
        m_pFreeList = p;
    }
    BOOL PrimeFreeList();
    // Empties the free list, the pending list and the visit records and gives their records back.
    void FreeAllRecords();

    // ---- Tracking mode (BrimloTracking.cpp) ----
    // The region pixels of a span: none, all handled (one at least), or one not yet handled.
    enum class SpanState { noInside, handledInside, unhandledInside };
    // TRUE when the segment PopSegment has just taken (span x1..x2, to search line, moving dy;
    // state, its region pixels) is to be skipped: a recorded run covers the span, or every region
    // pixel of the span (one at least) was handled already. A revisit record of the span is then
    // added in its place (m_bOutOfMemory is set when none can be had) and the revisit is counted;
    // the segment's record is the caller's either way.
    BOOL IsRevisit(SpanState state, int x1, int x2, int line, int dy);
    // Covered by a visit or revisit record of line (searched through the records of the line's
    // bucket: the same answer as a walk of all of them).
    BOOL IsSpanRecorded(int x1, int x2, int line) const;
    // Pushes the reverse segments of run xl..xr on line, which overhangs its parent x1..x2 (on
    // line - dy) by two columns or more (8-connected, bEight: by one or more), minus what pending
    // segments from the parent line span; trims or removes pending segments that were to search
    // the run; records the run.
    template <bool bEight>
    void PushOverhangs(int x1, int x2, int xl, int xr, int line, int dy);
    void AddVisit(int x1, int x2, int y);
    // The first pending record in list order after pAfter (null: from the head) that will
    // search line from a start column in a < x1 <= b, or null.
    LineSegment* FindPendingSegment(const LineSegment* pAfter, int a, int b, int line) const;
    // Paints every visit and revisit record with its mark value, over the pixels of its span
    // that the fill handled, as a walk of the visit list in its order would.
    void ShowRevisits();

    // ---- Painting (BrimloPaint.cpp) ----
    // Converts the pattern tile once into the picture's values; FALSE when memory cannot be had.
    BOOL PreparePattern();
    // Prepares what a tracking-mode fill with a mask or a pattern paints: the pattern's values
    // and the paint tables of the picture's rows; FALSE when memory cannot be had.
    BOOL PreparePaint();
    // Paints one pixel of a run, as PaintSpan would.
    void PaintPixel(int x, int y);
    // Paints a run: one FillSpan unless a mask or a pattern is in force, else from the paint
    // tables a word at a time (a pattern without them: pixel by pixel from its values), leaving
    // the pixels the mask keeps out and the pattern's transparent ones as they are.
    void PaintSpan(int x1, int x2, int y);
    // The pattern's colour for tile pixel (px, py); 32-bit all-ones pixels read as their
    // channels' colour (white), not as no colour.
    COLORREF PatternColor(int px, int py) const;
    // No pattern, no transparent colour.
    void DropPattern();
    // Takes the size of the DIB just read into m_dibPattern; FALSE (and no pattern) when it
    // holds no pixels.
    BOOL TakePattern(COLORREF crClear);

    // ---- Slow draw (BrimloBitmap.cpp) ----
    // When the window to refresh still exists: writes the picture back and repaints the window.
    void Refresh();
    // The Esc key is down at this moment.
    bool IsEscapeDown() const;
    // Writes m_dib into pBitmap, with the all-ones pixels that a stand-in replaced put back.
    void WriteBack(CBitmap* pBitmap);

    FillAllocator m_allocator;
    CFillRun* m_pRun = nullptr; // the state of the fill under way; null between fills
};
