#pragma once

// A static, bulk-packed R-tree over axis-aligned boxes, for the intersection
// steps of the topology: every segment of every arc is entered once, the
// tree is packed once, then queried millions of times. Packing sorts the
// boxes along a Hilbert curve of their centres and groups them sixteen to a
// node, which makes building linear after the sort and queries touch few
// nodes. Ids are the positions in which the boxes were added.
//
// Two boxes overlap unless one lies strictly beyond the other on some axis,
// so boxes that only touch are found, as with the topology's R-trees.
//
// packRounded() keeps the leaves in float, rounded outward, instead of
// double boxes: half the memory of the leaves for an index of millions of
// segments whose caller can work out each exact box again (from the
// segment's vertices). Its searches test the rounded boxes, then the exact
// box of every leaf they pass, so what they find is what pack() finds.
//
// An index holds fewer than 2^32 boxes (packing more throws
// std::length_error): the ids are kept in 32 bits, which at a few million
// segments is tens of megabytes less while the passes run.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vel {
namespace Algorithm {

class SegmentBoxIndex {
public:
    struct Box {
        double minX;
        double minY;
        double maxX;
        double maxY;
    };

    // The extent of the boxes' centres (see below).
    struct CentreBounds;

    // Empties the index, keeping its memory for the next run.
    void clear();
    void reserve(std::size_t count);
    // Enters a box; its id is the number of boxes added before it.
    void add(const Box& box) { m_leaves.push_back(box); }
    void add(double x1, double y1, double x2, double y2);
    std::size_t size() const { return m_rounded ? m_ids.size() : m_leaves.size(); }

    // A box in float rounded outward: it holds the box it was made from.
    // Coordinates beyond the range of float become infinite (or the
    // largest float on the side that holds the coordinate); not-a-number
    // stays so.
    struct RoundedBox {
        float minX;
        float minY;
        float maxX;
        float maxY;
    };
    static RoundedBox roundedOutward(const Box& box);

    // Packs the boxes added so far; queries need a packed index, and adding
    // after packing needs a new pack.
    void pack();
    // Packs the boxes in the order they were added, without the sort along
    // the curve: for boxes that come in an order that keeps neighbours
    // together already (the segments of one line, in vertex order), where
    // the caller reads only which boxes a search finds, not their order or
    // the order of the leaves. What a search finds is the same as after
    // pack().
    void packInAddedOrder();
    // Packs count boxes that the caller works out instead of adding them
    // (the boxes added so far are dropped) as pack() packs them once added
    // (the same leaf order, ids and tree, node covers aside), and keeps each
    // leaf as its rounded box: boxes(context, ids, n, out) writes to out[k]
    // the box of id ids[k], for k < n, n being at most kBoxBatch. The index
    // never holds the boxes in double, so packing holds no more than the
    // rounded leaves and the ids (or the sort's keys before them). The
    // searches then need the exact boxes from the caller (see query and
    // queryPositions); boxAt is not available, roundedBoxAt is.
    // centres, when given, is the extent of the boxes' centres, taken box by
    // box in id order as the curve order's first pass over the source takes
    // it (CentreBounds::add) by a caller that read the boxes already: the
    // pass is then left out, and the order is the same.
    using BoxSource = void (*)(const void* context, const std::uint32_t* ids, std::size_t n, Box* out);
    static constexpr std::size_t kBoxBatch = 256;
    void packRounded(std::size_t count, BoxSource boxes, const void* context, const CentreBounds* centres = nullptr);
    bool isRounded() const { return m_rounded; }
    // Packs as packRounded does (the same ids, leaf order and node covers),
    // and keeps each leaf in four bytes instead: its rounded box as steps
    // of a 255th of its leaf node's cover, rounded outward. The searches
    // find what packRounded's find, and a few boxes more within a step of
    // the query, which the exact boxes drop; coverAt holds the box and
    // roundedBoxAt is not available. An index with a box that is not
    // finite in float keeps the rounded leaves.
    void packQuantized(std::size_t count, BoxSource boxes, const void* context,
                       const CentreBounds* centres = nullptr);
    bool isQuantized() const { return m_quantized; }
    // A leaf of packQuantized: the steps of each bound.
    struct QuantizedBox {
        std::uint8_t minX;
        std::uint8_t minY;
        std::uint8_t maxX;
        std::uint8_t maxY;
    };

    // Appends the id of every box overlapping the query to out, in tree
    // order. The first form is not for a rounded index (it throws
    // std::logic_error): a rounded index takes exactBox(id), the exact box
    // of the id, for every leaf whose rounded box overlaps the query, and
    // keeps those whose exact box does, which is what pack() would find, in
    // the same order.
    void query(const Box& query, std::vector<std::uint64_t>& out) const;
    template <class ExactBox>
    void query(const Box& query, std::vector<std::uint64_t>& out, ExactBox exactBox) const;
    // The same search, appending the leaf positions of the boxes found
    // (see idAt and boxAt) instead of their ids. A rounded index appends
    // the positions whose rounded boxes overlap the query: those that
    // pack() would find and the few within float rounding of the query,
    // which the caller drops by the exact boxes.
    void queryPositions(const Box& query, std::vector<std::uint64_t>& out) const;
    // After packing: the id of the box at a position of the tree's leaf
    // order, which follows the curve; visiting the boxes in this order keeps
    // successive queries on the same part of the tree.
    std::uint64_t idAt(std::size_t position) const { return m_ids[position]; }
    // After packing: the box at a position of the leaf order.
    const Box& boxAt(std::size_t position) const
    {
        assert(!m_rounded);
        return m_leaves[position];
    }
    // After packRounded: the rounded box at a position of the leaf order.
    const RoundedBox& roundedBoxAt(std::size_t position) const
    {
        assert(!m_quantized);
        return m_roundedLeaves[position];
    }
    // After packing: a box holding the one at a position of the leaf order,
    // the box itself (boxAt) or, in a rounded index, its rounded box.
    Box coverAt(std::size_t position) const
    {
        if (m_quantized)
            return quantizedCoverAt(position);
        if (!m_rounded)
            return m_leaves[position];
        const RoundedBox& r = m_roundedLeaves[position];
        return Box{r.minX, r.minY, r.maxX, r.maxY};
    }
    // Consecutive positions share a leaf node in groups of this many: a
    // search with the cover of one group's boxes reads the tree once for
    // all of them.
    static constexpr std::size_t kLeafGroup = 16;

    // The positions of the boxes in the order of a Hilbert curve through
    // their centres (ties by position): an order in which boxes that lie
    // close together come close together.
    static std::vector<std::uint64_t> hilbertOrder(const std::vector<Box>& boxes);
    // The same order for boxCount boxes laid out stride bytes apart from first,
    // each four doubles in the order of a Box (minimum x and y, maximum x
    // and y), read where they stand instead of from a copied list.
    static std::vector<std::uint64_t> hilbertOrder(const void* first, std::size_t stride, std::size_t boxCount);
    // The same order for boxCount boxes read from a source (box k for id k,
    // in batches, first to last), for boxes kept in scattered entities; with
    // centres given (as packRounded takes them), in one pass instead of two.
    static std::vector<std::uint64_t> hilbertOrder(std::size_t boxCount, BoxSource boxes, const void* context,
                                                   const CentreBounds* centres = nullptr);
    // The extent of the boxes' centres that the curve is laid over, taken
    // box by box in position order (boxes whose centre is not finite are
    // passed over), as the order takes it in a first pass over the boxes.
    struct CentreBounds {
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        bool any = false;
        void add(double bMinX, double bMinY, double bMaxX, double bMaxY)
        {
            addCentre(0.5 * (bMinX + bMaxX), 0.5 * (bMinY + bMaxY));
        }
        // The same for a centre already taken from its box.
        void addCentre(double cx, double cy)
        {
            if (!std::isfinite(cx) || !std::isfinite(cy))
                return;
            if (!any) {
                minX = maxX = cx;
                minY = maxY = cy;
                any = true;
            }
            minX = std::min(minX, cx);
            maxX = std::max(maxX, cx);
            minY = std::min(minY, cy);
            maxY = std::max(maxY, cy);
        }
    };

    static bool overlaps(const Box& a, const Box& b)
    {
        return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
    }
    static bool overlaps(const RoundedBox& a, const RoundedBox& b)
    {
        return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
    }
    // overlaps with its four tests combined bit by bit instead of one after
    // another, for the loops that keep or drop a box without a branch: the
    // same answer, a coordinate that is not a number included.
    static bool overlapsWithoutBranches(const Box& a, const Box& b)
    {
#if defined(__SSE2__)
        // The minima of each box against the maxima of the other, x and y
        // side by side: the same four comparisons, each false where a
        // coordinate is not a number. Each pair is loaded as one: the box
        // must hold them next to each other, x before y.
        static_assert(offsetof(Box, minY) == offsetof(Box, minX) + sizeof(double) &&
                          offsetof(Box, maxY) == offsetof(Box, maxX) + sizeof(double),
                      "the box keeps each corner's x and y side by side");
        const __m128d apart = _mm_or_pd(_mm_cmpgt_pd(_mm_loadu_pd(&a.minX), _mm_loadu_pd(&b.maxX)),
                                        _mm_cmpgt_pd(_mm_loadu_pd(&b.minX), _mm_loadu_pd(&a.maxX)));
        return _mm_movemask_pd(apart) == 0;
#else
        return !(static_cast<int>(a.minX > b.maxX) | static_cast<int>(b.minX > a.maxX) |
                 static_cast<int>(a.minY > b.maxY) | static_cast<int>(b.minY > a.maxY));
#endif
    }
    static Box expanded(const Box& box, double distance)
    {
        return Box{box.minX - distance, box.minY - distance, box.maxX + distance, box.maxY + distance};
    }

private:
    static constexpr std::size_t kFanout = kLeafGroup;

    // The largest float at or below the value, and the least at or above it.
    static float floatBelow(double value);
    static float floatAbove(double value);
    // The query as the leaves are tested against it: as it is for exact
    // leaves, rounded outward for rounded ones (every rounded leaf an exact
    // box overlaps then overlaps it, tested float against float).
    static const Box& leafQuery(const Box& query, const Box*) { return query; }
    static RoundedBox leafQuery(const Box& query, const RoundedBox*) { return roundedOutward(query); }
    static const Box& leafQuery(const Box& query, const QuantizedBox*) { return query; }
    // Whether the leaf at the position meets the query as leafQuery gives it.
    bool leafMeets(const Box& q, const Box* leaves, std::size_t position) const
    {
        return overlaps(q, leaves[position]);
    }
    bool leafMeets(const RoundedBox& q, const RoundedBox* leaves, std::size_t position) const
    {
        return overlaps(q, leaves[position]);
    }
    bool leafMeets(const Box& q, const QuantizedBox*, std::size_t position) const
    {
        return overlaps(q, quantizedCoverAt(position));
    }

    // The bound of step k of [low, high]: low at step 0, high at 255,
    // rising with k.
    static double stepValue(double low, double high, unsigned k)
    {
        return k >= 255 ? high : low + static_cast<double>(k) * ((high - low) * (1.0 / 255.0));
    }
    // A query as quantized leaves of one cover are tested against it: for
    // each axis, the first step whose bound the query's minimum does not
    // exceed (256 when it exceeds them all), and the last step whose bound
    // does not exceed the query's maximum (-1 when every bound does). A
    // quantized leaf's bound meets the query's minimum exactly when its step
    // is at or after the first, and the query's maximum when at or before
    // the last. A bound that is not a number exceeds nothing and is exceeded
    // by nothing.
    struct StepQuery {
        int fromX;
        int toX;
        int fromY;
        int toY;
    };
    static StepQuery stepQuery(const Box& q, const Box& cover);
    // The box a quantized leaf holds, from its leaf node's cover.
    Box quantizedCoverAt(std::size_t position) const
    {
        const QuantizedBox& q = m_quantizedLeaves[position];
        const Box& c = m_nodes[position / kFanout];
        return Box{stepValue(c.minX, c.maxX, q.minX), stepValue(c.minY, c.maxY, q.minY),
                   stepValue(c.minX, c.maxX, q.maxX), stepValue(c.minY, c.maxY, q.maxY)};
    }
    // The ids in curve order of the boxes of a source (packRounded).
    void packCurveIds(std::size_t count, BoxSource boxes, const void* context, const CentreBounds* centres);
    // The rounded leaves of a source, in the ids' order, and the levels.
    void packRoundedLeaves(std::size_t count, BoxSource boxes, const void* context);
    // Builds the upper node levels over level 0, which is in place.
    void packUpperLevels();

    // Calls found(position) for every leaf whose box (its rounded box in a
    // rounded index) overlaps the query.
    template <class Found>
    void search(const Box& query, Found found) const;
    template <class Leaf, class Found>
    void searchLeaves(const Box& query, const Leaf* leaves, Found found) const;
    // Builds the node levels over the leaves in their present order.
    template <class Leaf>
    void packLevels(const std::vector<Leaf>& leaves);

    // Before packing the boxes in the order added; after it the leaf
    // entries in curve order, with their ids beside them.
    std::vector<Box> m_leaves;
    // After packRounded, the rounded leaves in curve order instead.
    std::vector<RoundedBox> m_roundedLeaves;
    std::vector<std::uint32_t> m_ids;
    // After packQuantized, the quantized leaves in curve order instead.
    std::vector<QuantizedBox> m_quantizedLeaves;
    // Each upper level of node boxes in turn; m_levelStart[k] is where
    // level k begins.
    std::vector<Box> m_nodes;
    std::vector<std::size_t> m_levelStart;
    bool m_packed = false;
    bool m_rounded = false;
    bool m_quantized = false;
};

// The largest float at or below the value, and the least at or above it.
// The float nearest the value is moved one step where it lies on the wrong
// side, by its bits (a step down is one less for a positive float, one more
// for a negative one) and without a branch: which side the nearest float
// falls on follows no pattern. A value that is not a number stays so, and
// an infinite one too.
inline float SegmentBoxIndex::floatBelow(double value)
{
    const float largest = std::numeric_limits<float>::max();
    const float infinity = std::numeric_limits<float>::infinity();
    if (value > largest)
        return value == static_cast<double>(infinity) ? infinity : largest;
    if (value < -largest)
        return -infinity;
    const float nearest = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &nearest, sizeof bits);
    const std::uint32_t above = static_cast<double>(nearest) > value ? 1u : 0u;
    bits += above * (2u * (bits >> 31) - 1u);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

inline float SegmentBoxIndex::floatAbove(double value)
{
    const float largest = std::numeric_limits<float>::max();
    const float infinity = std::numeric_limits<float>::infinity();
    if (value > largest)
        return infinity;
    if (value < -largest)
        return value == -static_cast<double>(infinity) ? -infinity : -largest;
    const float nearest = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &nearest, sizeof bits);
    const std::uint32_t below = static_cast<double>(nearest) < value ? 1u : 0u;
    bits += below * (1u - 2u * (bits >> 31));
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

inline SegmentBoxIndex::RoundedBox SegmentBoxIndex::roundedOutward(const Box& box)
{
#if defined(__SSE2__)
    // The four bounds at once, as floatBelow and floatAbove work them out:
    // the nearest floats (a coordinate beyond the range of float becomes
    // infinite, which the step below brings back to the largest float
    // where that is on the wrong side), each stepped once where it lies on
    // the wrong side of its coordinate. A step is one unit of the bits
    // toward zero or away from it: away for a minimum below zero and a
    // maximum above, toward for the others ((sign ^ side) | 1, side being
    // all ones for the minima).
    const __m128d low = _mm_loadu_pd(&box.minX);
    const __m128d high = _mm_loadu_pd(&box.maxX);
    const __m128 nearLow = _mm_cvtpd_ps(low);
    const __m128 nearHigh = _mm_cvtpd_ps(high);
    const __m128d wrongLow = _mm_cmpgt_pd(_mm_cvtps_pd(nearLow), low);
    const __m128d wrongHigh = _mm_cmplt_pd(_mm_cvtps_pd(nearHigh), high);
    const __m128i nearest = _mm_castps_si128(_mm_movelh_ps(nearLow, nearHigh));
    const __m128i wrong =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(wrongLow), _mm_castpd_ps(wrongHigh), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i side = _mm_set_epi32(0, 0, -1, -1);
    const __m128i step = _mm_or_si128(_mm_xor_si128(_mm_srai_epi32(nearest, 31), side), _mm_set1_epi32(1));
    RoundedBox result;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&result), _mm_add_epi32(nearest, _mm_and_si128(step, wrong)));
    return result;
#else
    return RoundedBox{floatBelow(box.minX), floatBelow(box.minY), floatAbove(box.maxX), floatAbove(box.maxY)};
#endif
}

template <class ExactBox>
void SegmentBoxIndex::query(const Box& q, std::vector<std::uint64_t>& out, ExactBox exactBox) const
{
    if (!m_rounded) {
        query(q, out);
        return;
    }
    search(q, [&](std::size_t position) {
        const std::uint64_t id = m_ids[position];
        if (overlaps(q, exactBox(id)))
            out.push_back(id);
    });
}

template <class Found>
void SegmentBoxIndex::search(const Box& q, Found found) const
{
    if (m_quantized)
        searchLeaves(q, m_quantizedLeaves.data(), found);
    else if (m_rounded)
        searchLeaves(q, m_roundedLeaves.data(), found);
    else
        searchLeaves(q, m_leaves.data(), found);
}

template <class Leaf, class Found>
void SegmentBoxIndex::searchLeaves(const Box& q, const Leaf* leaves, Found found) const
{
    if (!m_packed || m_ids.empty())
        return;
    const std::size_t levels = m_levelStart.size();
    auto levelCount = [&](std::size_t level) {
        const std::size_t end = level + 1 < levels ? m_levelStart[level + 1] : m_nodes.size();
        return end - m_levelStart[level];
    };

    // (level, node) pairs still to visit; their boxes overlap the query. A
    // depth-first walk holds at most kFanout entries a level, and no index
    // has more than 16 levels (16^16 boxes), so a fixed stack suffices. Its
    // entries are left uninitialised (a pair would clear all 272 of them on
    // every search, more work than most searches do); only those pushed
    // are read.
    struct Pending {
        std::size_t level;
        std::size_t node;
    };
    Pending stack[kFanout * 17];
    std::size_t depth = 0;
    const std::size_t top = levels - 1;
    for (std::size_t k = levelCount(top); k-- > 0;)
        if (overlaps(q, m_nodes[m_levelStart[top] + k]))
            stack[depth++] = Pending{top, k};
    const std::size_t leafCount = m_ids.size();
    const auto leafQ = leafQuery(q, leaves);
    while (depth > 0) {
        --depth;
        const std::size_t level = stack[depth].level;
        const std::size_t node = stack[depth].node;
        const std::size_t first = node * kFanout;
        if (level == 0) {
            const std::size_t last = std::min(first + kFanout, leafCount);
            if constexpr (std::is_same<Leaf, QuantizedBox>::value) {
                // The query in the steps of the node's cover, worked out once
                // for its leaves: the bounds rise with the step, so a leaf
                // meets the query exactly when its steps lie on the right
                // sides of these.
                const StepQuery s = stepQuery(q, m_nodes[node]);
                for (std::size_t i = first; i < last; ++i) {
                    const QuantizedBox& b = leaves[i];
                    if ((static_cast<int>(b.maxX) >= s.fromX) & (static_cast<int>(b.minX) <= s.toX) &
                        (static_cast<int>(b.maxY) >= s.fromY) & (static_cast<int>(b.minY) <= s.toY))
                        found(i);
                }
            } else {
                for (std::size_t i = first; i < last; ++i)
                    if (leafMeets(leafQ, leaves, i))
                        found(i);
            }
            continue;
        }
        const std::size_t childLevel = level - 1;
        const std::size_t last = std::min(first + kFanout, levelCount(childLevel));
        for (std::size_t c = last; c-- > first;)
            if (overlaps(q, m_nodes[m_levelStart[childLevel] + c]))
                stack[depth++] = Pending{childLevel, c};
    }
}

} // namespace Algorithm
} // namespace Vel
