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
#if defined(__x86_64__) || defined(__i386__)
// The keys are made eight at a time where the processor runs AVX2, found
// when the program runs.
#include <immintrin.h>
#define VEL_CURVE_KEYS_AVX2 1
#endif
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

#if defined(__SSE2__)
namespace detail {

// Lanes of 32 bits, four (SSE2) or eight (AVX2) of them: the curve's
// operations are written once over either, as the compiler's vector
// operations, and become the instructions of the width the caller is
// compiled for. Taken by reference: a vector of eight passed by value
// would be passed differently without AVX.
typedef std::uint32_t CurveLanes4 __attribute__((vector_size(16)));
typedef std::uint32_t CurveLanes8 __attribute__((vector_size(32)));

// The turns of runs of levels, as hilbertIndexes composes them: four masks
// whose bits at each position together give the map of the state in force
// before a run of levels starting at that level to the state after it.
template <class Lanes>
struct CurveTurns {
    Lanes a, b, c, d;
};

// One round of the composition: the run at each position, reach levels
// long, is followed by the run reach levels below it, which doubles it.
template <int reach, class Lanes>
__attribute__((always_inline)) inline void composeCurveTurns(CurveTurns<Lanes>& t)
{
    const Lanes ab = t.a ^ t.b;
    const Lanes cFar = t.c >> reach;
    const Lanes dFar = t.d >> reach;
    t.c = t.c ^ ((t.a & cFar) ^ (t.b & dFar));
    t.d = t.d ^ ((t.b & cFar) ^ (ab & dFar));
    if (reach < 8) {
        const Lanes aFar = t.a >> reach;
        const Lanes bFar = t.b >> reach;
        const Lanes a = (t.a & aFar) ^ (t.b & bFar);
        t.b = (t.a & bFar) ^ (t.b & (ab >> reach));
        t.a = a;
    }
}

// One step of the bits' perfect shuffle: the bits of mask trade places
// with those shift above them.
template <int shift, class Lanes>
__attribute__((always_inline)) inline void swapCurveBits(Lanes& v, std::uint32_t mask)
{
    const Lanes t = (v ^ (v >> shift)) & mask;
    v = v ^ (t ^ (t << shift));
}

// hilbertIndexes (below) over lanes of either width, the index of lane k
// written to lane k of d.
template <class Lanes>
__attribute__((always_inline)) inline void curveIndexes(const Lanes& x, const Lanes& y, Lanes& d)
{
    const std::uint32_t all = 0xFFFF;
    const Lanes low = x ^ y;
    CurveTurns<Lanes> t;
    {
        // The maps of the levels from their bits, each composed with the
        // level below it.
        const Lanes a = low;
        const Lanes b = all ^ a;
        const Lanes c = all ^ (x | y);
        const Lanes d0 = ~y & x;
        const Lanes cNext = c >> 1;
        const Lanes dNext = d0 >> 1;
        t.a = a | (b >> 1);
        t.b = (a >> 1) ^ a;
        t.c = (cNext ^ (b & dNext)) ^ c;
        t.d = ((a & cNext) ^ dNext) ^ d0;
    }
    composeCurveTurns<2>(t);
    composeCurveTurns<4>(t);
    composeCurveTurns<8>(t);
    // The state in force at each level, left by the levels above it, in
    // two masks, and from it and the level's bits the high bits.
    const Lanes stateC = t.c ^ (t.c >> 1);
    const Lanes stateD = t.d ^ (t.d >> 1);
    const Lanes high = stateD | (all ^ (low | stateC));
    // High bits in the upper half, low bits in the lower one, shuffled.
    Lanes v = (high << 16) | low;
    swapCurveBits<8>(v, 0x0000FF00u);
    swapCurveBits<4>(v, 0x00F000F0u);
    swapCurveBits<2>(v, 0x0C0C0C0Cu);
    swapCurveBits<1>(v, 0x22222222u);
    d = v;
}

} // namespace detail

// hilbertIndex of four cells at once, x and y in the 32-bit lanes of the
// arguments (each in [0, 65535]), with no table: the table is read one
// cell at a time, these masks four cells at a time. The low bit of each
// level's digit is the two coordinates' bits exclusive-or'ed, whatever the
// state in force (a swap or a complement of both keeps it); the high bit
// needs the state, which the levels above leave. Each level's two bits
// make a map of the four states to the state after it, and the maps of
// consecutive levels compose: instead of level after level, as the table
// goes, the maps are composed for every level at once, as a prefix sum is
// taken, in rounds that double the runs composed (two levels, then four,
// eight and sixteen). The digits are then interleaved, high bits at odd
// positions. The same as hilbertIndex on every cell (all 2^32 compared,
// four and eight at a time).
__attribute__((always_inline)) inline __m128i hilbertIndexes(__m128i x, __m128i y)
{
    detail::CurveLanes4 d;
    detail::curveIndexes(reinterpret_cast<detail::CurveLanes4>(x), reinterpret_cast<detail::CurveLanes4>(y), d);
    return reinterpret_cast<__m128i>(d);
}
#endif

// Curve orders of at least this many boxes are sorted by buckets of the
// index, 11 bits at a time.
constexpr std::size_t kRadixSortMin = 1024;
// Curve orders of at least this many boxes are sorted in place.
constexpr std::size_t kInPlaceSortMin = std::size_t(1) << 22;

// Whether the keys of n boxes are sorted by the digit passes (which take a
// buffer beside them).
constexpr bool radixSorted(std::size_t n)
{
    return n >= kRadixSortMin && n < kInPlaceSortMin;
}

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

#if defined(__SSE2__)
    // The cells of two values, each with its own origin and scale, in the
    // low two 32-bit lanes: the same operations on each as cellOf, the
    // maximum with 0 taking a value that is not a number to 0 as its test
    // does, and the truncation of a value in [0, 65535] the same.
    __attribute__((always_inline)) static __m128i cellsOf(__m128d values, __m128d origin, __m128d scale)
    {
        __m128d cell = _mm_mul_pd(_mm_sub_pd(values, origin), scale);
        cell = _mm_min_pd(_mm_max_pd(cell, _mm_setzero_pd()), _mm_set1_pd(65535.0));
        return _mm_cvttpd_epi32(cell);
    }
#endif
#if defined(VEL_CURVE_KEYS_AVX2)
    // Whether the processor (and the system, which must keep the wide
    // registers) runs AVX2: keysOver then makes the keys eight at a time
    // (the build itself assumes no more than SSE2). Read once; the
    // features are read here in case this runs before the start-up code
    // that reads them.
    static bool eightKeysAtOnce()
    {
        static const bool avx2 = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        }();
        return avx2;
    }

    // cellsOf for four values of one axis: the same operations, the same
    // cells.
    __attribute__((target("avx2"), always_inline)) static __m128i cellsOfFour(const std::uint64_t* at, __m256d origin,
                                                                               __m256d scale)
    {
        __m256d cell = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(reinterpret_cast<const double*>(at)), origin), scale);
        cell = _mm256_min_pd(_mm256_max_pd(cell, _mm256_setzero_pd()), _mm256_set1_pd(65535.0));
        return _mm256_cvttpd_epi32(cell);
    }

    // keysOver for the centres of the leading multiple of eight, eight at a
    // time (the same keys as four at a time); returns how many it made.
    __attribute__((target("avx2"))) std::size_t keysOverEight(std::uint64_t* xs, const std::uint64_t* ys,
                                                              std::size_t n, std::uint64_t first) const
    {
        const __m256d originX = _mm256_set1_pd(m_origin[0]);
        const __m256d originY = _mm256_set1_pd(m_origin[1]);
        const __m256d scaleX = _mm256_set1_pd(m_scale[0]);
        const __m256d scaleY = _mm256_set1_pd(m_scale[1]);
        // The positions as lanes of 32 bits, as four at a time takes them.
        __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(first))),
                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i step = _mm256_set1_epi32(8);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i x = _mm256_set_m128i(cellsOfFour(xs + i + 4, originX, scaleX), cellsOfFour(xs + i, originX, scaleX));
            const __m256i y = _mm256_set_m128i(cellsOfFour(ys + i + 4, originY, scaleY), cellsOfFour(ys + i, originY, scaleY));
            detail::CurveLanes8 d;
            detail::curveIndexes(reinterpret_cast<detail::CurveLanes8>(x), reinterpret_cast<detail::CurveLanes8>(y), d);
            const __m256i index = reinterpret_cast<__m256i>(d);
            // The unpacks interleave within each half: keys 0, 1, 4, 5 in
            // one, 2, 3, 6, 7 in the other.
            const __m256i low = _mm256_unpacklo_epi32(positions, index);
            const __m256i high = _mm256_unpackhi_epi32(positions, index);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + i), _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + i + 4), _mm256_permute2x128_si256(low, high, 0x31));
            positions = _mm256_add_epi32(positions, step);
        }
        return i;
    }
#endif

    // Position along the curve of the cell of the centre (x, y), the cells
    // those of cellOf. Taken into the caller's loop, as hilbertIndex is.
    __attribute__((always_inline)) std::uint32_t index(double x, double y) const
    {
#if defined(__SSE2__)
        // Both axes at once.
        const __m128i cells = cellsOf(_mm_set_pd(y, x), _mm_loadu_pd(m_origin), _mm_loadu_pd(m_scale));
        return hilbertIndex(static_cast<std::uint32_t>(_mm_cvtsi128_si32(cells)),
                            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(cells, 1))));
#else
        return hilbertIndex(cellOf(x, m_origin[0], m_scale[0]), cellOf(y, m_origin[1], m_scale[1]));
#endif
    }

    // The keys of a curve order for n centres (curve index in the upper
    // half, first + i in the lower), the x of centre i in xs[i] and its y
    // in ys[i], each as the bits of the double: key i is written over
    // xs[i]. Four centres at a time (eight where the processor runs AVX2),
    // the cells as index takes them.
    void keysOver(std::uint64_t* xs, const std::uint64_t* ys, std::size_t n, std::uint64_t first) const
    {
        std::size_t i = 0;
#if defined(VEL_CURVE_KEYS_AVX2)
        if (n >= 8 && eightKeysAtOnce())
            i = keysOverEight(xs, ys, n, first);
#endif
#if defined(__SSE2__)
        const __m128d originX = _mm_set1_pd(m_origin[0]);
        const __m128d originY = _mm_set1_pd(m_origin[1]);
        const __m128d scaleX = _mm_set1_pd(m_scale[0]);
        const __m128d scaleY = _mm_set1_pd(m_scale[1]);
        const auto cells = [](const std::uint64_t* at, __m128d origin, __m128d scale) __attribute__((always_inline)) {
            const auto pair = [&](const std::uint64_t* from) __attribute__((always_inline)) {
                return cellsOf(_mm_loadu_pd(reinterpret_cast<const double*>(from)), origin, scale);
            };
            return _mm_unpacklo_epi64(pair(at), pair(at + 2));
        };
        // The positions as lanes of 32 bits: n is below 2^32 here.
        __m128i positions = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(first + i))),
                                          _mm_setr_epi32(0, 1, 2, 3));
        const __m128i step = _mm_set1_epi32(4);
        for (; i + 4 <= n; i += 4) {
            const __m128i index = hilbertIndexes(cells(xs + i, originX, scaleX), cells(ys + i, originY, scaleY));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i), _mm_unpacklo_epi32(positions, index));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i + 2), _mm_unpackhi_epi32(positions, index));
            positions = _mm_add_epi32(positions, step);
        }
#endif
        for (; i < n; ++i) {
            double x;
            double y;
            std::memcpy(&x, xs + i, sizeof x);
            std::memcpy(&y, ys + i, sizeof y);
            xs[i] = (static_cast<std::uint64_t>(index(x, y)) << 32) | (first + i);
        }
    }

private:
    double m_origin[2];
    double m_scale[2];
};

// The keys of a curve order (curve index in the upper half, position in
// the lower: all distinct) put in order, and replaced by take(position)
// (the position itself unless told); returns where they are, keyed or
// spare. Few keys take one plain sort; many are sorted by the curve index
// in three stable passes of 11 bits each (least significant first), which
// leaves equal indexes in position order: the same order as the plain
// sort, in linear time, spare (room for as many keys, written before it is
// read) the other buffer, and the last pass writes take(position) instead
// of the key. The keys of tens of millions of boxes are sorted in place
// instead (spare may then be null), the curve index first: the same order,
// with no buffer beside them, which was the largest memory of such a
// packing.
template <class Take>
std::uint64_t* sortCurveKeys(std::uint64_t* keyed, std::size_t n, std::uint64_t* spare, Take take)
{
    if (radixSorted(n))
        return radixPasses(
            keyed, spare, n, {32u, 43u, 54u}, [](std::uint64_t key) { return key; },
            [&take](std::uint64_t key) { return static_cast<std::uint64_t>(take(key & 0xFFFFFFFFull)); });
    if (n < kRadixSortMin)
        std::sort(keyed, keyed + n);
    else
        sortKeysInPlace(keyed, n);
    for (std::size_t i = 0; i < n; ++i)
        keyed[i] = take(keyed[i] & 0xFFFFFFFFull);
    return keyed;
}

inline void sortCurveKeys(std::vector<std::uint64_t>& keyed, std::uint64_t* spare)
{
    const std::uint64_t* const sorted =
        sortCurveKeys(keyed.data(), keyed.size(), spare, [](std::uint64_t at) { return at; });
    if (sorted != keyed.data())
        std::copy(sorted, sorted + keyed.size(), keyed.data());
}

// The order of hilbertOrder for n boxes, boxAt(i) giving box i, over the
// extent of their centres; each pass reads the boxes from first to last.
template <class BoxAt>
std::vector<std::uint64_t> curveOrder(std::size_t n, BoxAt boxAt, const SegmentBoxIndex::CentreBounds& bounds)
{
    using Box = SegmentBoxIndex::Box;
    const CurveGrid grid(bounds);

    if (n <= 0xFFFFFFFFull) {
        // Curve index and position in one integer, the keys all distinct.
        // The buffers are written before they are read: nothing is cleared
        // first (for a large index, that was a quarter of the sort's work
        // and memory the system had to map for nothing).
        std::vector<std::uint64_t> keyed;
        keyed.reserve(n);
        // The keys are made a run at a time on the stack, from the run's
        // centres, and appended together: a copy into the room reserved
        // instead of a test of the room for every key (a call of its own
        // where the compiler would not take it into the loop).
        constexpr std::size_t kKeyRun = 256;
        std::uint64_t run[kKeyRun];
        std::uint64_t ys[kKeyRun];
        for (std::size_t first = 0; first < n; first += kKeyRun) {
            const std::size_t made = std::min(n - first, kKeyRun);
            for (std::size_t k = 0; k < made; ++k) {
                const Box b = boxAt(first + k);
                const double x = 0.5 * (b.minX + b.maxX);
                const double y = 0.5 * (b.minY + b.maxY);
                std::memcpy(run + k, &x, sizeof x);
                std::memcpy(ys + k, &y, sizeof y);
            }
            grid.keysOver(run, ys, made, first);
            keyed.insert(keyed.end(), run, run + made);
        }
        std::unique_ptr<std::uint64_t[]> spare;
        if (radixSorted(n))
            spare.reset(new std::uint64_t[n]);
        sortCurveKeys(keyed, spare.get());
        return keyed;
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t> > keyed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Box b = boxAt(i);
        keyed[i] = std::make_pair(grid.index(0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY)),
                                  static_cast<std::uint64_t>(i));
    }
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
    // leaves it: size() values, made where the centres' x or y lay. The
    // centres are used up.
    template <class Take>
    std::unique_ptr<std::uint64_t[]> curveOrder(Take take)
    {
        const CurveGrid grid(bounds());
        const std::size_t n = m_taken.m_count;
        std::uint64_t* const keys = m_x.get();
        grid.keysOver(keys, m_y.get(), n, 0);
        // The order is handed back in whichever of the two arrays the sort
        // leaves it.
        if (sortCurveKeys(keys, n, m_y.get(), take) == m_y.get())
            std::swap(m_x, m_y);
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
