// The fill written the plain way, as the model of the engine's indexes and prepared paint: the
// pending list and the visit list are walked from their heads, and every region pixel is painted
// on its own through the mask and the pattern with the picture's own pixel operations. On any
// fill the engine must give the same result, the same pixels and the same six counters.
#pragma once

#include "FillTestSupport.h"

#include <deque>
#include <list>

namespace fillcheck {

// Six numbers describing how a fill ran, compared between engine and model. In the model nStack
// counts the pending records still held, nMaxStack their peak, nVisits the run records made in
// tracking mode and nRevisits the segments skipped as done. nLine and nDirection come from the
// last record taken, even one whose line lies outside the box.
struct SModelCounters {
    DWORD nStack = 0, nMaxStack = 0, nVisits = 0;
    int nLine = 0, nDirection = 0;
    DWORD nRevisits = 0;
    bool operator==(const SModelCounters& o) const
    {
        return nStack == o.nStack && nMaxStack == o.nMaxStack && nVisits == o.nVisits &&
               nLine == o.nLine && nDirection == o.nDirection && nRevisits == o.nRevisits;
    }
};

inline SModelCounters CountersOf(const CBrimlo& f)
{
    SModelCounters c;
    c.nStack = f.m_nStackSize;
    c.nMaxStack = f.m_nMaxStackSize;
    c.nVisits = f.m_nVisitListSize;
    c.nLine = f.m_nCurrentLine;
    c.nDirection = f.m_nDirection;
    c.nRevisits = f.m_nRevisits;
    return c;
}

inline std::string Describe(const SModelCounters& c)
{
    return "stack " + std::to_string(c.nStack) + ", max " + std::to_string(c.nMaxStack) +
           ", visits " + std::to_string(c.nVisits) + ", line " + std::to_string(c.nLine) +
           ", direction " + std::to_string(c.nDirection) + ", revisits " +
           std::to_string(c.nRevisits);
}

// What the model paints with: the mask (null: none), the pattern's colour at a picture pixel
// (empty: no pattern) and its transparent colour, and whether revisits are shown.
struct SModelSettings {
    // Eight bytes, chosen by picture row modulo 8. The engine copies this pointer and not the
    // bytes, so the array has to outlive the fill.
    const BYTE* pMask = nullptr;
    std::function<COLORREF(int, int)> pattern;
    COLORREF crClear = kNone;
    bool bShowRevisits = false;
};

// A pending record (x1, x2, y, dy) asks for row y + dy to be searched between x1 and x2. Fill
// checks the seed, picks the mode and pushes the first two records; Sweep takes records, paints
// the region runs it meets and pushes new ones until the list is empty. Without tracking, painted
// pixels stop matching the seed value, which is enough to end the search; with tracking, m_handled
// and m_visits tell what is done.
class CModelEngine {
public:
    CModelEngine(CDibData& dib, const SModelSettings& settings) : m_dib(dib), m_settings(settings)
    {}

    // The fill of the picture in place; the counters are left in m_counters.
    int Fill(const RECT* pLimits, int x, int y, COLORREF crFill, COLORREF crBorder)
    {
        // Reset ahead of the checks, so every NothingToFill return leaves six zeros.
        m_counters = SModelCounters();
        m_dwFill = m_dib.StoredValue(m_dib.ColorToValue(crFill));
        const DWORD dwBorder = m_dib.ColorToValue(crBorder);
        const DWORD dwSeed = m_dib.GetPixelValue(x, y);
        // A mask of eight 0xFF bytes lets every pixel through, so it does not count as one and
        // does not turn tracking on.
        const bool bMask =
            m_settings.pMask != nullptr &&
            std::any_of(m_settings.pMask, m_settings.pMask + 8, [](BYTE b) { return b != 0xFF; });
        const bool bPattern = static_cast<bool>(m_settings.pattern);
        m_bBoundary = dwBorder != kAllOnes;
        if (m_bBoundary) {
            if (dwSeed == dwBorder)
                return CBrimlo::NothingToFill;
            m_dwRegion = dwBorder;
            // A painted pixel still counts as region unless it took the border's value, so colour
            // alone cannot show what is done.
            m_bTracking = true;
        } else {
            if (dwSeed == m_dwFill && !bPattern)
                return CBrimlo::NothingToFill;
            m_dwRegion = dwSeed;
            // A mask or a pattern can leave a region pixel at the seed value, and without tracking
            // it would be searched again and again.
            m_bTracking = bPattern || bMask;
        }
        if (m_dwFill == kAllOnes && !bPattern)
            return CBrimlo::NothingToFill;
        const int nWidth = m_dib.GetWidth();
        m_box = {0, 0, nWidth - 1, m_dib.GetHeight() - 1};
        // The limits are inclusive on all four sides: {2, 2, 3, 3} admits columns 2 and 3 of rows
        // 2 and 3.
        if (pLimits != nullptr) {
            m_box.left = std::max<int>(m_box.left, pLimits->left);
            m_box.top = std::max<int>(m_box.top, pLimits->top);
            m_box.right = std::min<int>(m_box.right, pLimits->right);
            m_box.bottom = std::min<int>(m_box.bottom, pLimits->bottom);
        }
        if (!m_box.Contains(x, y))
            return CBrimlo::NothingToFill;
        m_handled.assign(std::size_t(nWidth) * std::size_t(m_dib.GetHeight()), false);
        m_dwMarkVisit = m_dib.ColorToValue(0x00FFFF00);
        m_dwMarkUp = m_dib.ColorToValue(0x0000FFFF);
        m_dwMarkDown = m_dib.ColorToValue(0x00FF0000);

        const int xl = LeftInside(x, y, m_box.left) + 1;
        const int xr = RightInside(x, y, m_box.right) - 1;
        // Nothing is painted here. For a seed in row 4 the first record searches row 5 and the
        // second, starting from row 5 with dy -1, searches row 4 itself. The second is taken
        // first, so the seed's own run is painted before its neighbours are searched.
        Push(xl, xr, y, +1);
        Push(xl, xr, y + 1, -1);
        Sweep();
        // Marks bypass mask and pattern but go only on handled pixels, since a revisited segment
        // can span pixels outside the region. Revisit records stand last in m_visits and so paint
        // over the visit marks.
        if (m_settings.bShowRevisits && m_counters.nRevisits != 0) {
            for (const SRecord& r : m_visits)
                for (int px = r.x1; px <= r.x2; ++px)
                    if (Handled(px, r.y))
                        m_dib.SetPixelValue(px, r.y, r.dwMark);
        }
        return CBrimlo::Filled;
    }

    SModelCounters m_counters;

private:
    struct SRecord {
        int x1, x2, y;
        int dy;       // pending segments
        DWORD dwMark; // visit and revisit records
    };
    using Pending = std::list<SRecord>;

    bool Inside(int x, int y) const
    {
        const DWORD dw = m_dib.GetPixelValue(x, y);
        return m_bBoundary ? dw != m_dwRegion : dw == m_dwRegion;
    }
    // Returns the first column that is not region, or xMin - 1, so callers add 1 to get the run's
    // left end. If x itself is not region it comes back unchanged, and the result plus 1 then lies
    // right of x.
    int LeftInside(int x, int y, int xMin) const
    {
        while (x >= xMin && Inside(x, y))
            --x;
        return x;
    }
    int RightInside(int x, int y, int xMax) const
    {
        while (x <= xMax && Inside(x, y))
            ++x;
        return x;
    }
    int RightOutside(int x, int y, int xMax) const
    {
        while (x <= xMax && !Inside(x, y))
            ++x;
        return x;
    }
    bool Handled(int x, int y) const
    {
        return m_handled[std::size_t(y) * std::size_t(m_dib.GetWidth()) + std::size_t(x)];
    }

    void Push(int x1, int x2, int y, int dy)
    {
        const SRecord r{x1, x2, y, dy, 0};
        if (!m_bTracking) {
            m_pending.push_front(r);
        } else {
            // Tracking keeps the list ordered by x1 on insertion, a new record going ahead of
            // those with an equal x1. PushOverhangs meets records from left to right through this
            // order.
            auto at = m_pending.begin();
            while (at != m_pending.end() && at->x1 < x1)
                ++at;
            m_pending.insert(at, r);
        }
        if (++m_counters.nStack > m_counters.nMaxStack)
            m_counters.nMaxStack = m_counters.nStack;
    }

    // The first pending record from `from` on that will search line from a < x1 <= b.
    Pending::iterator FindPending(Pending::iterator from, int a, int b, int line)
    {
        for (auto at = from; at != m_pending.end(); ++at)
            if (at->y + at->dy == line && a < at->x1 && at->x1 <= b)
                return at;
        return m_pending.end();
    }

    void Paint(int xl, int xr, int y)
    {
        for (int x = xl; x <= xr; ++x) {
            if (!m_bTracking) {
                m_dib.SetPixelValue(x, y, m_dwFill);
                continue;
            }
            // Set before the mask and pattern tests: a pixel they leave unpainted is done all the
            // same.
            m_handled[std::size_t(y) * std::size_t(m_dib.GetWidth()) + std::size_t(x)] = true;
            // The leftmost pixel is the high bit: x = 10, y = 9 tests byte 1 with 0x80 >> 2 =
            // 0x20, and a clear bit leaves the pixel alone.
            if (m_settings.pMask != nullptr && (m_settings.pMask[y & 7] & (0x80 >> (x & 7))) == 0)
                continue;
            if (!m_settings.pattern) {
                m_dib.SetPixelValue(x, y, m_dwFill);
                continue;
            }
            const COLORREF cr = m_settings.pattern(x, y);
            if (cr != kNone && cr != m_settings.crClear)
                m_dib.SetPixel(x, y, cr);
        }
    }

    // True if the segment needs no search: every region pixel in it is handled. One unhandled
    // region pixel is enough to return false.
    bool IsRevisit(int x1, int x2, int line, int dy)
    {
        bool bHandledInside = false;
        for (int x = x1; x <= x2;) {
            const int xl = RightOutside(x, line, x2);
            if (xl > x2)
                break;
            const int xr = RightInside(xl + 1, line, x2) - 1;
            for (int px = xl; px <= xr; ++px)
                if (!Handled(px, line))
                    return false;
            bHandledInside = true;
            // Column xr + 1 either ended the run or lies past x2, so the next search can start one
            // further on.
            x = xr + 2;
        }
        // No pixel here looks like region, which is also the case where painting changed the
        // values. Only an earlier record covering the whole segment proves that it was searched
        // before.
        if (!bHandledInside) {
            const auto covers = [&](const SRecord& r) {
                return r.y == line && r.x1 <= x1 && r.x2 >= x2;
            };
            if (std::none_of(m_visits.begin(), m_visits.end(), covers))
                return false;
        }
        m_visits.push_back({x1, x2, line, 0, dy < 0 ? m_dwMarkUp : m_dwMarkDown});
        ++m_counters.nRevisits;
        return true;
    }

    // Sends the parts of run xl..xr that reach beyond the searched segment x1..x2 back towards the
    // row it came from. With segment 5..8 and run 2..12, columns 2..3 and 10..12 are pushed; 4 and
    // 9, next to the segment, are left out. Pending records due to search this same line are
    // trimmed or dropped, because the run has covered them.
    void PushOverhangs(int x1, int x2, int xl, int xr, int line, int dy)
    {
        if (xl < x1 - 1)
            Push(xl, x1 - 2, line, -dy);
        auto at = FindPending(m_pending.begin(), xl, xr, line);
        if (at == m_pending.end()) {
            if (xr > x2 + 1)
                Push(x2 + 2, xr, line, -dy);
        } else {
            int nTrimmedStart = xr + 1;
            int nSearchedEnd = x2;
            while (at != m_pending.end()) {
                // Fetched first because erase invalidates at; the Push below does not disturb list
                // iterators.
                const auto after = std::next(at);
                // The same direction means the record starts from the same row as the current
                // segment, so only the gap between the two still has to be searched there.
                if (at->dy == dy) {
                    if (nSearchedEnd + 1 < at->x1 - 2)
                        Push(nSearchedEnd + 2, at->x1 - 2, line, -dy);
                    nSearchedEnd = at->x2;
                }
                // A record reaching past the run keeps its remainder: with xr = 12, a record
                // 10..20 becomes 14..20. One that ends by column 13 has nothing left to find.
                if (at->x2 > nTrimmedStart) {
                    at->x1 = ++nTrimmedStart;
                } else {
                    m_pending.erase(at);
                    --m_counters.nStack;
                }
                at = FindPending(after, xl, xr, line);
            }
            if (nSearchedEnd + 1 < xr)
                Push(nSearchedEnd + 1, xr, line, -dy);
        }
        m_visits.push_front({xl, xr, line, 0, m_dwMarkVisit});
        ++m_counters.nVisits;
    }

    void Sweep()
    {
        int nLastY = -1;
        while (!m_pending.empty()) {
            auto taken = m_pending.begin();
            // The scan starts behind the head, so a later record from the same row as the last one
            // taken is preferred even to a matching head. The order decides the peak and the final
            // line and direction, so changing it changes the counters.
            for (auto at = std::next(taken); at != m_pending.end(); ++at) {
                if (at->y == nLastY) {
                    taken = at;
                    break;
                }
            }
            const SRecord s = *taken;
            m_pending.erase(taken);
            --m_counters.nStack;
            nLastY = s.y;
            const int line = s.y + s.dy;
            m_counters.nDirection = s.dy;
            m_counters.nLine = line;
            if (line < m_box.top || line > m_box.bottom)
                continue;
            if (m_bTracking && IsRevisit(s.x1, s.x2, line, s.dy))
                continue;
            int n = s.x1;
            // If s.x1 is not region, xl becomes s.x1 + 1 and the block below is skipped, leaving n
            // on a pixel known to be a stop.
            int xl = LeftInside(s.x1, line, m_box.left) + 1;
            if (xl <= s.x1) {
                const int xr = RightInside(s.x1 + 1, line, m_box.right) - 1;
                Paint(xl, xr, line);
                if (xl < s.x1 - 1 || xr > s.x2 + 1) {
                    // Without tracking, a run that overhangs both sides is pushed back whole:
                    // painted pixels no longer match, so searching the middle again finds nothing.
                    // If one end lines up with the segment, only the other overhang is pushed, as
                    // 2..3 for segment 5..8 and run 2..8.
                    if (m_bTracking)
                        PushOverhangs(s.x1, s.x2, xl, xr, line, s.dy);
                    else if (xl == s.x1)
                        Push(s.x2 + 2, xr, line, -s.dy);
                    else if (xr == s.x2)
                        Push(xl, s.x1 - 2, line, -s.dy);
                    else
                        Push(xl, xr, line, -s.dy);
                }
                Push(xl, xr, line, s.dy);
                n = xr + 1;
            }
            while (n < s.x2) {
                // Column n is known not to be region, so the search for the next run starts after
                // it. The run must begin within the segment but may extend right to the edge of
                // the box.
                xl = RightOutside(n + 1, line, s.x2);
                if (xl > s.x2)
                    break;
                const int xr = RightInside(xl + 1, line, m_box.right) - 1;
                Paint(xl, xr, line);
                if (xr > s.x2 + 1) {
                    if (m_bTracking)
                        PushOverhangs(s.x1, s.x2, xl, xr, line, s.dy);
                    else
                        Push(xl, xr, line, -s.dy);
                }
                Push(xl, xr, line, s.dy);
                n = xr + 1;
            }
        }
    }

    CDibData& m_dib;
    SModelSettings m_settings;
    DWORD m_dwFill = 0, m_dwRegion = 0;
    bool m_bBoundary = false, m_bTracking = false;
    SBox m_box{0, 0, 0, 0};
    std::vector<bool> m_handled;
    DWORD m_dwMarkVisit = 0, m_dwMarkUp = 0, m_dwMarkDown = 0;
    Pending m_pending;
    std::deque<SRecord> m_visits; // visit records newest first, then revisit records oldest first
};

} // namespace fillcheck
