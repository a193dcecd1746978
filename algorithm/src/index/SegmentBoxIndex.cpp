#include "index/SegmentBoxIndex.h"

#include "index/KeySort.h"
#include "index/LargeTableAllocator.h"

#include <Algorithm/index/RadixPasses.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Vel {
namespace Algorithm {

namespace {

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

constexpr HilbertTable kHilbert;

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
std::uint32_t cellOf(double value, double origin, double scale)
{
    const double cell = (value - origin) * scale;
    if (!(cell >= 0.0))
        return 0u;
    if (cell >= 65535.0)
        return 65535u;
    return static_cast<std::uint32_t>(cell);
}

SegmentBoxIndex::Box exact(const SegmentBoxIndex::Box& box)
{
    return box;
}

SegmentBoxIndex::Box exact(const SegmentBoxIndex::RoundedBox& box)
{
    return SegmentBoxIndex::Box{box.minX, box.minY, box.maxX, box.maxY};
}

// The cover of the boxes, taken in turn (a coordinate that is not a number
// is kept or passed over by its place, the same in float as in double).
template <class Leaf>
SegmentBoxIndex::Box cover(const Leaf* boxes, std::size_t count)
{
    SegmentBoxIndex::Box result = exact(boxes[0]);
    for (std::size_t i = 1; i < count; ++i) {
        const SegmentBoxIndex::Box b = exact(boxes[i]);
        result.minX = std::min(result.minX, b.minX);
        result.minY = std::min(result.minY, b.minY);
        result.maxX = std::max(result.maxX, b.maxX);
        result.maxY = std::max(result.maxY, b.maxY);
    }
    return result;
}

void checkIdRange(std::size_t count)
{
    if (count > 0xFFFFFFFFull)
        throw std::length_error("SegmentBoxIndex: more boxes than 32-bit ids can name");
}

// Keys are handed back in steps of this many (4 MB of them).
constexpr std::size_t kKeysReleasedAtOnce = std::size_t(1) << 19;

// The extent of the centres of n boxes, boxAt(i) giving box i, read from
// first to last.
template <class BoxAt>
SegmentBoxIndex::CentreBounds centreBounds(std::size_t n, BoxAt& boxAt)
{
    SegmentBoxIndex::CentreBounds bounds;
    for (std::size_t i = 0; i < n; ++i) {
        const SegmentBoxIndex::Box b = boxAt(i);
        bounds.add(b.minX, b.minY, b.maxX, b.maxY);
    }
    return bounds;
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
        for (std::size_t i = 0; i < n; ++i)
            keyed.push_back((static_cast<std::uint64_t>(curveIndex(boxAt(i))) << 32) | i);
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

// Boxes of a source read in batches, first to last (see packRounded).
class BatchedBoxes {
public:
    BatchedBoxes(SegmentBoxIndex::BoxSource source, const void* context, std::size_t n)
        : m_source(source), m_context(context), m_n(n)
    {
    }
    SegmentBoxIndex::Box operator()(std::size_t i)
    {
        if (i - m_first >= m_count) {
            m_first = i;
            m_count = std::min(SegmentBoxIndex::kBoxBatch, m_n - i);
            for (std::size_t k = 0; k < m_count; ++k)
                m_ids[k] = static_cast<std::uint32_t>(i + k);
            m_source(m_context, m_ids, m_count, m_boxes);
        }
        return m_boxes[i - m_first];
    }


private:
    SegmentBoxIndex::BoxSource m_source;
    const void* m_context;
    std::size_t m_n;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    std::uint32_t m_ids[SegmentBoxIndex::kBoxBatch];
    SegmentBoxIndex::Box m_boxes[SegmentBoxIndex::kBoxBatch];
};

} // namespace

void SegmentBoxIndex::clear()
{
    m_leaves.clear();
    m_roundedLeaves.clear();
    m_quantizedLeaves.clear();
    m_rounded = false;
    m_quantized = false;
    m_ids.clear();
    m_nodes.clear();
    m_levelStart.clear();
    m_packed = false;
}

void SegmentBoxIndex::reserve(std::size_t count)
{
    m_leaves.reserve(count);
}

void SegmentBoxIndex::add(double x1, double y1, double x2, double y2)
{
    add(Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

std::vector<std::uint64_t> SegmentBoxIndex::hilbertOrder(const std::vector<Box>& boxes)
{
    return hilbertOrder(boxes.data(), sizeof(Box), boxes.size());
}

std::vector<std::uint64_t> SegmentBoxIndex::hilbertOrder(const void* first, std::size_t stride, std::size_t boxCount)
{
    const char* const bytes = static_cast<const char*>(first);
    auto boxAt = [bytes, stride](std::size_t i) {
        Box b;
        std::memcpy(&b, bytes + i * stride, sizeof b);
        return b;
    };
    return curveOrder(boxCount, boxAt, centreBounds(boxCount, boxAt));
}

std::vector<std::uint64_t> SegmentBoxIndex::hilbertOrder(std::size_t boxCount, BoxSource boxes, const void* context)
{
    BatchedBoxes first(boxes, context, boxCount);
    const CentreBounds bounds = centreBounds(boxCount, first);
    return curveOrder(boxCount, BatchedBoxes(boxes, context, boxCount), bounds);
}

std::vector<std::uint64_t> SegmentBoxIndex::hilbertOrder(std::size_t boxCount, BoxSource boxes, const void* context,
                                                         const CentreBounds& bounds)
{
    return curveOrder(boxCount, BatchedBoxes(boxes, context, boxCount), bounds);
}

void SegmentBoxIndex::packCurveIds(std::size_t count, BoxSource boxes, const void* context)
{
    checkIdRange(count);
    clear();
    m_packed = true;
    m_rounded = true;
    if (count <= kFanout) {
        m_ids.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m_ids[i] = static_cast<std::uint32_t>(i);
    } else {
        // The order's keys go before the leaves come, and the ids after
        // the sort: the index holds nothing beside the keys and their
        // spare.
        std::vector<std::uint64_t> order = hilbertOrder(count, boxes, context);
        // The keys are read from the first on and the ids written in the
        // same order, into room reserved (and so touched) only as they
        // come; the pages of keys read go back to the system meanwhile, so
        // the ids never lie beside all of the keys (four bytes a segment
        // less at the packing's largest).
        m_ids.reserve(count);
        std::uintptr_t dropped = reinterpret_cast<std::uintptr_t>(order.data());
        for (std::size_t i = 0; i < count;) {
            const std::size_t end = std::min(count, i + kKeysReleasedAtOnce);
            for (; i < end; ++i)
                m_ids.push_back(static_cast<std::uint32_t>(order[i]));
            dropped = LargeTableBlocks::dropWholePages(dropped, reinterpret_cast<std::uintptr_t>(order.data() + i));
        }
    }
}

void SegmentBoxIndex::packRoundedLeaves(std::size_t count, BoxSource boxes, const void* context)
{
    m_roundedLeaves.reserve(count);
    Box batch[kBoxBatch];
    for (std::size_t first = 0; first < count; first += kBoxBatch) {
        const std::size_t n = std::min(kBoxBatch, count - first);
        boxes(context, m_ids.data() + first, n, batch);
        for (std::size_t i = 0; i < n; ++i)
            m_roundedLeaves.push_back(roundedOutward(batch[i]));
    }
    if (count > 0)
        packLevels(m_roundedLeaves);
}

void SegmentBoxIndex::packRounded(std::size_t count, BoxSource boxes, const void* context)
{
    packCurveIds(count, boxes, context);
    packRoundedLeaves(count, boxes, context);
}

namespace {

bool finiteBox(const SegmentBoxIndex::RoundedBox& b)
{
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
}

} // namespace

namespace {

// The steps of one range [low, high], for finding the step of a value. The
// bound of step k is stepValue's, from the step width worked out once (the
// same product). Each search starts at a guess and walks while a bound says
// so; the bounds rise with the step, so the step found is the same from any
// start, and the guess only saves walking. The guess takes a
// multiplication by the inverse width, made once for the range: a node's
// cover is the range of all its leaves and of every query tested against
// them, so a value costs no division.
class StepRange {
public:
    StepRange(double low, double high)
        : m_low(low), m_high(high), m_width((high - low) * (1.0 / 255.0)),
          m_perWidth(m_width > 0.0 ? 1.0 / m_width : 0.0)
    {
    }

    // The last step at or below the value (step 0 when none is).
    unsigned below(double v) const
    {
        unsigned k = guess(v);
        while (k > 0 && bound(k) > v)
            --k;
        while (k < 255 && bound(k + 1) <= v)
            ++k;
        return k;
    }

    // The first step at or above the value (step 255 when none is).
    unsigned above(double v) const
    {
        unsigned k = guess(v);
        while (k < 255 && bound(k) < v)
            ++k;
        while (k > 0 && bound(k - 1) >= v)
            --k;
        return k;
    }

    // The first step whose bound the value does not exceed (256 when it
    // exceeds them all; 0 for a value that is not a number).
    int firstNotBelow(double v) const
    {
        const auto notBelow = [&](int k) { return !(v > bound(static_cast<unsigned>(k))); };
        int k = static_cast<int>(guess(v));
        while (k > 0 && notBelow(k - 1))
            --k;
        while (k < 256 && !notBelow(k))
            ++k;
        return k;
    }

    // The last step whose bound does not exceed the value (-1 when every
    // bound does; 255 for a value that is not a number).
    int lastNotAbove(double v) const
    {
        const auto notAbove = [&](int k) { return !(bound(static_cast<unsigned>(k)) > v); };
        int k = static_cast<int>(guess(v));
        while (k < 255 && notAbove(k + 1))
            ++k;
        while (k >= 0 && !notAbove(k))
            --k;
        return k;
    }

private:
    double bound(unsigned k) const { return k >= 255 ? m_high : m_low + static_cast<double>(k) * m_width; }

    // The value's share of the range in whole steps, clamped to the steps.
    // A range without width (a cover flat on this axis, or one so narrow
    // that the width rounds to 0) has its bounds at low and at high only:
    // the guess is then the answer's neighbourhood, not a walk across all
    // 256 steps. A value that is not a number starts at 0.
    unsigned guess(double v) const
    {
        if (!(m_width > 0.0))
            return v >= m_high ? 255u : v > m_low ? 254u : 0u;
        const double t = (v - m_low) * m_perWidth;
        return t >= 255.0 ? 255u : t > 0.0 ? static_cast<unsigned>(t) : 0u;
    }

    double m_low;
    double m_high;
    double m_width;
    double m_perWidth;
};

} // namespace

SegmentBoxIndex::StepQuery SegmentBoxIndex::stepQuery(const Box& q, const Box& cover)
{
    const StepRange x(cover.minX, cover.maxX);
    const StepRange y(cover.minY, cover.maxY);
    return StepQuery{x.firstNotBelow(q.minX), x.lastNotAbove(q.maxX), y.firstNotBelow(q.minY),
                     y.lastNotAbove(q.maxY)};
}

void SegmentBoxIndex::packQuantized(std::size_t count, BoxSource boxes, const void* context)
{
    packCurveIds(count, boxes, context);
    // Each leaf node's cover from its rounded leaves, as packLevels makes
    // it, and each leaf in steps of that cover: the float leaves are never
    // held all at once.
    m_quantizedLeaves.reserve(count);
    std::size_t nodes = 0;
    for (std::size_t level = (count + kFanout - 1) / kFanout;; level = (level + kFanout - 1) / kFanout) {
        nodes += level;
        if (level <= kFanout)
            break;
    }
    m_nodes.reserve(nodes);
    Box batch[kBoxBatch];
    RoundedBox rounded[kFanout];
    bool finite = true;
    for (std::size_t first = 0; first < count && finite; first += kBoxBatch) {
        const std::size_t n = std::min(kBoxBatch, count - first);
        boxes(context, m_ids.data() + first, n, batch);
        // A batch holds whole leaf nodes (all but the last one).
        for (std::size_t group = 0; group < n && finite; group += kFanout) {
            const std::size_t m = std::min(kFanout, n - group);
            for (std::size_t k = 0; k < m; ++k) {
                rounded[k] = roundedOutward(batch[group + k]);
                finite = finite && finiteBox(rounded[k]);
            }
            if (!finite)
                break;
            const Box c = cover(rounded, m);
            m_nodes.push_back(c);
            const StepRange x(c.minX, c.maxX);
            const StepRange y(c.minY, c.maxY);
            for (std::size_t k = 0; k < m; ++k)
                m_quantizedLeaves.push_back(QuantizedBox{
                    static_cast<std::uint8_t>(x.below(rounded[k].minX)),
                    static_cast<std::uint8_t>(y.below(rounded[k].minY)),
                    static_cast<std::uint8_t>(x.above(rounded[k].maxX)),
                    static_cast<std::uint8_t>(y.above(rounded[k].maxY))});
        }
    }
    if (!finite) {
        // Steps of a cover that is not finite hold nothing: the leaves stay
        // rounded.
        std::vector<QuantizedBox>().swap(m_quantizedLeaves);
        std::vector<Box>().swap(m_nodes);
        packRoundedLeaves(count, boxes, context);
        return;
    }
    if (count > 0) {
        m_quantized = true;
        m_levelStart.push_back(0);
        packUpperLevels();
    }
}

void SegmentBoxIndex::pack()
{
    checkIdRange(m_leaves.size());
    m_nodes.clear();
    m_levelStart.clear();
    m_roundedLeaves.clear();
    m_quantizedLeaves.clear();
    m_packed = true;
    m_rounded = false;
    m_quantized = false;
    const std::size_t n = m_leaves.size();
    if (n <= kFanout) {
        // At most one leaf: its order does not matter.
        m_ids.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            m_ids[i] = static_cast<std::uint32_t>(i);
    } else {
        const std::vector<std::uint64_t> order = hilbertOrder(m_leaves);
        m_ids.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            m_ids[i] = static_cast<std::uint32_t>(order[i]);
        std::vector<Box> sorted;
        sorted.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            sorted.push_back(m_leaves[m_ids[i]]);
        m_leaves.swap(sorted);
    }
    if (n > 0)
        packLevels(m_leaves);
}

void SegmentBoxIndex::packInAddedOrder()
{
    // A coordinate that is not a number makes a node's cover depend on
    // where the box lies among its siblings, and so what a search finds on
    // the shape of the tree: such boxes are packed along the curve, as
    // pack() does.
    for (const Box& box : m_leaves)
        if (!std::isfinite(box.minX) || !std::isfinite(box.minY) || !std::isfinite(box.maxX) ||
            !std::isfinite(box.maxY)) {
            pack();
            return;
        }
    checkIdRange(m_leaves.size());
    m_nodes.clear();
    m_levelStart.clear();
    m_roundedLeaves.clear();
    m_quantizedLeaves.clear();
    m_packed = true;
    m_rounded = false;
    m_quantized = false;
    m_ids.resize(m_leaves.size());
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        m_ids[i] = static_cast<std::uint32_t>(i);
    if (!m_leaves.empty())
        packLevels(m_leaves);
}

template <class Leaf>
void SegmentBoxIndex::packLevels(const std::vector<Leaf>& leaves)
{
    // Level 0 covers the leaves, each higher level the one below, up to a
    // level of at most kFanout nodes. The nodes over rounded leaves cover
    // the rounded boxes, and so the exact ones.
    for (std::size_t first = 0; first < leaves.size(); first += kFanout)
        m_nodes.push_back(cover(leaves.data() + first, std::min(kFanout, leaves.size() - first)));
    m_levelStart.push_back(0);
    packUpperLevels();
}

void SegmentBoxIndex::packUpperLevels()
{
    std::size_t belowStart = 0;
    std::size_t belowCount = m_nodes.size();
    while (belowCount > kFanout) {
        const std::size_t levelStart = m_nodes.size();
        for (std::size_t first = 0; first < belowCount; first += kFanout)
            m_nodes.push_back(cover(m_nodes.data() + belowStart + first, std::min(kFanout, belowCount - first)));
        m_levelStart.push_back(levelStart);
        belowStart = levelStart;
        belowCount = m_nodes.size() - levelStart;
    }
}

void SegmentBoxIndex::query(const Box& q, std::vector<std::uint64_t>& out) const
{
    // A rounded index would also find boxes that miss the query by less
    // than the rounding: its searches take the exact boxes.
    if (m_rounded)
        throw std::logic_error("SegmentBoxIndex: a rounded index is searched with the exact boxes");
    search(q, [&](std::size_t position) { out.push_back(m_ids[position]); });
}

void SegmentBoxIndex::queryPositions(const Box& q, std::vector<std::uint64_t>& out) const
{
    search(q, [&](std::size_t position) { out.push_back(position); });
}

} // namespace Algorithm
} // namespace Vel
