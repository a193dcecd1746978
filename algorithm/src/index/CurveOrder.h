#pragma once

// The order of boxes along a Hilbert curve through their centres (ties by
// position), for any source of boxes: SegmentBoxIndex::hilbertOrder and the
// topology's packings, which read the boxes where their entities keep them
// instead of through a source called batch by batch.

#include "index/KeySort.h"
#include "index/SegmentBoxIndex.h"

#include <Algorithm/index/RadixPasses.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vel {
namespace Algorithm {
namespace curve {

// The curve is walked four levels at a time. At each level the cell's
// quadrant is read from one bit of x and one of y, after the turn the levels
// above left in force: a swap of x and y, a complement of both, both or
// neither (four states that commute). A table gives, for a state and four
// bits of each coordinate, the four quadrant digits and the state after.
struct HilbertTable {
    // Low eight bits: the digits, first level highest; bits 8-9: the state
    // after (bit 0 swap, bit 1 complement).
    std::uint16_t entry[4][256];

    constexpr HilbertTable() : entry()
    {
        for (unsigned state = 0; state < 4; ++state) {
            for (unsigned bits = 0; bits < 256; ++bits) {
                unsigned turn = state;
                unsigned digits = 0;
                for (int level = 3; level >= 0; --level) {
                    unsigned rx = (bits >> (4 + level)) & 1u;
                    unsigned ry = (bits >> level) & 1u;
                    if (turn & 1u) {
                        const unsigned t = rx;
                        rx = ry;
                        ry = t;
                    }
                    if (turn & 2u) {
                        rx ^= 1u;
                        ry ^= 1u;
                    }
                    digits = (digits << 2) | ((3u * rx) ^ ry);
                    // The lower half of y turns the rest: a swap, with a
                    // complement first in the right half.
                    if (ry == 0)
                        turn ^= rx == 1 ? 3u : 1u;
                }
                entry[state][bits] = static_cast<std::uint16_t>(digits | (turn << 8));
            }
        }
    }
};

inline constexpr HilbertTable kHilbert;

// Position along a Hilbert curve of order 16 of the cell (x, y), each in
// [0, 65535]. The table is read as one array: the state after a step, in
// bits 8-9 of its entry, is already the offset of that state's row. The
// four steps are written out, and the whole taken into the caller's loop:
// this runs once per box of every index packed.
__attribute__((always_inline)) inline std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y)
{
    const std::uint16_t* const table = &kHilbert.entry[0][0];
    std::uint32_t d = 0;
    std::uint32_t row = 0;
    const auto step = [&](std::uint32_t xBits, std::uint32_t yBits) {
        const std::uint32_t entry = table[row | (xBits << 4) | yBits];
        d = (d << 8) | (entry & 255u);
        row = entry & 0x300u;
    };
    step((x >> 12) & 15u, (y >> 12) & 15u);
    step((x >> 8) & 15u, (y >> 8) & 15u);
    step((x >> 4) & 15u, (y >> 4) & 15u);
    step(x & 15u, y & 15u);
    return d;
}

// Curve orders of at least this many boxes are sorted by buckets of the
// index, 11 bits at a time.
constexpr std::size_t kRadixSortMin = 1024;
// Curve orders of at least this many boxes are sorted in place.
constexpr std::size_t kInPlaceSortMin = std::size_t(1) << 22;

// The cell of a coordinate on a 65536-cell axis; values that are not finite
// (damaged data) go to cell 0 rather than into an undefined conversion.
inline std::uint32_t cellOf(double value, double origin, double scale)
{
    const double cell = (value - origin) * scale;
    if (!(cell >= 0.0))
        return 0u;
    if (cell >= 65535.0)
        return 65535u;
    return static_cast<std::uint32_t>(cell);
}

// The grid of 65536 by 65536 cells the curve is laid over: the extent of
// the centres, each axis cut into equal cells.
class CurveGrid {
public:
    explicit CurveGrid(const SegmentBoxIndex::CentreBounds& bounds)
        : m_origin{bounds.minX, bounds.minY},
          m_scale{bounds.maxX > bounds.minX ? 65535.0 / (bounds.maxX - bounds.minX) : 0.0,
                  bounds.maxY > bounds.minY ? 65535.0 / (bounds.maxY - bounds.minY) : 0.0}
    {
    }

    // Position along the curve of the cell of the centre (x, y), the cells
    // those of cellOf. Taken into the caller's loop, as hilbertIndex is.
    __attribute__((always_inline)) std::uint32_t index(double x, double y) const
    {
#if defined(__SSE2__)
        // Both axes at once: the same operations on each as cellOf, the
        // maximum with 0 taking a value that is not a number to 0 as its
        // test does, and the truncation of a value in [0, 65535] the same.
        __m128d cell = _mm_mul_pd(_mm_sub_pd(_mm_set_pd(y, x), _mm_loadu_pd(m_origin)), _mm_loadu_pd(m_scale));
        cell = _mm_min_pd(_mm_max_pd(cell, _mm_setzero_pd()), _mm_set1_pd(65535.0));
        const __m128i cells = _mm_cvttpd_epi32(cell);
        return hilbertIndex(static_cast<std::uint32_t>(_mm_cvtsi128_si32(cells)),
                            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(cells, 1))));
#else
        return hilbertIndex(cellOf(x, m_origin[0], m_scale[0]), cellOf(y, m_origin[1], m_scale[1]));
#endif
    }

private:
    double m_origin[2];
    double m_scale[2];
};

// The keys of a curve order (curve index in the upper half, position in
// the lower: all distinct) put in order, and replaced by take(position)
// (the position itself unless told). Few keys take one plain sort; many
// are sorted by the curve index in three stable passes of 11 bits each
// (least significant first), which leaves equal indexes in position order:
// the same order as the plain sort, in linear time, spare (room for as many
// keys, written before it is read) the other buffer. The keys of tens of
// millions of boxes are sorted in place instead (spare may then be null),
// the curve index first: the same order, with no buffer beside them, which
// was the largest memory of such a packing.
template <class Take>
void sortCurveKeys(std::uint64_t* keyed, std::size_t n, std::uint64_t* spare, Take take)
{
    const std::uint64_t* from = keyed;
    if (n < kRadixSortMin)
        std::sort(keyed, keyed + n);
    else if (n >= kInPlaceSortMin)
        sortKeysInPlace(keyed, n);
    else
        // The positions are taken out of the keys where the last pass
        // leaves them.
        from = radixPasses(keyed, spare, n, {32u, 43u, 54u}, [](std::uint64_t key) { return key; });
    for (std::size_t i = 0; i < n; ++i)
        keyed[i] = take(from[i] & 0xFFFFFFFFull);
}

inline void sortCurveKeys(std::vector<std::uint64_t>& keyed, std::uint64_t* spare)
{
    sortCurveKeys(keyed.data(), keyed.size(), spare, [](std::uint64_t at) { return at; });
}

// The order of hilbertOrder for n boxes, boxAt(i) giving box i, over the
// extent of their centres; each pass reads the boxes from first to last.
template <class BoxAt>
std::vector<std::uint64_t> curveOrder(std::size_t n, BoxAt boxAt, const SegmentBoxIndex::CentreBounds& bounds)
{
    using Box = SegmentBoxIndex::Box;
    const CurveGrid grid(bounds);
    // Taken into the loops below, as hilbertIndex is.
    auto curveIndex = [&grid](const Box& b) __attribute__((always_inline)) {
        return grid.index(0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY));
    };

    if (n <= 0xFFFFFFFFull) {
        // Curve index and position in one integer, the keys all distinct.
        // The buffers are written before they are read: nothing is cleared
        // first (for a large index, that was a quarter of the sort's work
        // and memory the system had to map for nothing).
        std::vector<std::uint64_t> keyed;
        keyed.reserve(n);
        // The keys are made a run at a time on the stack and appended
        // together: a copy into the room reserved instead of a test of the
        // room for every key (a call of its own where the compiler would not
        // take it into the loop).
        constexpr std::size_t kKeyRun = 256;
        std::uint64_t run[kKeyRun];
        for (std::size_t i = 0; i < n;) {
            const std::size_t end = std::min(n, i + kKeyRun);
            std::size_t made = 0;
            for (; i < end; ++i)
                run[made++] = (static_cast<std::uint64_t>(curveIndex(boxAt(i))) << 32) | i;
            keyed.insert(keyed.end(), run, run + made);
        }
        std::unique_ptr<std::uint64_t[]> spare;
        if (n >= kRadixSortMin && n < kInPlaceSortMin)
            spare.reset(new std::uint64_t[n]);
        sortCurveKeys(keyed, spare.get());
        return keyed;
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t> > keyed(n);
    for (std::size_t i = 0; i < n; ++i)
        keyed[i] = std::make_pair(curveIndex(boxAt(i)), static_cast<std::uint64_t>(i));
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint64_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = keyed[i].second;
    return order;
}

// The centres of boxes as a pass that lists the boxes takes them, and their
// extent, for the curve order of those boxes (curveOrder(centres)), which
// then reads no box again: a pass over boxes kept in scattered entities is
// a pass over memory. Each centre's x is kept in the room its key takes and
// its y in the room the sort works in, so the order needs no more memory
// than when it reads the boxes. Lists that may reach the in-place sort
// (which has no room beside the keys) keep only the extent, and are
// ordered from their boxes.
class CurveCentres {
public:
    // Takes the centres for the pass that lists the boxes: a value of the
    // pass's own, whose few words the pass keeps in registers (the centres'
    // own state would be read and written back at every box), handed back
    // by taken() when the pass ends.
    class Taker {
    public:
        // Takes the centre of the next box. The extent is kept as the
        // lowest and highest centre on both axes at once, starting from the
        // infinities (the extent of no centre): the same corners as
        // CentreBounds::addCentre takes, -0.0 and 0.0 included, each
        // minimum and maximum keeping the corner unless the centre is
        // strictly beyond it.
        __attribute__((always_inline)) void add(double minX, double minY, double maxX, double maxY)
        {
            const double x = 0.5 * (minX + maxX);
            const double y = 0.5 * (minY + maxY);
#if defined(__SSE2__)
            const __m128d centre = _mm_set_pd(y, x);
            // Both coordinates finite: their magnitudes at most the largest
            // double (a value that is not a number compares false).
            const __m128d magnitude = _mm_andnot_pd(m_signs, centre);
            if (_mm_movemask_pd(_mm_cmple_pd(magnitude, m_largest)) == 3) {
                m_low = _mm_min_pd(centre, m_low);
                m_high = _mm_max_pd(centre, m_high);
            }
#else
            if (std::isfinite(x) && std::isfinite(y)) {
                m_low[0] = x < m_low[0] ? x : m_low[0];
                m_low[1] = y < m_low[1] ? y : m_low[1];
                m_high[0] = x > m_high[0] ? x : m_high[0];
                m_high[1] = y > m_high[1] ? y : m_high[1];
            }
#endif
            if (m_x == nullptr)
                return;
            // Stored as the integers they are kept as: a copy into the
            // arrays themselves would be a store that may change anything,
            // and the pass would read its own state back at every box.
            std::uint64_t bits[2];
            std::memcpy(bits, &x, sizeof x);
            std::memcpy(bits + 1, &y, sizeof y);
            m_x[m_count] = bits[0];
            m_y[m_count] = bits[1];
            ++m_count;
        }

    private:
        friend class CurveCentres;
        std::uint64_t* m_x;
        std::uint64_t* m_y;
        std::size_t m_count;
        // The lowest and the highest centre so far (x, then y).
#if defined(__SSE2__)
        __m128d m_low;
        __m128d m_high;
        // The sign bits and the largest double, on both lanes: held with
        // the rest, so that the pass keeps them in registers too.
        __m128d m_signs;
        __m128d m_largest;
#else
        double m_low[2];
        double m_high[2];
#endif
    };

    // For at most `most` boxes; the room past the boxes added is never
    // written.
    explicit CurveCentres(std::size_t most) : m_kept(most < kInPlaceSortMin)
    {
#if defined(__SSE2__)
        m_taken.m_low = _mm_set1_pd(std::numeric_limits<double>::infinity());
        m_taken.m_high = _mm_set1_pd(-std::numeric_limits<double>::infinity());
        m_taken.m_signs = _mm_set1_pd(-0.0);
        m_taken.m_largest = _mm_set1_pd(std::numeric_limits<double>::max());
#else
        m_taken.m_low[0] = m_taken.m_low[1] = std::numeric_limits<double>::infinity();
        m_taken.m_high[0] = m_taken.m_high[1] = -std::numeric_limits<double>::infinity();
#endif
        m_taken.m_count = 0;
        if (m_kept) {
            m_x.reset(new std::uint64_t[most]);
            m_y.reset(new std::uint64_t[most]);
        }
        m_taken.m_x = m_x.get();
        m_taken.m_y = m_y.get();
    }

    // The taker of the next centres, and the centres it took.
    Taker taker() const { return m_taken; }
    void taken(const Taker& taker) { m_taken = taker; }

    // Whether the centres are kept (curveOrder(centres) applies); the
    // extent is taken either way.
    bool kept() const { return m_kept; }
    // The centres taken.
    std::size_t size() const { return m_taken.m_count; }
    // The extent of the finite centres taken, as CentreBounds takes it.
    SegmentBoxIndex::CentreBounds bounds() const
    {
        double low[2];
        double high[2];
#if defined(__SSE2__)
        _mm_storeu_pd(low, m_taken.m_low);
        _mm_storeu_pd(high, m_taken.m_high);
#else
        low[0] = m_taken.m_low[0];
        low[1] = m_taken.m_low[1];
        high[0] = m_taken.m_high[0];
        high[1] = m_taken.m_high[1];
#endif
        SegmentBoxIndex::CentreBounds bounds;
        if (!(low[0] <= high[0]))
            return bounds;
        bounds.minX = low[0];
        bounds.minY = low[1];
        bounds.maxX = high[0];
        bounds.maxY = high[1];
        bounds.any = true;
        return bounds;
    }

    // The order of hilbertOrder for the boxes taken, in the order taken
    // (kept() only), each position p in it replaced by take(p) as the sort
    // leaves it: size() values, made where the centres' x lay. The centres
    // are used up.
    template <class Take>
    std::unique_ptr<std::uint64_t[]> curveOrder(Take take)
    {
        const CurveGrid grid(bounds());
        const std::size_t n = m_taken.m_count;
        std::uint64_t* const keys = m_x.get();
        const std::uint64_t* const ys = m_y.get();
        for (std::size_t i = 0; i < n; ++i) {
            double x;
            double y;
            std::memcpy(&x, keys + i, sizeof x);
            std::memcpy(&y, ys + i, sizeof y);
            keys[i] = (static_cast<std::uint64_t>(grid.index(x, y)) << 32) | i;
        }
        sortCurveKeys(keys, n, m_y.get(), take);
        m_y.reset();
        m_taken.m_x = m_taken.m_y = nullptr;
        return std::move(m_x);
    }

private:
    bool m_kept;
    std::unique_ptr<std::uint64_t[]> m_x;
    std::unique_ptr<std::uint64_t[]> m_y;
    Taker m_taken;
};

} // namespace curve
} // namespace Algorithm
} // namespace Vel
