#pragma once

// The order of boxes along a Hilbert curve through their centres (ties by
// position), for any source of boxes: SegmentBoxIndex::hilbertOrder and the
// topology's packings, which read the boxes where their entities keep them
// instead of through a source called batch by batch.

#include "index/KeySort.h"
#include "index/SegmentBoxIndex.h"

#include <Algorithm/index/RadixPasses.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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

// The order of hilbertOrder for n boxes, boxAt(i) giving box i, over the
// extent of their centres; each pass reads the boxes from first to last.
template <class BoxAt>
std::vector<std::uint64_t> curveOrder(std::size_t n, BoxAt boxAt, const SegmentBoxIndex::CentreBounds& bounds)
{
    using Box = SegmentBoxIndex::Box;
    const double minX = bounds.minX;
    const double minY = bounds.minY;
    const double maxX = bounds.maxX;
    const double maxY = bounds.maxY;
    const double scaleX = maxX > minX ? 65535.0 / (maxX - minX) : 0.0;
    const double scaleY = maxY > minY ? 65535.0 / (maxY - minY) : 0.0;
    // Taken into the loops below, as hilbertIndex is.
    auto curveIndex = [&](const Box& b) __attribute__((always_inline)) {
        return hilbertIndex(cellOf(0.5 * (b.minX + b.maxX), minX, scaleX),
                            cellOf(0.5 * (b.minY + b.maxY), minY, scaleY));
    };

    if (n <= 0xFFFFFFFFull) {
        // Curve index and position in one integer, the keys all distinct.
        // Few keys take one plain sort; many are sorted by the curve index
        // in three stable passes of 11 bits each (least significant first),
        // which leaves equal indexes in position order: the same order as
        // the plain sort, in linear time. The keys become the positions in
        // place, and the buffers are written before they are read: nothing
        // is cleared first (for a large index, that was a quarter of the
        // sort's work and memory the system had to map for nothing). The
        // keys of tens of millions of segments are sorted in place instead,
        // the curve index first: the same order, with no buffer beside
        // them, which was the largest memory of such a packing.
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
        if (n < kRadixSortMin) {
            std::sort(keyed.begin(), keyed.end());
        } else if (n >= kInPlaceSortMin) {
            sortKeysInPlace(keyed.data(), n);
        } else {
            const std::unique_ptr<std::uint64_t[]> spare(new std::uint64_t[n]);
            // The curve index is the upper half of the key; the positions
            // are taken out of the keys where the last pass leaves them.
            const std::uint64_t* from = radixPasses(keyed.data(), spare.get(), n, {32u, 43u, 54u},
                                                    [](std::uint64_t key) { return key; });
            for (std::size_t i = 0; i < n; ++i)
                keyed[i] = from[i] & 0xFFFFFFFFull;
            return keyed;
        }
        for (std::uint64_t& key : keyed)
            key &= 0xFFFFFFFFull;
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

} // namespace curve
} // namespace Algorithm
} // namespace Vel
