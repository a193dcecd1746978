#include "index/SegmentBoxIndex.h"

#include "index/CurveOrder.h"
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
// Fewer keys than this (512 KB of them) are not handed back: they go back
// to the heap whole as soon as the ids are written, and pages handed back
// to the system before were only cleared and mapped again by whatever
// took that room next (a small build's next steps, at once).
constexpr std::size_t kKeysKeptWhole = std::size_t(1) << 16;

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
    return curve::curveOrder(boxCount, boxAt, centreBounds(boxCount, boxAt));
}

std::vector<std::uint64_t> SegmentBoxIndex::hilbertOrder(std::size_t boxCount, BoxSource boxes, const void* context,
                                                         const CentreBounds* centres)
{
    CentreBounds bounds;
    if (centres != nullptr) {
        bounds = *centres;
    } else {
        BatchedBoxes first(boxes, context, boxCount);
        bounds = centreBounds(boxCount, first);
    }
    return curve::curveOrder(boxCount, BatchedBoxes(boxes, context, boxCount), bounds);
}

void SegmentBoxIndex::packCurveIds(std::size_t count, BoxSource boxes, const void* context,
                                   const CentreBounds* centres)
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
        std::vector<std::uint64_t> order = hilbertOrder(count, boxes, context, centres);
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
            if (count >= kKeysKeptWhole)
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

void SegmentBoxIndex::packRounded(std::size_t count, BoxSource boxes, const void* context,
                                  const CentreBounds* centres)
{
    packCurveIds(count, boxes, context, centres);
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

void SegmentBoxIndex::packQuantized(std::size_t count, BoxSource boxes, const void* context,
                                    const CentreBounds* centres)
{
    packCurveIds(count, boxes, context, centres);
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
