// Early merging of duplicate pieces in the split of a full intersection
// run. Every shared boundary of a polygon layer is entered once by each of
// its two rings, and the run cuts both rings at every shared vertex: the
// split makes two pieces of every shared segment, which the duplicate step
// merges in pairs. A piece whose pair is known to stay a pair (no third arc
// joins its two end points) is merged with its twin as soon as it is made,
// the way the duplicate step would merge them, so that the arc that leaves
// does not stay beside all the other pieces until then.
//
// Why the result is the same: the duplicate step sorts the arcs by layer
// and id (list order among equal keys), keeps the first of each set of
// duplicates and takes over the others in the order its start node lists
// them. With only two arcs between the nodes, the kept one is the one with
// the smaller key (the older on a tie) and the take-over is the same
// whenever it happens; the node lists and the arc list keep their order
// when an entry leaves. The steps between the split and the duplicate step
// (redundant vertices, node fitting with no tolerance) leave two-point arcs
// alone. The duplicate step is told how many merges were made, so that its
// first pass goes on (and decides on its index rebuild) as it would have.
//
// With a fuzzy tolerance a node is looked up as the first one within the
// tolerance, in the node index's order, and node fitting moves the arcs of
// nodes within its reach onto one of them. The split merges then only when
// every point it looks nodes up at, and every node there is, lies more
// than twice that reach from every other one (prepareSplitMerging): each
// look-up finds the node at exactly its point or none, whatever the index
// order, and node fitting leaves every node alone. So the nodes, their
// order and what each piece is linked to are an exact build's; removing an
// arc changes none of them (the twin merge removes no node), and a third
// arc between the twins' nodes has the same two end points, which the
// counts see. The duplicate step's tolerance only compares arcs between
// the same two nodes, and the twins are alone there. Such a split looks its
// nodes up in the run's table of exact points, as an exact one does, and
// leaves the node index to be packed when next searched. The early joins
// delete only nodes that no look-up reaches any more (the same in both
// ways of looking up), and they take two arcs between the same nodes for
// ones the duplicate step could merge when their boxes are as close as
// that step's tolerance, not only when they are equal.
//
// The two-point pieces that stay (nearly all of a mosaic's: its boundaries
// are split at every shared vertex) then free their lines: their points
// are their end nodes' points, and the arc answers for them from its nodes
// until a line is asked of it, when one is made exactly as the split made
// it. The duplicate step joins most of them away at the nodes between
// them, reading their points without making their lines, so a line object
// and a vertex block per segment no longer stay beside all the pieces.
// What is left is given its line back when the duplicate step ends.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "index/KeySort.h"
#include "topology/EntityPrefetch.h"
#include "topology/Topology/IntersectionRun.h"
#include "topology/Topology/SplitPairCounts.h"
#include "topology/Topology/SplitPieces.h"
#include "topology/Topology/SpareLines.h"
#include "topology/TopologyListSlots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Vel {
namespace Algorithm {

using Geometries::Point;

namespace {

std::uint64_t bitsOf(double value)
{
    // -0.0 and 0.0 are one coordinate, as the node table has them.
    const double plain = value + 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &plain, sizeof bits);
    return bits;
}


// The fewest entries of a count whose pages are handed back once it is
// finished (a megabyte of them).
const std::size_t kReleasedEntriesAtLeast = std::size_t(1) << 17;

// The pair entries read while the pair table is filled go back in steps of
// this many (4 MB of them).
const std::size_t kEntriesDroppedAtOnce = (std::size_t(4) << 20) / 5;

// The fewest arcs a split may leave (one per split point and one more per
// arc it cuts) for which it joins the runs of shared segments early. The
// early joins make the joins the duplicate step's pass would make, only
// sooner, so that the arcs joined away do not stay until then: below this
// they take a few megabytes at most, and counting every end for the joins
// costs the small split more than the pass does (the seam round trip of a
// cadastral grid: 71.9M instructions with the early joins, 66.4M without).
const std::size_t kEarlyJoinArcsAtLeast = std::size_t(1) << 14;

// A point the split may look a node up at, or a node's.
struct SpreadPoint {
    double x;
    double y;
};

bool spreadBefore(const SpreadPoint& a, const SpreadPoint& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

bool spreadSame(const SpreadPoint& a, const SpreadPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// The distinct points the split may look nodes up at, sorted. Nearly every
// point comes more than once (a vertex of a shared boundary is one of both
// rings', and a split point of each), so the points are not all held at
// once: they gather in a batch an eighth of the room, which, once full, is
// sorted, rid of its repeats and merged from the back into the sorted
// points, whose repeats then go. The sorted points take the room of the
// distinct ones, and no merge takes a buffer of its own: at a million
// faces the points took every ring's vertices and split points, and a
// merge buffer of half of them beside that, 600 MB at the split's largest.
class SpreadPoints {
public:
    // Room for the points without repeats: only what they fill is
    // touched.
    void reserve(std::size_t room)
    {
        m_points.reserve(std::max<std::size_t>(room, 1024));
        m_batch.reserve(std::max<std::size_t>(room / 8, 1024));
    }

    void add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            m_finite = false;
            return;
        }
        m_largest = std::max(m_largest, std::max(std::fabs(x), std::fabs(y)));
        if (m_batch.size() == m_batch.capacity())
            mergeBatch();
        // -0.0 is kept as 0.0, the point it equals: the sort then meets no
        // two points that compare equal and differ.
        m_batch.push_back(SpreadPoint{x + 0.0, y + 0.0});
    }
    // Every point added, sorted, each once (points equal in x and y, -0.0
    // and 0.0 alike, count once).
    std::vector<SpreadPoint>& distinct()
    {
        mergeBatch();
        return m_points;
    }
    bool allFinite() const { return m_finite; }
    // The largest magnitude of a coordinate added.
    double largest() const { return m_largest; }
    void release()
    {
        std::vector<SpreadPoint>().swap(m_points);
        std::vector<SpreadPoint>().swap(m_batch);
    }

private:
    void mergeBatch()
    {
        if (m_batch.empty())
            return;
        sortPointsInPlace(m_batch.data(), m_batch.size());
        m_batch.erase(std::unique(m_batch.begin(), m_batch.end(), spreadSame), m_batch.end());
        const std::size_t sorted = m_points.size();
        const std::size_t total = sorted + m_batch.size();
        if (total > m_points.capacity())
            m_points.reserve(std::max(total, m_points.capacity() + m_points.capacity() / 2));
        m_points.resize(total);
        // From the back: the sorted points not yet moved lie below every
        // place written.
        std::size_t i = sorted;
        std::size_t j = m_batch.size();
        for (std::size_t out = total; j > 0;) {
            if (i > 0 && spreadBefore(m_batch[j - 1], m_points[i - 1]))
                m_points[--out] = m_points[--i];
            else
                m_points[--out] = m_batch[--j];
        }
        m_points.erase(std::unique(m_points.begin(), m_points.end(), spreadSame), m_points.end());
        m_batch.clear();
    }

    // The sorted distinct points, and the batch added since they were last
    // merged.
    std::vector<SpreadPoint> m_points;
    std::vector<SpreadPoint> m_batch;
    bool m_finite = true;
    double m_largest = 0.0;
};

// Whether every two different points lie farther apart than the gap in x or
// in y. False too when a coordinate is not finite, when the coordinates are
// so large that the gap is within a few rounding steps of them, or when the
// points crowd so that the test would take long (the answer then only costs
// the early merging).
bool pointsKeptApart(SpreadPoints& spread, double gap)
{
    if (!spread.allFinite() || !(spread.largest() * 0x1p-40 < gap))
        return false;
    const std::vector<SpreadPoint>& points = spread.distinct();
    const std::size_t n = points.size();
    // Each point is compared with the next one of its column (same x, the
    // next y up) and with every point of the columns up to the gap to its
    // right.
    std::size_t budget = 8 * n + 1024;
    std::size_t columnEnd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (columnEnd <= i) {
            columnEnd = i + 1;
            while (columnEnd < n && points[columnEnd].x == points[i].x)
                ++columnEnd;
        }
        if (i + 1 < columnEnd && points[i + 1].y - points[i].y <= gap)
            return false;
        for (std::size_t j = columnEnd; j < n && points[j].x - points[i].x <= gap; ++j) {
            if (std::fabs(points[j].y - points[i].y) <= gap || --budget == 0)
                return false;
        }
    }
    return true;
}

bool keyBefore(const TopoArc* a, const TopoArc* b)
{
    if (a->getLayerID() != b->getLayerID())
        return a->getLayerID() < b->getLayerID();
    return a->getID() < b->getID();
}

} // namespace

// ---- Pair counts ----------------------------------------------------------------------------

std::uint64_t Topology::SplitPairCounts::keyOf(const Point& a, const Point& b)
{
    std::uint64_t first[2] = {bitsOf(a.getX()), bitsOf(a.getY())};
    std::uint64_t second[2] = {bitsOf(b.getX()), bitsOf(b.getY())};
    // Either order of the ends gives one key.
    if (second[0] < first[0] || (second[0] == first[0] && second[1] < first[1])) {
        std::swap(first[0], second[0]);
        std::swap(first[1], second[1]);
    }
    // One multiply a word: each step takes the word in by a bijection of
    // the running value (an exclusive or, then an odd factor), so pairs
    // that differ in one word differ before the lower bits are cleared,
    // and the last factor spreads every word into the upper bits the key
    // keeps, which the table and the sort read.
    std::uint64_t hash = first[0] * 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ (hash >> 31) ^ first[1]) * 0xBF58476D1CE4E5B9ULL;
    hash = (hash ^ (hash >> 31) ^ second[0]) * 0x94D049BB133111EBULL;
    hash = (hash ^ (hash >> 31) ^ second[1]) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 32;
    const std::uint64_t lowest = std::uint64_t(1) << (64 - kPairKeyBits);
    hash &= ~(lowest - 1);
    // 0 marks a free slot of the table.
    return hash == 0 ? lowest : hash;
}

void Topology::SplitPairCounts::reserve(std::size_t entries)
{
    m_entries.reserve(entries);
}

void Topology::SplitPairCounts::add(const Point& a, const Point& b, std::uint32_t slot, bool mergeable)
{
    if (slot != m_slot) {
        closeSlot();
        m_slot = slot;
        m_slotBegin = m_entries.size();
    }
    m_entries.push_back((keyOf(a, b) >> kPairKeyShift) | (mergeable ? 1u : 0u));
    if (slot != kNoSlot)
        ++m_pieces;
}

void Topology::SplitPairCounts::closeSlot()
{
    // Two mergeable pieces of one slot with one key would make a pair of
    // pieces of the same slot, which is no merge: they lose their mark, so
    // that a pair of marked entries always comes from two slots.
    if (m_slot == kNoSlot)
        return;
    const std::size_t begin = m_slotBegin;
    const std::size_t n = m_entries.size() - begin;
    const auto clash = [](std::uint64_t x, std::uint64_t y) { return ((x ^ y) >> 2) == 0 && (x & y & 1u); };
    if (n <= 32) {
        std::uint64_t first[32];
        for (std::size_t i = 0; i < n; ++i)
            first[i] = m_entries.get(begin + i);
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (clash(first[i], first[j])) {
                    first[i] &= ~std::uint64_t(1);
                    first[j] &= ~std::uint64_t(1);
                    any = true;
                }
            }
        }
        if (any)
            for (std::size_t i = 0; i < n; ++i)
                m_entries.set(begin + i, first[i]);
        return;
    }
    m_slotKeys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_slotKeys[i] = m_entries.get(begin + i);
    std::sort(m_slotKeys.begin(), m_slotKeys.end());
    m_slotClashes.clear();
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (clash(m_slotKeys[i], m_slotKeys[i + 1]))
            m_slotClashes.push_back(m_slotKeys[i] >> 2);
    if (m_slotClashes.empty())
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t entry = m_entries.get(begin + i);
        if (std::binary_search(m_slotClashes.begin(), m_slotClashes.end(), entry >> 2))
            m_entries.set(begin + i, entry & ~std::uint64_t(1));
    }
}

std::size_t Topology::SplitPairCounts::finish()
{
    closeSlot();
    m_slot = kNoSlot;
    std::vector<std::uint64_t>().swap(m_slotKeys);
    std::vector<std::uint64_t>().swap(m_slotClashes);
    const std::size_t added = m_entries.size();
    sortWordsInPlace(m_entries, added, m_entries.kBits);
    std::size_t groups = 0;
    for (std::size_t i = 0; i < added; ++i)
        groups += i == 0 || (m_entries.get(i) >> 2) != (m_entries.get(i - 1) >> 2);
    // Seven eighths full: the keys are spread by their hash, and nearly
    // every look-up is of a key the table holds, which a probe finds within
    // four or five slots of its start on average (a few bytes each, mostly
    // in one cache line), so the table of millions of pairs that stays
    // through the split takes little more room than its keys. Any size will
    // do (a probe starts at the key's share of the table), so the table is
    // no larger than that.
    // A small table (it stays in the cache) is kept half full instead: its
    // probes are shorter, and the room it takes is a few pages at most.
    const std::size_t size =
        groups < kRoomySlots / 2 ? std::max<std::size_t>(16, 2 * groups) : groups + groups / 7 + 1;
    // The keys come in order and fill the table from its start to its end:
    // its pages are written as the entries' pages already read go back, so
    // that the table does not lie beside all of the entries.
    m_table.assign(size);
    std::size_t dropped = 0;
    std::size_t dropAt = kEntriesDroppedAtOnce;
    for (std::size_t i = 0; i < added;) {
        const std::uint64_t entry = m_entries.get(i);
        std::size_t j = i + 1;
        while (j < added && (m_entries.get(j) >> 2) == (entry >> 2))
            ++j;
        if (j - i == 2 && (entry & 1u) && (m_entries.get(i + 1) & 1u))
            ++m_mergeablePairs;
        const std::uint64_t shifted = entry & ~std::uint64_t(3);
        std::size_t at = slotOf(shifted << kPairKeyShift);
        while (m_table.get(at) != 0)
            at = nextSlot(at);
        m_table.set(at, shifted | std::min<std::uint64_t>(j - i, 3));
        i = j;
        if (i >= dropAt) {
            dropped = m_entries.dropPagesBefore(dropped, i);
            dropAt = i + kEntriesDroppedAtOnce;
        }
    }
    m_entries.release();
    expectWaitingEnds();
    // The ends table stays through the split: grown while the ends came,
    // it can be up to a third larger than seven eighths full, which, as
    // the pair table, takes what the ends need (every point looked up is
    // held).
    // A small one stays at least half empty, as it grew.
    // One sized ahead for a few points more than came is kept: entering
    // every end again would cost more than its few spare slots.
    const std::size_t endsSize = endsSizeFor(m_endPoints);
    if (!m_ends.empty() && endsSize + endsSize / 64 < m_ends.size())
        resizeEnds(endsSize);
    m_finished = true;
    return added;
}

unsigned Topology::SplitPairCounts::countOf(std::uint64_t key) const
{
    if (m_table.empty())
        return 0;
    const std::uint64_t wanted = key >> kPairKeyShift;
    for (std::size_t at = slotOf(key);; at = nextSlot(at)) {
        const std::uint64_t word = m_table.get(at);
        if (word == 0)
            return 0;
        if ((word & ~std::uint64_t(3)) == wanted)
            return static_cast<unsigned>(word & 3);
    }
}

std::uint64_t Topology::SplitPairCounts::endKeyOf(const Point& p)
{
    std::uint64_t hash = bitsOf(p.getX()) * 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ (hash >> 31) ^ bitsOf(p.getY())) * 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 29;
    hash *= 0x94D049BB133111EBULL;
    hash ^= hash >> 32;
    const std::uint64_t lowest = std::uint64_t(1) << (64 - kEndKeyBits);
    hash &= ~(lowest - 1);
    return hash == 0 ? lowest : hash;
}

std::size_t Topology::SplitPairCounts::endSlotOf(std::uint64_t key) const
{
    const std::uint64_t wanted = key >> kEndKeyShift;
    std::size_t at = endHomeOf(key);
    for (std::uint64_t word = m_ends.get(at); word != 0 && (word & ~kEndCountMask) != wanted; word = m_ends.get(at))
        at = at + 1 == m_ends.size() ? 0 : at + 1;
    return at;
}

void Topology::SplitPairCounts::resizeEnds(std::size_t size)
{
    SplitPackedWords<6> old;
    old.assign(size);
    old.swap(m_ends);
    m_lastEndKey = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old.get(i) == 0)
            continue;
        const std::uint64_t word = old.get(i);
        m_ends.set(endSlotOf((word & ~kEndCountMask) << kEndKeyShift), word);
    }
}

void Topology::SplitPairCounts::reserveEnds(std::size_t points)
{
    expectWaitingEnds();
    const std::size_t size = endsSizeFor(points);
    if (size > m_ends.size())
        resizeEnds(size);
}

inline void Topology::SplitPairCounts::expectEndKey(std::uint64_t key)
{
    // Grown by half once seven eighths full, as full as the split keeps it:
    // a table that doubled at three quarters was up to twice as large as
    // the ends needed while the pair table was built beside it.
    // Below kRoomySlots it grows (through the same sizes) once half full
    // instead: the probes of a small table stay short, and a table of many
    // ends has the sizes it had.
    // The point of the last call (the end of the piece before) is held
    // already: it takes no new slot.
    if (key != m_lastEndKey) {
        const std::size_t full = m_ends.size() < kRoomySlots ? 4 * m_ends.size() : 7 * m_ends.size();
        if (8 * (m_endPoints + 1) > full)
            resizeEnds(m_ends.empty() ? 1024 : m_ends.size() + m_ends.size() / 2);
    }
    const std::size_t at = keptEndSlotOf(key);
    const std::uint64_t word = m_ends.get(at);
    if (word == 0) {
        m_ends.set(at, (key >> kEndKeyShift) | 1u);
        ++m_endPoints;
    } else if ((word & kEndCountMask) != kEndCountMask) {
        m_ends.set(at, word + 1);
    }
}

void Topology::SplitPairCounts::expectEnd(const Point& p)
{
    const std::uint64_t key = endKeyOf(p);
    if (m_ends.size() <= kWaitingEndsSlots && m_waitingCount == 0) {
        expectEndKey(key);
        return;
    }
    // A point that comes again right after (the start of the next piece)
    // is asked for once.
    const std::size_t mask = kWaitingEnds - 1;
    if (m_waitingCount == 0 || m_waitingEnds[(m_waitingAt - 1) & mask] != key)
        prefetchEndKey<1>(key);
    if (m_waitingCount == kWaitingEnds)
        expectEndKey(m_waitingEnds[m_waitingAt]);
    else
        ++m_waitingCount;
    m_waitingEnds[m_waitingAt] = key;
    m_waitingAt = (m_waitingAt + 1) & mask;
}

void Topology::SplitPairCounts::expectWaitingEnds()
{
    for (; m_waitingCount != 0; --m_waitingCount)
        expectEndKey(m_waitingEnds[(m_waitingAt - m_waitingCount) & (kWaitingEnds - 1)]);
}

bool Topology::SplitPairCounts::arriveEnd(const Point& p)
{
    if (m_ends.empty())
        return false;
    const std::size_t at = keptEndSlotOf(endKeyOf(p));
    const std::uint64_t word = m_ends.get(at);
    const std::uint64_t count = word & kEndCountMask;
    if (word == 0 || count == 0 || count == kEndCountMask)
        return false;
    m_ends.set(at, word - 1);
    return count == 1;
}

bool Topology::SplitPairCounts::settledAt(std::uint64_t key) const
{
    if (m_ends.empty())
        return false;
    const std::uint64_t word = m_ends.get(key == m_lastEndKey ? m_lastEndAt : endSlotOf(key));
    return word != 0 && (word & kEndCountMask) == 0;
}

// ---- The merge ------------------------------------------------------------------------------

void Topology::lendFeatureList(TopoArc* kept, const TopoArc* twin)
{
    // The twin of another feature is the kept piece's first common feature:
    // room for its one pair comes from the entity pool instead of the
    // general allocator, one block for each of thousands of merges.
    if (kept->m_commonFIDs.capacity() == 0 && twin->m_commonFIDs.empty() &&
        (twin->getLayerID() != kept->getLayerID() || twin->getID() != kept->getID())) {
        constexpr std::size_t kOnePair = 2;
        kept->m_commonFIDs.takeLentBlock(m_entityPool.allocate(AlgorithmVectorT<int>::blockBytes(kOnePair)), kOnePair);
    }
}

void Topology::takeOverDuplicate(TopoArc* kept, const TopoArc* duplicate)
{
    kept->unionCommonFIDs(duplicate, false);
    kept->unionNameIDs(duplicate, false);
    TopologyUtil::normalizeArcAttribute(kept, duplicate);
    if ((kept->getFlag() & 0x1) && !(duplicate->getFlag() & 0x1))
        kept->setFlag(static_cast<unsigned char>(kept->getFlag() & ~0x1));
    if (kept->getSearchFlag() != SearchFlag_BothDone && duplicate->getSearchFlag() == SearchFlag_BothDone)
        kept->setSearchFlag(SearchFlag_BothDone);
}

bool Topology::splitJoinsEarly(const IntersectionRun& run) const
{
    // The joins delete nodes. A split that merges early under a fuzzy
    // tolerance has every point it looks a node up at more than twice the
    // reach from every other (prepareSplitMerging): a look-up finds the
    // node at exactly its point or none, as without a tolerance, so a node
    // that no piece can come to any more is never found again either way.
    return m_parameters.fuzzyTolerance >= 0.0 &&
           run.points().size() + run.slotCount() >= kEarlyJoinArcsAtLeast;
}

bool Topology::prepareSplitMerging(const IntersectionRun& run, SplitPairCounts& counts) const
{
    // Only a full build whose duplicate step follows with nothing between
    // that could tell the difference: exact nodes, or nodes so far apart
    // that the fuzzy tolerance changes none of them (see below), exact
    // duplicates, no faces yet (their upkeep would see the merge), no log
    // (it lists the merges).
    if (!m_mergeSplitDuplicates || run.isPartial() || !run.splitArcsDeleted() || m_listEditDepth > 0 ||
        m_topoBuilded || m_parameters.writeLog || m_parameters.duplicateArcTolerance != 0.0)
        return false;
    // With a fuzzy tolerance, every point the split looks a node up at
    // (the vertices of the arcs it splits, their split points among them)
    // and every node there is must lie farther than twice node fitting's
    // reach from every other one. Then a look-up finds the node at exactly
    // its point or none, as without a tolerance, and node fitting finds no
    // node near another: the nodes are those an exact build makes, and so
    // is every step's view of them.
    const double fuzzy = m_parameters.fuzzyTolerance;
    const double reach = fuzzy + m_parameters.intersectionEpsilon;
    // The distinct points the pieces can end at, when known.
    std::size_t endPoints = 0;
    if (fuzzy != 0.0) {
        if (!(fuzzy > 0.0) || !(m_parameters.intersectionEpsilon >= 0.0) || !std::isfinite(reach))
            return false;
        // The test runs before the counts are filled: its sorted points and
        // the counts' entries and ends are the split's largest tables, and
        // at a million faces the two together topped the build's memory.
        SpreadPoints spread;
        // Room for the nodes and the arcs' vertices: the split points lie
        // mostly at vertices of other arcs, and each shared vertex counts
        // once.
        std::size_t vertices = m_nodes.size();
        for (const TopoArc* arc : m_arcs)
            vertices += arc != nullptr ? arc->getPointsCount() : 0;
        spread.reserve(vertices);
        for (const TopoNode* node : m_nodes)
            if (node != nullptr)
                spread.add(node->getPoint().getX(), node->getPoint().getY());
        const SplitPointTable& splitPoints = run.points();
        for (std::size_t slot = 0; slot < run.slotCount(); ++slot) {
            if (!run.hasSplitPoints(slot))
                continue;
            // The points of the sequence createArcPoints makes of the arc,
            // as a set: its vertices and the split points of its listed
            // segments, for an arc that it splits (a split point other
            // than its first vertex on its first segment or its last on its
            // last). The sequence's order does not matter to the test.
            const TopoArc* arc = run.arc(slot);
            if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
                continue;
            const Geometries::LineString& line = *arc->getLineString();
            const std::size_t n = line.getPointsCount();
            const Point* points = line.getPoints().data();
            const Point& first = points[0];
            const Point& last = points[n - 1];
            const std::size_t segments = std::min(n - 1, run.segmentCount(slot));
            bool split = false;
            for (std::size_t s = 0; s < segments && !split; ++s) {
                for (std::uint64_t entry = run.firstPoint(slot, s); entry != SplitPointTable::kNone;
                     entry = splitPoints.next(entry)) {
                    double px;
                    double py;
                    run.pointOf(entry, points + s, px, py);
                    if (!IntersectionRun::isOwnEnd(s, n, px, py, first, last)) {
                        split = true;
                        break;
                    }
                }
            }
            if (!split)
                continue;
            // A split point at a vertex, or one passed over above, is one of
            // the vertices.
            for (std::size_t i = 0; i < n; ++i)
                spread.add(points[i].getX(), points[i].getY());
            for (std::size_t s = 0; s < segments; ++s)
                for (std::uint64_t entry = run.firstPoint(slot, s); entry != SplitPointTable::kNone;
                     entry = splitPoints.next(entry))
                    if (!SplitPointTable::isVertex(entry))
                        spread.add(splitPoints.x(entry), splitPoints.y(entry));
        }
        const bool apart = pointsKeptApart(spread, 2 * reach);
        // The pieces end at these points (at nearly all of them in a
        // mosaic, whose rings are cut at every shared vertex), and at no
        // more points than there are nodes and split points: the ends
        // table is sized for them ahead.
        if (apart)
            endPoints = std::min(spread.distinct().size(), m_nodes.size() + run.points().size());
        spread.release();
        if (!apart)
            return false;
    }
    const bool joins = splitJoinsEarly(run);
    // Every arc, and at most one piece more per slot than it has split
    // points.
    counts.reserve(m_arcs.size() + run.points().size() + run.slotCount());
    // The ends are counted only for the early joins.
    if (joins && endPoints != 0)
        counts.reserveEnds(endPoints);
    SplitPointSequence sequence;
    IntersectionRun::PieceBounds pieces;
    const auto countPieces = [&](std::size_t slot) {
        if (!run.hasSplitPoints(slot) || !createArcPoints(run, slot, 0, sequence))
            return;
        pieces.clear();
        forEachSplitPiece(sequence, [&](std::size_t begin, std::size_t count) {
            pieces.emplace_back(begin, count);
            const Point& a = sequence[begin].first;
            const Point& b = sequence[begin + count - 1].first;
            counts.add(a, b, static_cast<std::uint32_t>(slot), count == 2 && finite(a) && finite(b));
            // Only the early joins read the ends.
            if (joins) {
                counts.expectEnd(a);
                counts.expectEnd(b);
            }
        });
        // Nothing changes the slot's arc or its split points before the
        // split reads them: the split takes the sequence made here, and its
        // pieces.
        run.keepSequence(slot, sequence, pieces);
    };
    // Every arc, and the pieces of each slot in ascending order. A full
    // run's slots are the arcs with segments in list order: each slot's
    // pieces are counted right after its arc, whose line is then read once
    // for both, not once in a pass over the arcs and again in a pass over
    // the slots (at 200,000 faces both missed the cache for every arc).
    // Slots met out of that order are counted after the arcs.
    std::size_t slot = 0;
    for (const TopoArc* arc : m_arcs) {
        if (arc == nullptr || arc->getPointsCount() == 0)
            continue;
        counts.add(arc->getStartPoint(), arc->getEndPoint(), SplitPairCounts::kNoSlot, false);
        for (; slot < run.slotCount() && run.arc(slot) == arc; ++slot)
            countPieces(slot);
    }
    for (; slot < run.slotCount(); ++slot)
        countPieces(slot);
    const std::size_t entries = counts.finish();
    // The entries are gone: their pages go back before the split makes its
    // pieces beside the table.
    if (entries >= kReleasedEntriesAtLeast)
        releaseFreeHeapPages();
    // The duplicate step rebuilds its index when many arcs merge and
    // updates it arc by arc otherwise; only the rebuild makes the same
    // index whether the merged arcs were still listed or not. With more
    // than a quarter of all arcs merged here, well above the step's
    // threshold of an eighth, it rebuilds either way.
    return 4 * counts.mergeablePairs() > entries;
}

TopoArc* Topology::splitTwinOf(const TopoArc* piece, const SplitPairCounts& counts, std::uint64_t slotFirstSerial,
                               std::uint64_t runFirstSerial) const
{
    if (piece->getPointsCount() != 2)
        return nullptr;
    TopoNode* start = piece->getStartNode();
    TopoNode* end = piece->getEndNode();
    if (start == nullptr || end == nullptr || start == end)
        return nullptr;
    const Point& a = piece->getPoint(0);
    const Point& b = piece->getPoint(1);
    if (!finite(a) || !finite(b) || counts.count(a, b) != 2)
        return nullptr;
    // The other arc between the two nodes: a piece of a slot split before.
    TopoArc* twin = nullptr;
    for (TopoArc* spoke : start->getArcSpokes()) {
        if (spoke == piece || spoke == nullptr)
            continue;
        const TopoNode* s = spoke->getStartNode();
        const TopoNode* e = spoke->getEndNode();
        if (!((s == start && e == end) || (s == end && e == start)))
            continue;
        if (twin != nullptr)
            return nullptr;
        twin = spoke;
    }
    if (twin == nullptr || twin->getSerial() <= runFirstSerial || twin->getSerial() >= slotFirstSerial ||
        twin->getPointsCount() != 2)
        return nullptr;
    return twin;
}

bool Topology::splitPieceKept(const TopoArc* piece, const TopoArc* twin)
{
    return keyBefore(piece, twin);
}

TopoArc* Topology::mergeSplitDuplicate(TopoArc* piece, const SplitPairCounts& counts, std::uint64_t slotFirstSerial,
                                       std::uint64_t runFirstSerial, std::size_t& holes)
{
    TopoArc* twin = splitTwinOf(piece, counts, slotFirstSerial, runFirstSerial);
    if (twin == nullptr)
        return piece;
    // The duplicate step keeps the arc that its sort puts first: the
    // smaller layer and id, else the earlier in the list (the twin).
    TopoArc* kept = keyBefore(piece, twin) ? piece : twin;
    TopoArc* leaving = kept == piece ? twin : piece;
    // Its slot in the list: the hint, or a little below it when pieces
    // after it were dropped, or where the rising slots put it.
    std::size_t slot = risingSlotPlace(m_arcs, leaving->m_listSlot, static_cast<const TopoArc*>(leaving));
    if (slot < m_arcs.size()) {
        ++slot;
    } else {
        slot = std::min<std::size_t>(static_cast<std::size_t>(leaving->m_listSlot) + 1, m_arcs.size());
        while (slot > 0 && m_arcs[slot - 1] != leaving)
            --slot;
    }
    if (slot == 0)
        return piece;
    if (m_splitMerge->lendsFeatureLists)
        lendFeatureList(kept, leaving);
    takeOverDuplicate(kept, leaving);
    removeArcFromNodeSpoke(leaving);
    m_arcs[slot - 1] = nullptr;
    ++holes;
    ++m_splitMergedDuplicates;
    TopoArc::destroyArc(leaving);
    return kept == piece ? piece : nullptr;
}

namespace {

// Whether a line made from the arc's nodes is the arc's own line again:
// two points at its nodes (pointsAtNodes), in a plain line as the split
// makes it (room for two). Taken into its callers: a batch of cuts asks it
// for every arc it cuts.
__attribute__((always_inline)) inline bool lineIsAtNodes(const TopoArc* arc)
{
    const Geometries::LineString* line = arc->getHeldLineString();
    if (line == nullptr || line->getPointsCount() != 2 || line->getPoints().capacity() != 2)
        return false;
    return pointsAtNodes(line->getPoint(0), line->getPoint(1), arc->getStartNode(), arc->getEndNode()) &&
        line->getSRID() == 0;
}

} // namespace

void Topology::keepLineAtNodes(TopoArc* piece)
{
    if (!lineIsAtNodes(piece))
        return;
    // The line is what a new two-vertex piece would get: it goes to the
    // next pieces unless it carries a prepared envelope.
    const Geometries::LineString* line = piece->getHeldLineString();
    Geometries::LineString* held = piece->m_line.get();
    if (line->getPreparedEnvelope() == nullptr && SpareLines::keep(held))
        piece->setLineStringDirectly(nullptr);
    else
        piece->setLineString(nullptr, true);
    piece->m_lineAtNodes = true;
    m_linesAtNodes = true;
}

Geometries::LineString* Topology::takeLineAtNodes(TopoArc* arc)
{
    // A line of the class and state a new two-vertex line has, so that
    // whoever takes it holds what a new line would give.
    const Geometries::LineString* line = arc != nullptr ? arc->getHeldLineString() : nullptr;
    if (line == nullptr || line->getGeometryType() != Geometries::GeometryType_LineString ||
        line->getPreparedEnvelope() != nullptr || !lineIsAtNodes(arc))
        return nullptr;
    Geometries::LineString* taken = arc->m_line.get();
    arc->setLineStringDirectly(nullptr);
    arc->m_lineAtNodes = true;
    return taken;
}

namespace {

// The fewest entities to move that make the move worth its pass.
const std::size_t kRelocatedEntitiesAtLeast = 65536;

} // namespace

void Topology::releaseFreeHeapPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A mosaic's split makes millions of pieces and nodes, and the duplicate
// step leaves about one in eight of them: the rest were freed one by one,
// and their slots lie all over the pool's blocks, next to the entities that
// stay, where no later step of the build (the faces, which take their
// memory from the heap) reuses them. The entities made by the split are
// the topology's own (no caller holds them), so they move into new blocks,
// keeping everything but their address, and the emptied blocks go back.
// Every pointer to them is rewritten in place: the lists keep their order,
// the arc and node trees their shape (so that their searches answer as
// before), the spokes their order.
void Topology::relocateSplitEntities(std::uint64_t firstSerial)
{
    if (firstSerial == 0 || !m_deferredArcMoves.empty() || m_pendingArcOrder != nullptr || !m_simpleNodes.empty() ||
        !m_netPolygons.empty() || !m_arcSegmentList.empty() || m_listEditDepth > 0)
        return;
    // Old and new addresses, sorted by the old ones for the trees.
    std::vector<std::pair<TopoNode*, TopoNode*> > movedNodes;
    std::vector<std::pair<TopoArc*, TopoArc*> > movedArcs;
    // The split's own entities: made since the serial, in a slot of the pool
    // (and plain nodes, whose type the move keeps).
    const auto movesNode = [&](const TopoNode* node) {
        return node != nullptr && node->getSerial() >= firstSerial && typeid(*node) == typeid(TopoNode) &&
               m_entityPool.owns(node);
    };
    const auto movesArc = [&](const TopoArc* arc) {
        return arc != nullptr && arc->getSerial() >= firstSerial && m_entityPool.owns(arc);
    };
    // The passes below follow the lists, not the entities' places in the
    // pool (the arc list is sorted by layer and id by now): each entry's
    // loads are asked for a few entries ahead.
    std::size_t nodeCount = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (i + EntityPrefetch::kStride < m_nodes.size())
            EntityPrefetch::touch(m_nodes[i + EntityPrefetch::kStride]);
        nodeCount += movesNode(m_nodes[i]) ? 1 : 0;
    }
    std::size_t arcCount = 0;
    for (std::size_t i = 0; i < m_arcs.size(); ++i) {
        if (i + EntityPrefetch::kStride < m_arcs.size())
            EntityPrefetch::arcObject(m_arcs[i + EntityPrefetch::kStride]);
        arcCount += movesArc(m_arcs[i]) ? 1 : 0;
    }
    // Only a large pool's blocks are worth it: the new blocks come on top of
    // the old ones for a moment, which a small topology would feel most.
    if (nodeCount + arcCount < kRelocatedEntitiesAtLeast || m_entityPool.mappedBlockCount() == 0)
        return;
    // The heap's free pages (the split's lines and tables) go back first,
    // so that the new blocks do not come on top of them.
    releaseFreeHeapPages();
    // The entities move in two rounds, and the old blocks the first one
    // empties go back at its end: its new blocks come on top of all the old
    // ones, the second round's on top of what is left of them. The first
    // round moves a third: each round's end walks the free slots of the
    // blocks still held, and a third already brings the peak to what the
    // second round holds.
    const std::size_t firstRound = (nodeCount + arcCount) / 3 + 1;
    movedNodes.reserve(nodeCount);
    movedArcs.reserve(arcCount);
    const auto remap = [](auto& moved) {
        std::sort(moved.begin(), moved.end());
        return [&moved](auto* entity) {
            auto found = std::lower_bound(moved.begin(), moved.end(), std::make_pair(entity, decltype(entity)(nullptr)));
            return found != moved.end() && found->first == entity ? found->second : entity;
        };
    };
    // The node removals still waiting for the node index's next use (a
    // live index, as under a fuzzy tolerance, after the pseudo-node pass:
    // mostly never made) name deleted nodes, whose addresses no node holds
    // now: each finds its entry by its point and that address. They wait
    // on unless a moved node takes one of those addresses, which would make
    // its entry one a removal could find.
    std::vector<std::uintptr_t> waiting;
    waiting.reserve(m_pendingNodeRemovals.size());
    for (const PendingNodeRemoval& removal : m_pendingNodeRemovals)
        waiting.push_back(removal.node & ~std::uintptr_t(1));
    std::sort(waiting.begin(), waiting.end());
    const auto takesWaitingAddress = [&waiting](const std::vector<std::pair<TopoNode*, TopoNode*> >& moved) {
        for (const std::pair<TopoNode*, TopoNode*>& move : moved)
            if (std::binary_search(waiting.begin(), waiting.end(), reinterpret_cast<std::uintptr_t>(move.second)))
                return true;
        return false;
    };
    std::size_t nodeAt = 0;
    std::size_t arcAt = 0;
    for (std::size_t room = firstRound; nodeAt < m_nodes.size() || arcAt < m_arcs.size();
         room = std::numeric_limits<std::size_t>::max()) {
        m_entityPool.beginFreshBlocks();
        for (; room != 0 && nodeAt < m_nodes.size(); ++nodeAt) {
            EntityPrefetch::nodesAhead(m_nodes, nodeAt, EntityPrefetch::kSpokes);
            TopoNode*& node = m_nodes[nodeAt];
            if (!movesNode(node))
                continue;
            TopoNode* moved = new (m_entityPool) TopoNode(*node, TopoNode::Relocation());
            for (TopoArc* spoke : moved->m_arcSpokes) {
                if (spoke->m_startNode == node)
                    spoke->m_startNode = moved;
                if (spoke->m_endNode == node)
                    spoke->m_endNode = moved;
            }
            movedNodes.emplace_back(node, moved);
            delete node;
            node = moved;
            --room;
        }
        for (; room != 0 && arcAt < m_arcs.size(); ++arcAt) {
            EntityPrefetch::endSpokeListsAhead(m_arcs, arcAt);
            TopoArc*& arc = m_arcs[arcAt];
            if (!movesArc(arc))
                continue;
            TopoArc* moved = new (m_entityPool) TopoArc(*arc, TopoArc::Relocation());
            for (TopoNode* end : {moved->m_startNode, moved->m_endNode}) {
                if (end == nullptr)
                    continue;
                for (TopoArc*& spoke : end->m_arcSpokes)
                    if (spoke == arc)
                        spoke = moved;
            }
            movedArcs.emplace_back(arc, moved);
            delete arc;
            arc = moved;
            --room;
        }
        m_entityPool.endFreshBlocks();
        // A later round's new blocks may take the addresses of blocks this
        // round let go: the trees learn each round's moves at its end.
        m_arcTree.remapIds(remap(movedArcs));
        if (!waiting.empty() && takesWaitingAddress(movedNodes)) {
            applyNodeRemovals();
            std::vector<std::uintptr_t>().swap(waiting);
        }
        m_nodeTree.remapIds(remap(movedNodes));
        // The node cells count the nodes by their old addresses.
        if (!movedNodes.empty())
            m_nodeCells.stop();
        movedArcs.clear();
        movedNodes.clear();
    }
}

// ---- Early joins ----------------------------------------------------------------------------
//
// Nearly every node a mosaic's split makes lies inside a boundary two faces
// share, between two merged pieces; the duplicate step's pseudo-node pass
// joins them all away again, from the back of the node list, keeping each
// node's first spoke. The joins along one run of such nodes (a chain of
// shared segments between two nodes where three faces or more meet) depend
// on nothing outside the run: once no piece can come to any of its nodes
// any more, the split makes them at once, in the order the pass would (the
// nodes' creation order from the last), with the same steps, and deletes
// the absorbed pieces and the joined nodes there and then instead of
// keeping them all until the pass.
//
// Only the ends of the run see anything else. Each is left with three
// spokes or more that no later step before the pass removes, so the pass
// never joins there; a join whose absorbed piece reached an end moves the
// survivor to the end of that node's spokes, and the pass's joins at the
// node's other runs move theirs: the last such move of each run decides
// where its arc stands, so the pass makes it again when it reaches the node
// that join was made at. Nothing before the pass reads the order of those
// spokes. A ring of such nodes with no end (an island's boundary with the
// one face round it) is joined at every node but the oldest, which the pass
// comes to last and passes over, its one arc being closed by then.
// The redundant-vertex step, which comes between and passes over two-point
// arcs, must leave the survivor as it is: a run whose line that step would
// change is left to the pass.

namespace {

// The nodes a join pass has met: the runs of one slot's pieces meet a
// handful, which a walk over a short array finds sooner than a hash table
// is set up; past kFew of them an open-addressed table of node addresses
// takes over, in room kept from pass to pass (no node is freed while the
// pass collects its runs).
class SeenNodes {
public:
    explicit SeenNodes(std::vector<const TopoNode*>& room) : m_table(room) {}

    // Whether the node is new; it is held from now on.
    bool insert(const TopoNode* node)
    {
        if (!m_hashed) {
            if (inFew(node))
                return false;
            if (m_count < kFew) {
                m_few[m_count++] = node;
                return true;
            }
            rebuild(kFirstTable);
        }
        std::size_t at = find(node);
        if (m_table[at] == node)
            return false;
        if (4 * (m_count + 1) > 3 * m_table.size()) {
            rebuild(2 * m_table.size());
            at = find(node);
        }
        m_table[at] = node;
        ++m_count;
        return true;
    }
    bool contains(const TopoNode* node) const { return m_hashed ? m_table[find(node)] == node : inFew(node); }

private:
    bool inFew(const TopoNode* node) const { return std::find(m_few, m_few + m_count, node) != m_few + m_count; }
    // The slot of the node, or the empty one where it goes.
    std::size_t find(const TopoNode* node) const
    {
        const std::size_t mask = m_table.size() - 1;
        std::uint64_t hash = reinterpret_cast<std::uintptr_t>(node) * 0x9E3779B97F4A7C15ULL;
        std::size_t at = static_cast<std::size_t>(hash >> 32) & mask;
        while (m_table[at] != nullptr && m_table[at] != node)
            at = (at + 1) & mask;
        return at;
    }
    // Enters every node held into a table of the given size (a power of
    // two).
    void rebuild(std::size_t size)
    {
        std::vector<const TopoNode*> held;
        if (m_hashed) {
            held.reserve(m_count);
            for (const TopoNode* node : m_table)
                if (node != nullptr)
                    held.push_back(node);
        } else {
            held.assign(m_few, m_few + m_count);
        }
        m_table.assign(size, nullptr);
        m_hashed = true;
        for (const TopoNode* node : held)
            m_table[find(node)] = node;
    }
    static constexpr std::size_t kFew = 24;
    // The first table's size: a power of two, over four times kFew.
    static constexpr std::size_t kFirstTable = 128;
    const TopoNode* m_few[kFew];
    std::size_t m_count = 0;
    bool m_hashed = false;
    std::vector<const TopoNode*>& m_table;
};

TopoNode* chainFarEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

template <class T>
std::size_t chainListSlot(const AlgorithmVectorT<T*>& list, std::size_t hint, const T* item)
{
    if (hint < list.size() && list[hint] == item)
        return hint;
    const std::size_t top = std::min(hint, list.size());
    for (std::size_t i = top; i > 0 && top - i < 256; --i)
        if (list[i - 1] == item)
            return i - 1;
    const auto found = std::find(list.begin(), list.end(), item);
    return static_cast<std::size_t>(found - list.begin());
}

// The box of the points, or false when a coordinate is not finite: the
// duplicate step's envelope test is then not known to tell the arcs apart.
template <class PointAt>
bool boxOfPoints(std::size_t n, PointAt pointAt, double box[4])
{
    box[0] = box[2] = std::numeric_limits<double>::infinity();
    box[1] = box[3] = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = pointAt(i);
        const double x = p.getX();
        const double y = p.getY();
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        box[0] = std::min(box[0], x);
        box[1] = std::max(box[1], x);
        box[2] = std::min(box[2], y);
        box[3] = std::max(box[3], y);
    }
    return true;
}

bool chainBox(const Point* const* points, std::size_t n, double box[4])
{
    return boxOfPoints(n, [points](std::size_t i) -> const Point& { return *points[i]; }, box);
}

// The box of the arc's points, read without making the line of a piece
// that keeps it at its nodes.
bool arcBox(const TopoArc* arc, double box[4])
{
    return boxOfPoints(arc->getPointsCount(), [arc](std::size_t i) -> const Point& { return arc->getPoint(i); }, box);
}

// Whether the duplicate step could take two arcs between the same nodes
// for duplicates: it tests their envelopes first, equal or (with its
// tolerance) each side closer than the tolerance, so arcs whose boxes
// differ more are never merged.
bool sameBoxes(const double a[4], const double b[4], double tolerance)
{
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3])
        return true;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - b[i]) < tolerance))
            return false;
    return true;
}

bool chainToldApart(const TopoNode* const* ends, const Point* const* points, std::size_t n, const TopoNode* first,
                    const TopoNode* last, double tolerance)
{
    // The survivor of the run's joins runs from ends[0] to ends[1]: the
    // duplicate step compares it with every other arc between those two
    // nodes (a closed one at either of them included), and merges none
    // whose box differs from it.
    double box[4];
    if (!chainBox(points, n, box))
        return false;
    for (int e = 0; e < 2; ++e) {
        for (const TopoArc* spoke : ends[e]->getArcSpokes()) {
            const TopoNode* far = chainFarEnd(spoke, ends[e]);
            // The run's own first and last pieces.
            if (far == first || far == last || (far != ends[0] && far != ends[1]))
                continue;
            double other[4];
            if (!arcBox(spoke, other) || sameBoxes(box, other, tolerance))
                return false;
        }
    }
    return true;
}

} // namespace

bool Topology::splitChainNode(const TopoNode* node, const SplitPairCounts& counts, std::uint64_t runFirstSerial,
                              const TopoArc* counted) const
{
    // The tests that read the node and its spokes first, the tables last.
    if (node == nullptr || node->getArcSpokeSize() != 2)
        return false;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke == nullptr || spoke->getSerial() < runFirstSerial || spoke->getPointsCount() != 2 ||
            spoke->getStartNode() == nullptr || spoke->getEndNode() == nullptr ||
            spoke->getStartNode() == spoke->getEndNode())
            return false;
    // The tables' slots lie anywhere in them: they are asked for at once,
    // before the node's last test reads its arcs' feature lists.
    const std::uint64_t endKey = SplitPairCounts::endKeyOf(node->getPoint());
    counts.prefetchEndKey(endKey);
    std::uint64_t pairKeys[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        const TopoArc* spoke = node->getSpoke(i);
        if (spoke != counted) {
            pairKeys[i] = SplitPairCounts::keyOf(spoke->getPoint(0), spoke->getPoint(1));
            counts.prefetchKey(pairKeys[i]);
        }
    }
    if (!isPsudoNode(node) || !counts.settledAt(endKey))
        return false;
    // The counts do not change through the split, nor a piece's two points
    // before it is joined: a count read once holds.
    for (std::size_t i = 0; i < 2; ++i)
        if (node->getSpoke(i) != counted && counts.countOf(pairKeys[i]) != 2)
            return false;
    return true;
}

bool Topology::splitChainEnd(const TopoNode* node, const SplitPairCounts& counts) const
{
    if (node == nullptr || node->getArcSpokeSize() < 3 || !counts.settled(node->getPoint()))
        return false;
    const AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    for (std::size_t i = 0; i < spokes.size(); ++i) {
        const TopoArc* spoke = spokes[i];
        // A closed spoke is a run already joined round from the node (a
        // spike of three points is relinked by the split instead).
        if (spoke == nullptr || spoke->getStartNode() == nullptr || spoke->getEndNode() == nullptr ||
            spoke->getPointsCount() < 2 || (spoke->getStartNode() == spoke->getEndNode() && spoke->getPointsCount() < 4))
            return false;
        if (counts.count(spoke->getStartPoint(), spoke->getEndPoint()) > 2)
            return false;
        // No two spokes that the duplicate step could merge: two spokes to
        // one node are told apart by their boxes.
        const TopoNode* far = chainFarEnd(spoke, node);
        for (std::size_t j = 0; j < i; ++j) {
            if (chainFarEnd(spokes[j], node) != far)
                continue;
            double a[4];
            double b[4];
            if (!arcBox(spoke, a) || !arcBox(spokes[j], b) || sameBoxes(a, b, duplicateArcsTolerance()))
                return false;
        }
    }
    return true;
}

void Topology::joinSettledChains(IntersectionRun& run, const SplitPairCounts& counts, std::uint64_t runFirstSerial,
                                 std::vector<TopoNode*>& settled, std::size_t& arcHoles, std::size_t& nodeHoles)
{
    // The pass joins with this style.
    const unsigned char style = m_parameters.linkArcStyle;
    m_parameters.linkArcStyle = static_cast<unsigned char>(style | 0x8);
    typedef IntersectionRun::JoinBuffers::Chain Chain;
    IntersectionRun::JoinBuffers& buffers = run.joinBuffers();
    std::vector<TopoNode*>& nodes = buffers.nodes;
    std::vector<Chain>& chains = buffers.chains;
    std::vector<const Point*>& points = buffers.points;
    nodes.clear();
    chains.clear();
    points.clear();
    SeenNodes seen(buffers.seen);
    // Every run is found before any join: a join deletes nodes.
    const auto collect = [&](TopoNode* from) {
        if (!seen.insert(from))
            return;
        const std::size_t first = nodes.size();
        Chain chain{first, 0, {nullptr, nullptr}};
        bool valid = true;
        bool ring = false;
        // The nodes of side 0 come in reverse: the run is listed in its
        // order, from ends[0] to ends[1].
        for (int side = 0; side < 2 && valid && !ring; ++side) {
            if (side == 1) {
                std::reverse(nodes.begin() + static_cast<std::ptrdiff_t>(first), nodes.end());
                nodes.push_back(from);
            }
            const TopoNode* at = from;
            const TopoArc* arc = from->getSpoke(static_cast<std::size_t>(side));
            while (true) {
                TopoNode* next = chainFarEnd(arc, at);
                if (next == from) {
                    // A ring of such nodes (the boundary of an island with
                    // the one face round it), met on the first side: it has
                    // no ends.
                    ring = true;
                    break;
                }
                // The arc came from a node of the run: it counts two.
                if (!splitChainNode(next, counts, runFirstSerial, arc)) {
                    chain.ends[side] = next;
                    break;
                }
                if (!seen.insert(next)) {
                    valid = false;
                    break;
                }
                nodes.push_back(next);
                arc = next->getSpoke(0) == arc ? next->getSpoke(1) : next->getSpoke(0);
                at = next;
            }
        }
        if (ring) {
            // In ring order from the start, which leads.
            std::reverse(nodes.begin() + static_cast<std::ptrdiff_t>(first), nodes.end());
            nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(first), from);
        }
        chain.count = nodes.size() - first;
        if (ring) {
            // The pass joins at every node of the ring but the one it comes
            // to last (the oldest), where the one arc left is closed: the
            // line of the arc runs round from there.
            std::size_t oldest = first;
            for (std::size_t k = first; k < nodes.size(); ++k)
                if (nodes[k]->getSerial() < nodes[oldest]->getSerial())
                    oldest = k;
            points.clear();
            for (std::size_t k = 0; k <= chain.count; ++k)
                points.push_back(&nodes[first + (oldest - first + k) % chain.count]->getPoint());
            valid = chain.count >= 3 && keepsAllVertices(points);
        } else {
            // A run from a node back to it (a face that meets the rest at
            // one node only) closes there: at least three pieces round.
            const bool loop = chain.ends[0] == chain.ends[1];
            valid = valid && (!loop || chain.count >= 2) && splitChainEnd(chain.ends[0], counts) &&
                    (loop || splitChainEnd(chain.ends[1], counts));
            if (valid) {
                points.clear();
                points.push_back(&chain.ends[0]->getPoint());
                for (std::size_t k = first; k < nodes.size(); ++k)
                    points.push_back(&nodes[k]->getPoint());
                points.push_back(&chain.ends[1]->getPoint());
                valid = keepsAllVertices(points);
            }
        }
        if (valid)
            chains.push_back(chain);
        else
            nodes.resize(first);
    };
    for (TopoNode* node : settled) {
        // Only nodes of a run are seen, and nothing changes while the runs
        // are collected: a node seen is one of a run collected already.
        if (seen.contains(node))
            continue;
        if (splitChainNode(node, counts, runFirstSerial)) {
            collect(node);
            continue;
        }
        for (TopoArc* spoke : node->getArcSpokes()) {
            TopoNode* next = spoke == nullptr ? nullptr : chainFarEnd(spoke, node);
            if (next != nullptr && next != node && !seen.contains(next) && splitChainNode(next, counts, runFirstSerial))
                collect(next);
        }
    }
    settled.clear();

    const bool linesFreedBefore = m_absorbedLinesFreed;
    m_absorbedLinesFreed = true;
    // The arcs of a run at its ends that a join moved there, with the
    // serial number of the node of the last such join.
    typedef IntersectionRun::JoinBuffers::EndMove EndMove;
    std::vector<EndMove>& endMoves = buffers.endMoves;
    for (const Chain& chain : chains) {
        TopoNode** const begin = nodes.data() + chain.first;
        if (chain.ends[0] != nullptr) {
            // The joins of the runs before may have changed the ends: each
            // must still be one, and the duplicate step must tell the
            // survivor from every other arc between them.
            points.clear();
            points.push_back(&chain.ends[0]->getPoint());
            for (std::size_t k = 0; k < chain.count; ++k)
                points.push_back(&begin[k]->getPoint());
            points.push_back(&chain.ends[1]->getPoint());
            if (!splitChainEnd(chain.ends[0], counts) ||
                (chain.ends[1] != chain.ends[0] && !splitChainEnd(chain.ends[1], counts)) ||
                !chainToldApart(chain.ends, points.data(), points.size(), begin[0], begin[chain.count - 1],
                                duplicateArcsTolerance()))
                continue;
        }
        std::sort(begin, begin + chain.count,
                  [](const TopoNode* a, const TopoNode* b) { return a->getSerial() > b->getSerial(); });
        endMoves.clear();
        // A ring (no ends) keeps its oldest node, which the pass passes over.
        const std::size_t joins = chain.ends[0] == nullptr ? chain.count - 1 : chain.count;
        for (std::size_t k = 0; k < joins; ++k) {
            TopoNode* node = begin[k];
            TopoArc* kept = node->getSpoke(0);
            TopoArc* absorbed = node->getSpoke(1);
            const TopoArc* second = absorbed;
            const TopoNode* far[2] = {chainFarEnd(kept, node), chainFarEnd(absorbed, node)};
            if (linkArcs(kept, absorbed, node) == nullptr)
                break;
            // The absorbed piece's other end: the survivor goes to the end
            // of its spokes there (which the pass's move settles), unless
            // it was there already (the join that closes a run round to
            // its node).
            const bool swapped = absorbed != second;
            const TopoNode* reached = far[swapped ? 0 : 1];
            TopoNode* end = reached == nullptr ? nullptr
                            : reached == chain.ends[0] ? chain.ends[0]
                            : reached == chain.ends[1] ? chain.ends[1]
                                                       : nullptr;
            if (end != nullptr) {
                endMoves.erase(std::remove_if(endMoves.begin(), endMoves.end(),
                                              [&](const EndMove& m) { return m.arc == absorbed; }),
                               endMoves.end());
                if (far[swapped ? 1 : 0] != end)
                    endMoves.push_back(EndMove{end, kept, node->getSerial()});
            }
            removeFromTopoNodeTree(node);
            if (m_parameters.memoryLinkFIDs) {
                kept->unionLinkFIDs(absorbed, m_parameters.mainIDNormalize);
                kept->unionNameIDs(absorbed, m_parameters.mainIDNormalize);
                TopologyUtil::normalizeArcAttribute(kept, absorbed);
            }
            removeFromArcTree(absorbed);
            removeArcFromNodeSpoke(absorbed);
            std::size_t arcSlot = risingSlotPlace(m_arcs, absorbed->m_listSlot, static_cast<const TopoArc*>(absorbed));
            if (arcSlot == m_arcs.size())
                arcSlot = chainListSlot(m_arcs, static_cast<std::size_t>(absorbed->m_listSlot), absorbed);
            if (arcSlot < m_arcs.size()) {
                m_arcs[arcSlot] = nullptr;
                ++arcHoles;
            }
            ++m_splitJoinedArcs;
            TopoArc::destroyArc(absorbed);
            run.forgetNode(node);
            std::size_t nodeSlot = risingSlotPlace(m_nodes, node->m_listSlot, static_cast<const TopoNode*>(node));
            if (nodeSlot == m_nodes.size())
                nodeSlot = chainListSlot(m_nodes, static_cast<std::size_t>(node->m_listSlot), node);
            if (nodeSlot < m_nodes.size()) {
                m_nodes[nodeSlot] = nullptr;
                ++nodeHoles;
            }
            TopoNode::destroyTopoNode(node);
        }
        // Each join leaves one arc fewer: the arcs moved to an end are the
        // run's arc at the end of the joins.
        for (const EndMove& m : endMoves)
            m_splitJoinMoves.push_back(SplitJoinMove{m.end, m.arc, m.serial});
    }
    m_absorbedLinesFreed = linesFreedBefore;
    m_parameters.linkArcStyle = style;
}

bool Topology::keepsAllVertices(const std::vector<const Point*>& points) const
{
    // What the step's vertex test finds to remove: a vertex within the
    // tolerance of the next, or one that repeats an end.
    const double tolerance = m_parameters.redundancyVertexTolerance;
    const double squaredTolerance = tolerance * tolerance;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (Point::Distance(*points[i], *points[i + 1], false) <= squaredTolerance)
            return false;
    return n < 3 || (!(*points[n - 2] == *points[n - 1]) && !(*points[1] == *points[0]));
}

void Topology::moveSplitJoinSpokes(std::uint64_t after)
{
    while (m_splitJoinMovesMade < m_splitJoinMoves.size() && m_splitJoinMoves[m_splitJoinMovesMade].serial > after) {
        const SplitJoinMove& move = m_splitJoinMoves[m_splitJoinMovesMade++];
        AlgorithmVectorT<TopoArc*>& spokes = move.node->getArcSpokes();
        const auto found = std::find(spokes.begin(), spokes.end(), move.arc);
        if (found == spokes.end())
            continue;
        spokes.erase(found);
        spokes.push_back(move.arc);
    }
}

void Topology::endSplitJoins()
{
    moveSplitJoinSpokes(0);
    std::vector<SplitJoinMove>().swap(m_splitJoinMoves);
    m_splitJoinMovesMade = 0;
    m_splitJoinedArcs = 0;
}

void Topology::makeLinesOfPieces()
{
    if (!m_linesAtNodes)
        return;
    m_linesAtNodes = false;
    TopoEntityPool* pool = poolOfLinesMadeOfNodes();
    for (TopoArc* arc : m_arcs)
        if (arc != nullptr && arc->m_lineAtNodes)
            arc->makeLineFromNodes(2, pool);
}

TopoEntityPool* Topology::poolOfLinesMadeOfNodes()
{
    return m_arcs.size() < kPooledLinesArcsBelow ? &m_linePool : nullptr;
}

} // namespace Algorithm
} // namespace Vel
