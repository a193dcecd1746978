// The segment pair tests of the intersection steps: crossings, collinear
// overlaps and near misses, recorded as split points of the segments.

#include "topology/Topology/IntersectionRun.h"
#include "index/BoxPairGrid.h"
#include "topology/SmallStableSort.h"
#include "topology/Topology/PairShortcuts.h"

#include <Algorithm/locate/CGAlgorithms.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstddef>
#include <limits>
#include <utility>


namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Segment intersections run in a frame moved to the first segment's start
// and scaled by 10^6, which keeps large map coordinates precise.
const double kFrameScale = 1000000.0;
const double kFrameBackScale = 0.000001;

// The spokes a node made for a split point is given room for: a node of a
// boundary two faces share holds two, and three while a piece merges with
// its twin (see Topology::addSplitPieces); a junction of three faces three.
const std::size_t kSplitNodeSpokes = 3;

bool contains(const SegmentBoxIndex::Box& box, const Point& p)
{
    return p.getX() >= box.minX && p.getX() <= box.maxX && p.getY() >= box.minY && p.getY() <= box.maxY;
}

Envelope envelopeOf(const SegmentBoxIndex::Box& box)
{
    return Envelope(box.minX, box.minY, box.maxX, box.maxY);
}

// The end point of the segment nearer to p; the end on a tie.
const Point& nearerEnd(const LineSegment& s, const Point& p)
{
    return Point::Distance(s.getStart(), p, false) < Point::Distance(s.getEnd(), p, false) ? s.getStart() : s.getEnd();
}

double squaredDistanceToLine(const Point& a, const Point& b, const Point& p)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, p, true, false, GeometryAlgorithm::GeoALG_ZERO);
}

// Points this close to a segment's line count as on it: a few units in the
// last place of the largest coordinate of the pair, the error of computing
// the vertices themselves (after a rotation or a change of projection, a
// vertex meant to lie on a neighbour's edge lies that far beside it).
const double kRoundingUlps = 4.0;

double roundingReach(const LineSegment& a, const LineSegment& b)
{
    double largest = 1.0;
    for (const Point* p : {&a.getStart(), &a.getEnd(), &b.getStart(), &b.getEnd()})
        largest = std::max(largest, std::max(std::fabs(p->getX()), std::fabs(p->getY())));
    return kRoundingUlps * std::numeric_limits<double>::epsilon() * largest;
}

// Whether p lies on the line of the segment: exactly by the sign of the
// orientation determinant, or within reach.
bool onLine(const LineSegment& s, const Point& p, double reach)
{
    return CGAlgorithms::orientationIndex(s.getStart(), s.getEnd(), p) == 0 ||
           squaredDistanceToLine(s.getStart(), s.getEnd(), p) <= reach * reach;
}

// Whether p lies on the segment away from its end points: on its line,
// within its box widened by reach, and farther than reach from both ends
// (an end that close is the segment's own end, for node fitting to join).
bool liesInside(const LineSegment& s, const SegmentBoxIndex::Box& box, const Point& p, double reach)
{
    const double reach2 = reach * reach;
    return contains(SegmentBoxIndex::expanded(box, reach), p) && onLine(s, p, reach) &&
           Point::Distance(s.getStart(), p, false) > reach2 && Point::Distance(s.getEnd(), p, false) > reach2;
}

// The end point of one segment that lies on the other while its other end
// does not (b's ends first); null when there is none. Two segments that are
// not collinear meet in one point at most, so the end point is where they
// meet. The parametric intersection can miss it by rounding: the parameter
// comes out a unit in the last place short of 0 or 1, and the point lands
// beside the vertex, or just beyond the segment (then no hit at all without
// a tolerance). Either way the other arc would be split at a second node a
// rounding error beside the vertex's (or not at all), the arcs between the
// two would have no direction to sort them by at their nodes, and the faces
// round the vertex would not close.
const Point* touchingEnd(const LineSegment& a, const SegmentBoxIndex::Box& boxA, const LineSegment& b,
                         const SegmentBoxIndex::Box& boxB)
{
    const double reach = roundingReach(a, b);
    if (liesInside(a, boxA, b.getStart(), reach) && !onLine(a, b.getEnd(), reach))
        return &b.getStart();
    if (liesInside(a, boxA, b.getEnd(), reach) && !onLine(a, b.getStart(), reach))
        return &b.getEnd();
    if (liesInside(b, boxB, a.getStart(), reach) && !onLine(b, a.getEnd(), reach))
        return &a.getStart();
    if (liesInside(b, boxB, a.getEnd(), reach) && !onLine(b, a.getStart(), reach))
        return &a.getEnd();
    return nullptr;
}

LineSegment::IntersectionLocation locationOf(const LineSegment& s, const Point& p)
{
    return p == s.getStart() || p == s.getEnd() ? LineSegment::AtEndPoint : LineSegment::InsideSegment;
}

// A cover to widen box by box.
SegmentBoxIndex::Box emptyCover()
{
    const double inf = std::numeric_limits<double>::infinity();
    return SegmentBoxIndex::Box{inf, inf, -inf, -inf};
}

// Widens the cover to the box. A box with a coordinate that is not a number
// makes it the whole plane: the search with the cover must reach every node
// the box's own search reaches, and comparisons with such a box succeed
// where a finite cover's might not.
void widen(SegmentBoxIndex::Box& cover, const SegmentBoxIndex::Box& b)
{
    // One test of the four (the search covers of a run widen box by box).
    if (static_cast<int>(std::isnan(b.minX)) | static_cast<int>(std::isnan(b.minY)) |
        static_cast<int>(std::isnan(b.maxX)) | static_cast<int>(std::isnan(b.maxY))) {
        const double inf = std::numeric_limits<double>::infinity();
        cover = SegmentBoxIndex::Box{-inf, -inf, inf, inf};
        return;
    }
    cover.minX = std::min(cover.minX, b.minX);
    cover.minY = std::min(cover.minY, b.minY);
    cover.maxX = std::max(cover.maxX, b.maxX);
    cover.maxY = std::max(cover.maxY, b.maxY);
}

std::size_t segmentsOf(const TopoArc* arc)
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return 0;
    const std::size_t n = arc->getPointsCount();
    return n < 2 ? 0 : n - 1;
}

// The mean number of segments an arc from which a full run first looks for
// the arcs that come near no other arc.
const std::size_t kSegmentsForArcSearch = 4;

// An arc's first vertex and its number of segments (none: no vertex), read
// once for the passes of a full run's loading: the arc and its line lie
// apart from each other and from the other arcs', and each pass that went
// to them again missed the cache for both, arc after arc.
struct ArcLine {
    const Point* vertices;
    std::size_t segments;
};

ArcLine lineOf(const TopoArc* arc)
{
    const std::size_t segments = segmentsOf(arc);
    return ArcLine{segments == 0 ? nullptr : arc->getLineString()->getPoints().data(), segments};
}

// How many arcs of a leaf group sift the boxes found for the group together
// (see intersectArcs).
const std::size_t kSiftBlock = 4;
// The least number of arcs in a group for the blocks to sift first.
const std::size_t kSiftBlockArcs = 8;

// The fewest segments of a full run whose index keeps its leaves in four
// bytes rather than sixteen: below this the twelve bytes saved a segment
// come to less than 400 KB, and the quantized leaves cost the packing
// and every search more (the seam round trip of a cadastral grid, 6,300
// segments: 2.1M instructions of 66.4M).
const std::size_t kQuantizedSegmentsAtLeast = std::size_t(1) << 15;

// Whether each arc comes near another arc of the list. An arc whose box,
// widened by three tolerances and by far more than the rounding of its
// coordinates, meets no other arc's box widened alike has no segment that a
// pair test, a crossing found on another arc or the snapping of such a
// crossing could reach: no other arc can split it. Every arc counts as near
// when a coordinate is not finite (such a box meets every box).
// As it reads the vertices it takes the centres of the segments' boxes,
// arc after arc in vertex order, into centres, as the packing of the run's
// index takes them (all arcs loaded), each segment's box by
// segmentBox(ends) as the packing works it out; centresTaken tells whether
// it took them all (not when a coordinate is not finite).
template <class SegmentBox>
std::vector<char> nearOtherArcs(const std::vector<ArcLine>& arcs, double tolerance, SegmentBox segmentBox,
                                SegmentBoxIndex::CentreBounds& centres, bool& centresTaken)
{
    std::vector<char> near(arcs.size(), 1);
    std::vector<SegmentBoxIndex::Box> boxes;
    std::vector<std::size_t> positions;
    boxes.reserve(arcs.size());
    positions.reserve(arcs.size());
    const double margin = 3.0 * tolerance;
    centresTaken = false;
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        if (arcs[k].segments == 0)
            continue;
        const Point* const points = arcs[k].vertices;
        const std::size_t n = arcs[k].segments + 1;
        SegmentBoxIndex::Box box = emptyCover();
        double largest = 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = points[i].getX();
            const double y = points[i].getY();
            if (!std::isfinite(x) || !std::isfinite(y))
                return near;
            if (i > 0) {
                const SegmentBoxIndex::Box segment = segmentBox(points + i - 1);
                centres.add(segment.minX, segment.minY, segment.maxX, segment.maxY);
            }
            box.minX = std::min(box.minX, x);
            box.minY = std::min(box.minY, y);
            box.maxX = std::max(box.maxX, x);
            box.maxY = std::max(box.maxY, y);
            largest = std::max(largest, std::max(std::fabs(x), std::fabs(y)));
        }
        boxes.push_back(SegmentBoxIndex::expanded(box, margin + 1e-9 * largest));
        positions.push_back(k);
    }
    centresTaken = true;
    SegmentBoxIndex index;
    index.reserve(boxes.size());
    for (const SegmentBoxIndex::Box& box : boxes)
        index.add(box);
    index.pack();
    // One search per leaf group, with the cover of its boxes (see
    // intersectArcs); each box of the group then looks among those found.
    std::vector<std::uint64_t> found;
    for (std::size_t group = 0; group < boxes.size(); group += SegmentBoxIndex::kLeafGroup) {
        const std::size_t groupEnd = std::min(boxes.size(), group + SegmentBoxIndex::kLeafGroup);
        SegmentBoxIndex::Box cover = emptyCover();
        for (std::size_t at = group; at < groupEnd; ++at)
            widen(cover, index.boxAt(at));
        found.clear();
        index.queryPositions(cover, found);
        for (std::size_t at = group; at < groupEnd; ++at) {
            bool meets = false;
            for (std::size_t k = 0; k < found.size() && !meets; ++k)
                meets = found[k] != at && SegmentBoxIndex::overlaps(index.boxAt(at), index.boxAt(found[k]));
            near[positions[index.idAt(at)]] = meets ? 1 : 0;
        }
    }
    return near;
}

} // namespace

Topology::IntersectionRun::IntersectionRun(Topology& topology, double tolerance, unsigned char mode)
    : m_topology(topology), m_tolerance(tolerance), m_squaredTolerance(tolerance * tolerance), m_mode(mode),
      m_partial(false), m_allNodesRemembered(false)
{
}

// ---- Loading the segments ------------------------------------------------------------

void Topology::IntersectionRun::beginLoading(std::size_t arcCount)
{
    m_arcs.clear();
    m_vertexBases.clear();
    m_restrictions.clear();
    m_tested.clear();
    m_firstKey.assign(1, 0);
    m_slotOfKey.clear();
    m_index.clear();
    m_snapped.clear();
    forgetNodes();
    // Every list with an entry per arc, so that none grows arc by arc.
    m_arcs.reserve(arcCount);
    m_tested.reserve(arcCount);
    m_vertexBases.reserve(arcCount);
    m_restrictions.reserve(arcCount);
    m_firstKey.reserve(arcCount + 1);
}

void Topology::IntersectionRun::addArc(TopoArc* arc, bool tested)
{
    const ArcLine line = lineOf(arc);
    addArc(arc, line.vertices, line.segments, tested);
}

void Topology::IntersectionRun::addArc(TopoArc* arc, const Point* vertices, std::size_t segments, bool tested)
{
    if (segments == 0)
        return;
    const std::uint32_t slot = static_cast<std::uint32_t>(m_arcs.size());
    m_arcs.push_back(arc);
    m_tested.push_back(tested ? 1 : 0);
    m_vertexBases.push_back(reinterpret_cast<std::uintptr_t>(vertices) - m_firstKey.back() * sizeof(Point));
    m_restrictions.push_back(restrictionOf(arc));
    for (std::size_t i = 0; i < segments; ++i)
        m_slotOfKey.push_back(slot);
    m_firstKey.push_back(m_firstKey.back() + segments);
}

void Topology::IntersectionRun::pack(const SegmentBoxIndex::CentreBounds* centres)
{
    // Every box a search passes is tested again against the segment's own
    // box (see box). The index reads those boxes from the vertices as it
    // packs, and never holds them in double.
    const SegmentBoxIndex::BoxSource boxes = [](const void* context, const std::uint32_t* keys, std::size_t n,
                                                SegmentBoxIndex::Box* out) {
        // The keys come in curve order, their vertices from anywhere: all
        // of a batch's are fetched ahead before the first is read.
        const IntersectionRun& run = *static_cast<const IntersectionRun*>(context);
        const Point* starts[SegmentBoxIndex::kBoxBatch];
        for (std::size_t k = 0; k < n; ++k) {
            starts[k] = &run.startOf(keys[k]);
            __builtin_prefetch(starts[k]);
            __builtin_prefetch(starts[k] + 1);
        }
        for (std::size_t k = 0; k < n; ++k)
            out[k] = boxOf(starts[k]);
    };
    // A large run keeps the leaves in four bytes, in steps of their leaf
    // node's cover rounded outward; a smaller one keeps them rounded to
    // float, which its packing and its searches read for less. Both find
    // the same pairs in the same order (the same leaf order and node
    // covers, and the exact boxes decide).
    if (m_slotOfKey.size() >= kQuantizedSegmentsAtLeast)
        m_index.packQuantized(m_slotOfKey.size(), boxes, this, centres);
    else
        m_index.packRounded(m_slotOfKey.size(), boxes, this, centres);
    m_points.reset(m_slotOfKey.size());
}

void Topology::IntersectionRun::initialArcSegments()
{
    m_partial = false;
    const AlgorithmVectorT<TopoArc*>& arcs = m_topology.m_arcs;
    beginLoading(arcs.size());
    std::vector<ArcLine> lines;
    lines.reserve(arcs.size());
    std::size_t keys = 0;
    for (const TopoArc* arc : arcs) {
        lines.push_back(lineOf(arc));
        keys += lines.back().segments;
    }
    // Arcs far from every other arc are left out: they test negative
    // against everything, and a set of separate rings loads nothing. The
    // search costs about what the run costs when arcs have few segments,
    // so it runs only where it can save most of the run.
    std::vector<char> near(arcs.size(), 1);
    // The search reads every vertex: it takes the extent of the segments'
    // centres for the packing on the way, which then reads them once
    // instead of twice. The extent holds only while every arc is near
    // (the keys are then all of the segments it took, in its order).
    SegmentBoxIndex::CentreBounds centres;
    bool centresTaken = false;
    if (keys >= kSegmentsForArcSearch * arcs.size()) {
        near = nearOtherArcs(
            lines, m_tolerance, [](const Point* ends) { return boxOf(ends); }, centres, centresTaken);
        std::size_t nearKeys = 0;
        for (std::size_t k = 0; k < arcs.size(); ++k)
            nearKeys += near[k] ? lines[k].segments : 0;
        centresTaken = centresTaken && nearKeys == keys;
        keys = nearKeys;
    }
    m_slotOfKey.reserve(keys);
    for (std::size_t k = 0; k < arcs.size(); ++k)
        if (near[k])
            addArc(arcs[k], lines[k].vertices, lines[k].segments, true);
    std::vector<ArcLine>().swap(lines);
    pack(centresTaken ? &centres : nullptr);
}

bool Topology::IntersectionRun::initialArcSegments(const AlgorithmVectorT<TopoArc*>& arcs)
{
    m_partial = true;
    // An arc belongs to the topology exactly when it is in the arc index.
    std::vector<TopoArc*> tested;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && arc->m_indexRect.indexed && segmentsOf(arc) > 0)
            tested.push_back(arc);
    if (tested.empty())
        return false;
    TopologySort::sortUniqueBySerial(tested);

    // Every arc that a tested segment, a crossing found on it (within the
    // tolerance of the segment) or the snapping of that crossing (within
    // the tolerance again) can reach; the margin is generous, since extra
    // arcs only add segments that test negative.
    const double margin = m_tolerance > 0.0 ? 3.0 * m_tolerance : 0.0;
    // One search of the arc index with every tested segment's window: in a
    // fan of long thin arcs whose boxes all overlap (lines joined at one
    // point) a search per segment would find every arc of the fan again for
    // each of them. The arcs found that are not tested are then sorted by
    // creation and taken together with the tested ones, so the order the
    // search finds them in does not matter.
    std::vector<RTreeRect> windows;
    for (TopoArc* arc : tested) {
        const LineString& line = *arc->getLineString();
        for (std::size_t i = 0; i + 1 < line.getPointsCount(); ++i) {
            const Point& a = line.getPoint(i);
            const Point& b = line.getPoint(i + 1);
            const double minX = std::min(a.getX(), b.getX()) - margin;
            const double minY = std::min(a.getY(), b.getY()) - margin;
            const double maxX = std::max(a.getX(), b.getX()) + margin;
            const double maxY = std::max(a.getY(), b.getY()) + margin;
            windows.push_back(RTreeRect{{minX, minY}, {maxX, maxY}});
        }
    }
    std::vector<TopoArc*> found;
    std::vector<std::uint32_t> scratch;
    m_topology.ensureArcIndex();
    m_topology.m_arcTree.searchAnyRect(windows, found, scratch);
    // The tested arcs are found too; an arc held twice is kept once.
    TopologyPointerSet<TopoArc> met(tested.size() + found.size());
    for (TopoArc* arc : tested)
        met.insert(arc);
    std::size_t kept = 0;
    for (TopoArc* arc : found)
        if (met.insert(arc))
            found[kept++] = arc;
    found.resize(kept);
    // Sorted by serial read once per find (serials are unique, and each
    // arc is found once).
    std::vector<std::pair<std::uint64_t, TopoArc*> > keyed;
    keyed.reserve(found.size());
    for (TopoArc* arc : found)
        keyed.emplace_back(arc->getSerial(), arc);
    std::sort(keyed.begin(), keyed.end());
    // The found arcs and the tested ones in creation order, each with
    // whether it is tested.
    std::vector<std::pair<TopoArc*, bool> > loaded;
    loaded.reserve(tested.size() + keyed.size());
    auto nextFound = keyed.begin();
    for (TopoArc* arc : tested) {
        for (; nextFound != keyed.end() && nextFound->first < arc->getSerial(); ++nextFound)
            loaded.emplace_back(nextFound->second, false);
        loaded.emplace_back(arc, true);
    }
    for (; nextFound != keyed.end(); ++nextFound)
        loaded.emplace_back(nextFound->second, false);

    // Creation order stands in for list order here: it needs no pass over
    // the whole arc list, and arcs enter the list as they are made. The
    // tested arcs come up in the same order among the loaded ones.
    beginLoading(loaded.size());
    for (const std::pair<TopoArc*, bool>& entry : loaded)
        addArc(entry.first, entry.second);
    pack();
    return true;
}

void Topology::IntersectionRun::initialArcSegments(TopoArc* arc)
{
    m_partial = true;
    beginLoading(1);
    addArc(arc, true);
    m_points.reset(m_slotOfKey.size());
    // A line of one leaf group is searched by a pair loop (see
    // arcSelfIntersection), and without a tolerance no found point is
    // snapped through the index: such a line needs no index.
    if (m_slotOfKey.size() <= SegmentBoxIndex::kLeafGroup && !(m_tolerance > 0.0))
        return;
    // The segments of one line lie together in vertex order already, and
    // the self-intersection pass reads only which segments a search finds
    // (in key order): the sort along the curve would change nothing.
    m_index.reserve(m_slotOfKey.size());
    for (Key key = 0; key < m_slotOfKey.size(); ++key)
        m_index.add(box(key));
    m_index.packInAddedOrder();
}

void Topology::IntersectionRun::releaseIndex()
{
    m_index = SegmentBoxIndex();
    // The pair tests are over: nothing reads a segment by its key again
    // (the split reads the arcs' own lines), so the lists with an entry per
    // segment, and those the tests alone read, go now instead of staying
    // beside every piece the split makes.
    m_slotOfKey = KeySlotTable();
    m_vertexBases = decltype(m_vertexBases)();
    std::vector<const std::set<IdLayerPair>*>().swap(m_restrictions);
    std::vector<char>().swap(m_tested);
    m_snapped.clear();
    std::vector<Key>().swap(m_candidates);
    std::vector<Key>().swap(m_snapCandidates);
    std::vector<std::uint64_t>().swap(m_groupCandidates);
    std::vector<std::uint32_t>().swap(m_nearSegments);
    std::vector<std::uint32_t>().swap(m_boxHits);
    std::vector<NearSegment>().swap(m_groupSegments);
    m_bundles = SegmentBundles();
    m_plainIndex = SegmentBoxIndex();
    std::vector<Key>().swap(m_plainKeys);
    std::vector<const SegmentBundles::Bundle*>().swap(m_groupBundles);
    m_points.settle();
}

// ---- Access -------------------------------------------------------------------------------

void Topology::IntersectionRun::keepSequence(std::size_t slot, SplitPointSequence& sequence,
                                            const PieceBounds& pieces) const
{
    // The slots come in ascending order, and keeping stops at the first
    // sequence past the bound: the kept ones are those of the first slots,
    // so the table of them is no longer than that prefix (a mosaic's run
    // holds a million arcs and keeps a few thousand sequences).
    if (m_keepingStopped || slot >= m_arcs.size())
        return;
    if (m_keptEntries + sequence.size() > kKeptSequenceEntries) {
        m_keepingStopped = true;
        return;
    }
    if (slot >= m_keptSequences.size()) {
        m_keptSequences.resize(slot + 1);
        m_keptPieceRanges.resize(slot + 1);
    }
    m_keptEntries += sequence.size();
    m_keptPieceRanges[slot] = std::make_pair(m_keptPieces.size(), pieces.size());
    m_keptPieces.insert(m_keptPieces.end(), pieces.begin(), pieces.end());
    // The sequence moves here with its buffer, not copied entry by entry:
    // the caller's next sequence gets a buffer of its own. The buffer holds
    // the room createArcPoints reserved (a split point at both ends of every
    // segment, about three times what a sequence holds), which the bound on
    // the kept entries keeps to a few megabytes.
    m_keptSequences[slot].swap(sequence);
    sequence.clear();
}

bool Topology::IntersectionRun::takeSequence(std::size_t slot, SplitPointSequence& into, PieceBounds& pieces) const
{
    pieces.clear();
    if (slot >= m_keptSequences.size() || m_keptSequences[slot].empty())
        return false;
    into.swap(m_keptSequences[slot]);
    SplitPointSequence().swap(m_keptSequences[slot]);
    const std::pair<std::size_t, std::size_t> range = m_keptPieceRanges[slot];
    pieces.assign(m_keptPieces.begin() + static_cast<std::ptrdiff_t>(range.first),
                  m_keptPieces.begin() + static_cast<std::ptrdiff_t>(range.first + range.second));
    return true;
}

const std::set<Topology::IdLayerPair>* Topology::IntersectionRun::restrictionOf(const TopoArc* arc) const
{
    const IntersectArcInfoMap& infos = m_topology.m_intersectArcInfos;
    if (infos.empty())
        return nullptr;
    auto found = infos.find(IdLayerPair(arc->getID(), arc->getLayerID()));
    if (found == infos.end() || found->second.empty())
        return nullptr;
    return &found->second;
}

bool Topology::IntersectionRun::hasSplitPoints(std::size_t slot) const
{
    return m_points.anyIn(m_firstKey[slot], m_firstKey[slot + 1]);
}

bool Topology::IntersectionRun::listsOnlyOwnEnds(std::size_t slot, std::size_t vertexOffset) const
{
    const TopoArc* arc = m_arcs[slot];
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
        return true;
    const LineString& line = *arc->getLineString();
    const std::size_t n = line.getPointsCount();
    const Point* vertices = line.getPoints().data();
    const std::size_t segments = segmentCount(slot);
    for (std::size_t segment = 0; segment < segments && segment + vertexOffset + 1 < n; ++segment) {
        const std::size_t s = segment + vertexOffset;
        for (std::uint64_t entry = firstPoint(slot, segment); entry != SplitPointTable::kNone;
             entry = m_points.next(entry)) {
            double x;
            double y;
            pointOf(entry, vertices + s, x, y);
            if (!isOwnEnd(s, n, x, y, vertices[0], vertices[n - 1]))
                return false;
        }
    }
    return true;
}

TopoNode* Topology::IntersectionRun::nodeAt(const Point& point)
{
    const double x = point.getX();
    const double y = point.getY();
    if ((m_topology.m_parameters.fuzzyTolerance != 0.0 && !m_exactNodes) || !std::isfinite(x) || !std::isfinite(y))
        return m_topology.findOrCreateEndNode(point, -1);
    if (TopoNode* known = m_nodeAt.find(x, y))
        return known;
    TopoNode* node = nullptr;
    if (m_allNodesRemembered) {
        node = new (m_topology.m_entityPool) TopoNode(Point(x, y), -1);
        // A split point is where two arcs at least meet, and each arc
        // through it leaves two pieces there (most of them merged with their
        // twins as they come): room for them at once saves the list growing
        // spoke by spoke. The room is a slot of the entity pool, as the
        // node's own: a split makes thousands of such nodes, and the slot
        // saves the general allocator's work for each (a list that grows
        // past it moves to a block of its own).
        node->getArcSpokes().takeLentBlock(
            m_topology.m_entityPool.allocate(AlgorithmVectorT<TopoArc*>::blockBytes(kSplitNodeSpokes)),
            kSplitNodeSpokes);
        m_topology.addTopoNodeDirectly(node);
    } else {
        node = m_topology.findOrCreateEndNode(point, -1);
    }
    m_nodeAt.insert(node);
    return node;
}

void Topology::IntersectionRun::matchNodesExactly()
{
    m_exactNodes = true;
    rememberAllNodes();
}

void Topology::IntersectionRun::rememberAllNodes()
{
    forgetNodes();
    if (m_topology.m_parameters.fuzzyTolerance != 0.0 && !m_exactNodes)
        return;
    const AlgorithmVectorT<TopoNode*>& nodes = m_topology.m_nodes;
    m_nodeAt.reserve(nodes.size() + nodes.size() / 2);
    for (TopoNode* node : nodes)
        if (node != nullptr)
            m_nodeAt.insert(node);
    m_allNodesRemembered = true;
}

void Topology::IntersectionRun::forgetNodes()
{
    m_nodeAt.clear();
    m_allNodesRemembered = false;
    ++m_nodesForgotten;
}

// ---- The passes --------------------------------------------------------------------------

void Topology::IntersectionRun::intersectArcs()
{
    // The segments are visited along the index's curve, so that successive
    // searches and the vertices they read lie close together. Which of a
    // pair is tested as the first segment, and whose intersect arc infos
    // apply, follows the order of the keys, not the order of the visits.
    // The segments of one leaf group search the index once, with the cover
    // of their search boxes; the boxes found are then sifted once for each
    // arc with segments in the group, by the cover of its segments there
    // and without its own segments. Each segment then keeps the boxes of
    // its arc's list that overlap its own search box: the same boxes
    // whatever the list held besides them. (A boundary two faces share
    // lies twice along the curve, each segment beside its twin, so the
    // runs of one arc in a group are mostly a segment long: sifting once
    // per run sifted the group's boxes for nearly every segment.)
    const std::size_t keys = m_slotOfKey.size();
    std::vector<std::uint64_t>& found = m_groupCandidates;
    std::vector<NearSegment>& all = m_groupSegments;
    std::vector<std::uint32_t>& near = m_nearSegments;
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::size_t slot;
        SegmentBoxIndex::Box cover;
        // A bundled segment, alone in its run: it is searched through the
        // bundles, not through the boxes found for the group.
        bool bundled;
    };
    Run runs[SegmentBoxIndex::kLeafGroup];
    // The arcs of a group's runs: the cover of their runs, and where their
    // sifted boxes lie in the near list.
    struct ArcNear {
        std::size_t slot;
        SegmentBoxIndex::Box cover;
        std::size_t first;
        std::size_t count;
    };
    ArcNear arcsNear[SegmentBoxIndex::kLeafGroup];
    std::size_t arcOfRun[SegmentBoxIndex::kLeafGroup];
    auto startAt = [this](Key key) { return &startOf(key); };
    auto endAt = [this](Key key) { return &endOf(key); };
    // The segments slot by slot, each slot's vertices in turn.
    auto each = [this](auto visit) {
        for (std::size_t slot = 0; slot < m_arcs.size(); ++slot) {
            const Key first = m_firstKey[slot];
            const Key end = m_firstKey[slot + 1];
            const Point* vertices = reinterpret_cast<const Point*>(m_vertexBases[slot] + first * sizeof(Point));
            for (Key key = first; key < end; ++key)
                visit(key, vertices[key - first], vertices[key - first + 1]);
        }
    };
    m_bundles.build(keys, startAt, endAt, each, m_tolerance, m_topology.m_parameters.intersectionEpsilon);
    // Each bundle's neighbours: the segments outside bundles that one of
    // its members' search boxes can meet.
    for (std::size_t b = 0; b < m_bundles.bundles().size(); ++b) {
        m_snapCandidates.clear();
        m_index.query(SegmentBoxIndex::expanded(m_bundles.bundles()[b].cover, m_tolerance), m_snapCandidates,
                      [this](Key id) { return box(id); });
        m_bundles.addNeighbours(b, m_snapCandidates, startAt, endAt);
    }
    const bool anyBundles = !m_bundles.empty();
    m_plainIndex.clear();
    m_plainKeys.clear();
    if (!anyBundles && intersectThroughGrid())
        return;
    if (anyBundles) {
        m_plainIndex.reserve(keys);
        m_plainKeys.reserve(keys);
        for (std::size_t position = 0; position < keys; ++position) {
            const Key key = m_index.idAt(position);
            if (!m_bundles.bundled(key)) {
                m_plainIndex.add(box(key));
                m_plainKeys.push_back(key);
            }
        }
        m_plainIndex.packInAddedOrder();
    }
    const SegmentBoxIndex& searched = anyBundles ? m_plainIndex : m_index;
    // The places in the group's list of the boxes that meet a block of arcs.
    std::vector<std::uint32_t> blockPlaces;
    for (std::size_t group = 0; group < keys; group += SegmentBoxIndex::kLeafGroup) {
        const std::size_t groupEnd = std::min(keys, group + SegmentBoxIndex::kLeafGroup);
        SegmentBoxIndex::Box cover = emptyCover();
        // Runs of consecutive tested segments of one arc.
        std::size_t runCount = 0;
        std::size_t boxRuns = 0;
        for (std::size_t position = group; position < groupEnd; ++position) {
            const Key key = m_index.idAt(position);
            const std::size_t slot = slotOf(key);
            if (!m_tested[slot])
                continue;
            // The search cover and the covers of the runs and arcs only
            // narrow down what the exact boxes decide later: the leaf's
            // cover serves, read in leaf order.
            const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(m_index.coverAt(position), m_tolerance);
            if (anyBundles && m_bundles.bundled(key)) {
                runs[runCount++] = Run{position, position + 1, slot, reach, true};
                continue;
            }
            widen(cover, reach);
            if (runCount > 0 && !runs[runCount - 1].bundled && runs[runCount - 1].slot == slot &&
                runs[runCount - 1].end == position) {
                runs[runCount - 1].end = position + 1;
                widen(runs[runCount - 1].cover, reach);
            } else {
                runs[runCount] = Run{position, position + 1, slot, emptyCover(), false};
                widen(runs[runCount].cover, reach);
                ++runCount;
                ++boxRuns;
            }
        }
        if (runCount == 0)
            continue;
        found.clear();
        if (boxRuns > 0)
            searched.queryPositions(cover, found);
        m_groupBundles.clear();
        for (const SegmentBundles::Bundle& bundle : m_bundles.bundles())
            if (SegmentBoxIndex::overlaps(cover, bundle.cover))
                m_groupBundles.push_back(&bundle);
        // The segments found, with their keys, slots and exact boxes side
        // by side; the bundles' members are searched through their bundles
        // instead. The search went by the leaves' covers, which hold the
        // exact boxes: a box that meets a segment's search box meets the
        // cover of its arc's runs and of its block of arcs (which hold that
        // search box), so sifting by the exact boxes keeps every box the
        // segment's own test can take, and each test needs no second look.
        all.clear();
        all.reserve(found.size());
        for (std::uint64_t at : found) {
            const Key other = anyBundles ? m_plainKeys[searched.idAt(at)] : m_index.idAt(at);
            const Key pairedFrom = m_tested[slotOf(other)] ? other : std::numeric_limits<Key>::max();
            all.push_back(NearSegment{box(other), other, pairedFrom});
        }
        std::size_t arcCount = 0;
        for (std::size_t r = 0; r < runCount; ++r) {
            if (runs[r].bundled)
                continue;
            std::size_t a = 0;
            while (a < arcCount && arcsNear[a].slot != runs[r].slot)
                ++a;
            if (a == arcCount)
                arcsNear[arcCount++] = ArcNear{runs[r].slot, emptyCover(), 0, 0};
            widen(arcsNear[a].cover, runs[r].cover);
            arcOfRun[r] = a;
        }
        // Room for every box found once for each arc: the list keeps it
        // from group to group (and only grows), its entries past those
        // filled being scratch. An arc's list holds places in the group's
        // list, not copies of its entries.
        if (near.size() < arcCount * all.size())
            near.resize(arcCount * all.size());
        // An arc's list leaves out its own segments and the tested segments
        // of smaller keys, which its pair loop skips (among the long thin
        // one-segment arcs of a fan that is half of every list). The arc's
        // keys are consecutive, so these are the tested segments of keys
        // below the end of its own: one comparison with the paired-from key
        // of each box, a segment not tested having the largest.
        // Every box is written at the list's end and kept by moving the end
        // past it: whether one is kept follows no pattern a branch could
        // learn (the arcs of a shared boundary alternate along the curve).
        // A group of many arcs (short ones, such as lines joined into a
        // skeleton) takes them in blocks of kSiftBlock in their order
        // (neighbours along the curve): a block of three or more first
        // keeps the boxes that meet the cover of its arcs, in the group's
        // order, and each of its arcs then sifts only those. A box that
        // meets an arc's cover meets the block's, so every arc keeps the
        // same boxes in the same order as from the whole group's list. In a
        // group of a few longer arcs the covers of a block overlap too much
        // for the first pass to pay.
        std::size_t filled = 0;
        if (arcCount >= kSiftBlockArcs && blockPlaces.size() < all.size())
            blockPlaces.resize(all.size());
        for (std::size_t blockStart = 0; blockStart < arcCount; blockStart += kSiftBlock) {
            const std::size_t blockEnd = std::min(arcCount, blockStart + kSiftBlock);
            const bool prefilter = arcCount >= kSiftBlockArcs && blockEnd - blockStart >= 3;
            std::size_t placeCount = 0;
            if (prefilter) {
                SegmentBoxIndex::Box blockCover = emptyCover();
                for (std::size_t a = blockStart; a < blockEnd; ++a)
                    widen(blockCover, arcsNear[a].cover);
                std::uint32_t* places = blockPlaces.data();
                for (std::size_t place = 0; place < all.size(); ++place) {
                    places[placeCount] = static_cast<std::uint32_t>(place);
                    placeCount += static_cast<std::size_t>(SegmentBoxIndex::overlapsWithoutBranches(blockCover, all[place].box));
                }
            }
            for (std::size_t a = blockStart; a < blockEnd; ++a) {
                arcsNear[a].first = filled;
                const Key ownEnd = m_firstKey[arcsNear[a].slot + 1];
                const SegmentBoxIndex::Box& arcCover = arcsNear[a].cover;
                std::uint32_t* out = near.data();
                const NearSegment* segments = all.data();
                // The boxes at the places given, each kept by moving the end.
                // The end is counted in a local and written back once: the
                // group's count, taken by reference, went through memory on
                // every box (the compiler could not tell it from the list's
                // stores), each box waiting for the store of the one before.
                const auto sift = [&](std::size_t count, auto placeAt) {
                    std::size_t end = filled;
                    for (std::size_t k = 0; k < count; ++k) {
                        const std::uint32_t place = placeAt(k);
                        const NearSegment& other = segments[place];
                        out[end] = place;
                        end += static_cast<std::size_t>((other.pairedFrom >= ownEnd) &
                                                        SegmentBoxIndex::overlapsWithoutBranches(arcCover, other.box));
                    }
                    filled = end;
                };
                if (prefilter) {
                    const std::uint32_t* places = blockPlaces.data();
                    sift(placeCount, [places](std::size_t k) { return places[k]; });
                } else {
                    sift(all.size(), [](std::size_t k) { return static_cast<std::uint32_t>(k); });
                }
                arcsNear[a].count = filled - arcsNear[a].first;
            }
        }
        // The runs in the order of their positions, as before.
        for (std::size_t r = 0; r < runCount; ++r) {
            if (runs[r].bundled) {
                testBundledSegment(runs[r].begin);
                continue;
            }
            const ArcNear& arcNear = arcsNear[arcOfRun[r]];
            if (m_groupBundles.empty())
                testNearSegments<false>(runs[r].begin, runs[r].end, all.data(), near.data() + arcNear.first,
                                        arcNear.count, m_groupBundles);
            else
                testNearSegments<true>(runs[r].begin, runs[r].end, all.data(), near.data() + arcNear.first,
                                       arcNear.count, m_groupBundles);
        }
    }
}

bool Topology::IntersectionRun::intersectThroughGrid()
{
    // A large run keeps the index groups, whose lists stay small whatever
    // the run's size; the grid's tables grow with it.
    const std::size_t keys = m_slotOfKey.size();
    if (keys >= kQuantizedSegmentsAtLeast || !(m_tolerance >= 0.0) || !std::isfinite(m_tolerance))
        return false;
    // The grid finds the pairs among all the segments, the groups only
    // those of tested ones: a run that tests few of its segments (a
    // partial run over a few arcs and those near them) keeps the groups.
    std::size_t tested = 0;
    for (std::size_t slot = 0; slot < m_arcs.size(); ++slot)
        tested += m_tested[slot] ? m_firstKey[slot + 1] - m_firstKey[slot] : 0;
    if (2 * tested < keys)
        return false;
    // Each segment's search box, and what the pair loop reads of it, in
    // the leaf order along the index's curve: the segments a cell of the
    // grid holds lie close together there, wherever their arcs' vertices
    // are.
    struct GridSegment {
        PairShortcuts::CopiedApartSegment ends;
        std::uint32_t key;
        std::uint32_t slot;
        bool tested;
    };
    std::vector<SegmentBoxIndex::Box> reaches;
    std::vector<GridSegment> segments;
    reaches.reserve(keys);
    segments.reserve(keys);
    for (std::size_t position = 0; position < keys; ++position) {
        const Key key = m_index.idAt(position);
        const std::size_t slot = slotOf(key);
        reaches.push_back(SegmentBoxIndex::expanded(box(key), m_tolerance));
        segments.push_back(GridSegment{PairShortcuts::CopiedApartSegment(startOf(key), endOf(key)),
                                       static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(slot),
                                       m_tested[slot] != 0});
    }
    BoxPairGrid grid;
    if (!grid.build(reaches))
        return false;
    // A segment's candidates, as the index groups give them: the segments
    // of other arcs whose boxes meet its search box and that it is not
    // apart from, leaving out the tested ones of keys below its own (the
    // pair is tested from those). The search boxes hold the boxes, so each
    // such pair is one whose search boxes meet. A pair of tested segments
    // of different arcs is tested from the smaller key, a pair of a tested
    // segment and one that is not from the tested one. Each pair is kept
    // as the position it is tested from and the key it is tested with.
    const PairShortcuts::ApartTest apart(m_tolerance, m_topology.m_parameters.intersectionEpsilon);
    std::vector<std::pair<std::uint32_t, std::uint32_t> > pairs;
    pairs.reserve(4 * keys);
    grid.forEachPair([&](std::size_t i, std::size_t j) __attribute__((always_inline)) {
        const GridSegment* a = &segments[i];
        const GridSegment* b = &segments[j];
        if (a->slot == b->slot || !(a->tested || b->tested))
            return;
        std::size_t from = i;
        if (!a->tested || (b->tested && b->key < a->key)) {
            std::swap(a, b);
            from = j;
        }
        // Without a tolerance a search box is the box itself, which the
        // grid compared already.
        if ((m_tolerance > 0.0 && !SegmentBoxIndex::overlaps(reaches[from], box(b->key))) ||
            apart(a->ends, b->ends))
            return;
        pairs.emplace_back(static_cast<std::uint32_t>(from), b->key);
    });
    // The candidates position by position.
    std::vector<std::uint32_t> firstOfPosition(keys + 1, 0);
    for (const auto& pair : pairs)
        ++firstOfPosition[pair.first + 1];
    for (std::size_t position = 0; position < keys; ++position)
        firstOfPosition[position + 1] += firstOfPosition[position];
    std::vector<Key> candidates(pairs.size());
    {
        std::vector<std::uint32_t> filled(firstOfPosition.begin(), firstOfPosition.end() - 1);
        for (const auto& pair : pairs)
            candidates[filled[pair.first]++] = pair.second;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t> >().swap(pairs);
    // The segments visited along the curve, as the groups visit them;
    // testCandidates orders each one's candidates by key.
    for (std::size_t position = 0; position < keys; ++position) {
        if (firstOfPosition[position] == firstOfPosition[position + 1])
            continue;
        const Key key = m_index.idAt(position);
        m_candidates.assign(candidates.begin() + firstOfPosition[position],
                            candidates.begin() + firstOfPosition[position + 1]);
        testCandidates(key, slotOf(key));
    }
    return true;
}

// Takes a bundle member as a candidate of one segment as the box loop takes
// a near segment: none of the segment's own arc, no tested segment of a
// smaller key (the pair is tested from that one), none apart.
struct Topology::IntersectionRun::MemberTaker {
    IntersectionRun& run;
    Key key;
    std::size_t slot;
    const SegmentBoxIndex::Box& reach;
    const PairShortcuts::ApartTest& apart;
    const PairShortcuts::ApartSegment& segment;

    void operator()(const SegmentBundles::Member& member) const
    {
        const std::size_t otherSlot = run.slotOf(member.key);
        if (otherSlot == slot || (run.m_tested[otherSlot] && member.key < key))
            return;
        if (SegmentBoxIndex::overlaps(reach, member.box) &&
            !apart(segment, PairShortcuts::ApartSegment(run.startOf(member.key), run.endOf(member.key))))
            run.m_candidates.push_back(member.key);
    }
};

template <bool kBundles>
void Topology::IntersectionRun::testNearSegments(std::size_t begin, std::size_t end, const NearSegment* found,
                                                 const std::uint32_t* near, std::size_t nearCount,
                                                 const std::vector<const SegmentBundles::Bundle*>& bundles)
{
    if (!kBundles && nearCount == 0)
        return;
    // Each segment keeps the boxes that overlap its own search box, which
    // are the boxes its own search would find.
    const PairShortcuts::ApartTest apart(m_tolerance, m_topology.m_parameters.intersectionEpsilon);
    for (std::size_t position = begin; position < end; ++position) {
        const Key key = m_index.idAt(position);
        const std::size_t slot = slotOf(key);
        if (!m_tested[slot])
            continue;
        const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(box(key), m_tolerance);
        const PairShortcuts::ApartSegment segment(startOf(key), endOf(key));
        // The arc's list holds no segment of its own and no tested segment
        // of a smaller key (a pair of tested segments is tested once, from
        // the one with the smaller key): only the boxes decide.
        // The pairs too far apart to find anything drop out before the
        // sort: among long thin segments whose boxes all overlap (a fan)
        // they are nearly every pair, and the test would skip them anyway.
        // The box tests first, each near segment's place written and kept
        // without a branch (most fail, in no pattern a branch could learn);
        // the pair shortcut then for the boxes that meet, in the same order.
        std::size_t meeting = 0;
        if (nearCount > 0) {
            if (m_boxHits.size() < nearCount)
                m_boxHits.resize(nearCount);
            std::uint32_t* hits = m_boxHits.data();
            for (std::size_t k = 0; k < nearCount; ++k) {
                hits[meeting] = near[k];
                meeting += static_cast<std::size_t>(SegmentBoxIndex::overlapsWithoutBranches(reach, found[near[k]].box));
            }
        }
        // The boxes tested are the exact ones (see intersectArcs).
        m_candidates.clear();
        for (std::size_t h = 0; h < meeting; ++h) {
            const Key other = found[m_boxHits[h]].key;
            if (!apart(segment, PairShortcuts::ApartSegment(startOf(other), endOf(other))))
                m_candidates.push_back(other);
        }
        // The same tests for the members of the bundles near the segment
        // that it may not be apart from; the rest are apart.
        if constexpr (kBundles) {
            for (const SegmentBundles::Bundle* bundle : bundles) {
                if (!SegmentBoxIndex::overlaps(reach, bundle->cover))
                    continue;
                m_bundles.near(*bundle, startOf(key), endOf(key), MemberTaker{*this, key, slot, reach, apart, segment});
            }
        }
        testCandidates(key, slot);
    }
}

void Topology::IntersectionRun::testCandidates(Key key, std::size_t slot)
{
    // A segment has a few candidates (three or four in a mosaic): the short
    // lists' sort by insertion, without std::sort's set-up for long ranges.
    // Keys are whole numbers: every sort gives them in the same order.
    TopologySort::stableSort(m_candidates.begin(), m_candidates.end(), std::less<Key>());
    const std::set<IdLayerPair>* restriction = m_restrictions[slot];
    for (Key other : m_candidates) {
        if (restriction != nullptr) {
            const TopoArc* otherArc = m_arcs[slotOf(other)];
            if (restriction->count(IdLayerPair(otherArc->getID(), otherArc->getLayerID())) == 0)
                continue;
        }
        testCloseSegmentPair(key, other);
    }
}

void Topology::IntersectionRun::testBundledSegment(std::size_t position)
{
    // The candidates testNearSegments would take from the boxes found,
    // from the bundles instead: the segment's bundle's neighbours and the
    // members of every bundle, leaving out only pairs that are apart.
    const Key key = m_index.idAt(position);
    const std::size_t slot = slotOf(key);
    const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(box(key), m_tolerance);
    const PairShortcuts::ApartTest apart(m_tolerance, m_topology.m_parameters.intersectionEpsilon);
    const PairShortcuts::ApartSegment segment(startOf(key), endOf(key));
    m_candidates.clear();
    const MemberTaker take{*this, key, slot, reach, apart, segment};
    m_bundles.nearNeighbours(m_bundles.bundleOf(key), startOf(key), endOf(key), take);
    for (const SegmentBundles::Bundle& bundle : m_bundles.bundles())
        if (SegmentBoxIndex::overlaps(reach, bundle.cover))
            m_bundles.near(bundle, startOf(key), endOf(key), take);
    testCandidates(key, slot);
}

void Topology::IntersectionRun::arcSelfIntersection()
{
    if (m_arcs.size() != 1)
        return;
    const Key last = m_firstKey[1] - 1;
    const bool closed = m_arcs[0]->getLineString()->isClosed();
    // Without a tolerance an adjacent pair finds something only where the
    // line turns back at the shared vertex (see adjacentFoldBack): one pass
    // along the vertices finds those few, and the pair loops below leave
    // the adjacent pairs out. The points a pair records are ordered along
    // their segments later, so it does not matter that these come first.
    const bool nearMiss = m_tolerance > 0.0;
    if (!nearMiss) {
        // The segments' vertices in order (key k runs from p[k] to
        // p[k + 1]); each segment's differences serve the vertices at both
        // its ends.
        const Point* p = &startOf(0);
        double dx = p[1].getX() - p[0].getX();
        double dy = p[1].getY() - p[0].getY();
        for (Key k = 1; k <= last; ++k) {
            const double nextDx = p[k + 1].getX() - p[k].getX();
            const double nextDy = p[k + 1].getY() - p[k].getY();
            if (PairShortcuts::turnBack(dx, dy, nextDx, nextDy))
                adjacentFoldBack(k - 1, k);
            dx = nextDx;
            dy = nextDy;
        }
        // The pair that closes a ring (a ring of two segments has none
        // besides the one above).
        if (closed && last >= 2 && turnsBackAt(0, last))
            adjacentFoldBack(0, last);
    }
    auto testPair = [&](Key i, Key j) {
        if (j == i + 1 || (closed && i == 0 && j == last)) {
            if (nearMiss)
                adjacentNearMiss(i, j, last, closed);
        } else {
            testSegmentPair(i, j);
        }
    };
    if (last < SegmentBoxIndex::kLeafGroup) {
        // One leaf group: its search, with the cover of every search box,
        // finds every segment whose box overlaps one of them (a box that is
        // not a number makes the cover the whole plane, which meets every
        // box), so each segment's candidates are the later segments whose
        // boxes overlap its search box, in key order, as below. The boxes
        // are worked out once, not again for every pair.
        SegmentBoxIndex::Box boxes[SegmentBoxIndex::kLeafGroup];
        for (Key i = 0; i <= last; ++i)
            boxes[i] = box(i);
        for (Key i = 0; i <= last; ++i) {
            const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(boxes[i], m_tolerance);
            for (Key j = i + 1; j <= last; ++j)
                if (SegmentBoxIndex::overlaps(reach, boxes[j]))
                    testPair(i, j);
        }
        return;
    }
    // Keys in runs of a leaf group, each run searching the index once with
    // the cover of its search boxes (see intersectArcs).
    std::vector<std::uint64_t>& found = m_groupCandidates;
    for (Key group = 0; group <= last; group += SegmentBoxIndex::kLeafGroup) {
        const Key groupLast = std::min<Key>(last, group + SegmentBoxIndex::kLeafGroup - 1);
        SegmentBoxIndex::Box cover = emptyCover();
        for (Key i = group; i <= groupLast; ++i)
            widen(cover, SegmentBoxIndex::expanded(box(i), m_tolerance));
        found.clear();
        m_index.queryPositions(cover, found);
        // The search gives positions in ascending order, and packed in the
        // order added (every coordinate a number) a position is its key:
        // the keys found then ascend, and each segment of the group skips
        // those at or before it once, its candidates coming out sorted.
        bool ascending = true;
        for (std::size_t k = 1; k < found.size() && ascending; ++k)
            ascending = m_index.idAt(found[k - 1]) < m_index.idAt(found[k]);
        std::size_t after = 0;
        for (Key i = group; i <= groupLast; ++i) {
            const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(box(i), m_tolerance);
            m_candidates.clear();
            if (ascending) {
                while (after < found.size() && m_index.idAt(found[after]) <= i)
                    ++after;
                for (std::size_t k = after; k < found.size(); ++k)
                    if (SegmentBoxIndex::overlaps(reach, m_index.boxAt(found[k])))
                        m_candidates.push_back(m_index.idAt(found[k]));
            } else {
                for (std::uint64_t at : found) {
                    const Key j = m_index.idAt(at);
                    if (j > i && SegmentBoxIndex::overlaps(reach, m_index.boxAt(at)))
                        m_candidates.push_back(j);
                }
                std::sort(m_candidates.begin(), m_candidates.end());
            }
            for (Key j : m_candidates)
                testPair(i, j);
        }
    }
}

// ---- Pair tests -----------------------------------------------------------------------------

bool Topology::IntersectionRun::pairApart(Key a, Key b) const
{
    return PairShortcuts::apart(startOf(a), endOf(a), startOf(b), endOf(b), m_tolerance,
                                m_topology.m_parameters.intersectionEpsilon);
}

void Topology::IntersectionRun::testSegmentPair(Key a, Key b)
{
    // Boxes that overlap while the segments stay far apart find nothing.
    if (!pairApart(a, b))
        testCloseSegmentPair(a, b);
}

void Topology::IntersectionRun::testCloseSegmentPair(Key a, Key b)
{
    // A miss must be shorter than the tolerance: none with a tolerance of 0.
    if (twoSegmentIntersection(a, b) == LineSegment::CollinearOverlap || !(m_tolerance > 0.0))
        return;
    // At most two near-miss points a pair: the second direction runs only
    // when the first recorded fewer than two.
    unsigned char hits = 0;
    twoNearlySegmentIntersection(a, b, hits);
    if (hits < 2)
        twoNearlySegmentIntersection(b, a, hits);
}

unsigned char Topology::IntersectionRun::twoSegmentIntersection(Key a, Key b)
{
    {
        const Point& as = startOf(a);
        const Point& ae = endOf(a);
        const Point& bs = startOf(b);
        const Point& be = endOf(b);
        if (PairShortcuts::twins(as, ae, bs, be, kFrameScale)) {
            // Both split at a's two ends, as the collinear overlap below
            // splits a pair whose boxes are equal: a at its own vertices, b
            // at points equal to its own (not always bit for bit: a zero's
            // sign may differ).
            maintainVertex(a, 0, as, ae);
            maintainIntersectionList(b, as);
            maintainVertex(a, 1, as, ae);
            maintainIntersectionList(b, ae);
            return static_cast<unsigned char>(LineSegment::CollinearOverlap);
        }
        double meetingX = 0.0;
        double meetingY = 0.0;
        if (PairShortcuts::sharedEnd(as, ae, bs, be, kFrameScale, kFrameBackScale, meetingX, meetingY)) {
            // A hit at an end point of both, taken as below: b's end nearer
            // to it (the end on a tie), by Point::Distance's arithmetic.
            auto squared = [meetingX, meetingY](const Point& q) {
                const double dx = q.getX() - meetingX;
                const double dy = q.getY() - meetingY;
                return dy * dy + dx * dx;
            };
            const bool atStart = squared(bs) < squared(be);
            const Point& p = atStart ? bs : be;
            maintainIntersectionList(a, p);
            maintainVertex(b, atStart ? 0 : 1, bs, be);
            addFoundPoint(p);
            return static_cast<unsigned char>(LineSegment::AtEndPoint);
        }
        if (PairShortcuts::collinearAtSharedEnd(as, ae, bs, be, kFrameScale)) {
            // Split at the overlap's points, as the collinear overlap below.
            const Point* overlap[2] = {nullptr, nullptr};
            const int count = PairShortcuts::collinearSharedEndPoints(as, ae, bs, be, box(a), box(b), overlap);
            for (int k = 0; k < count; ++k) {
                maintainIntersectionList(a, *overlap[k]);
                maintainIntersectionList(b, *overlap[k]);
            }
            return static_cast<unsigned char>(LineSegment::CollinearOverlap);
        }
    }
    const LineSegment sa = segment(a);
    const LineSegment sb = segment(b);
    const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation2(
        sa, sb, m_tolerance, m_topology.m_parameters.intersectionEpsilon, m_mode, kFrameScale, kFrameBackScale);
    LineSegment::IntersectionLocation onA = info.first.first;
    LineSegment::IntersectionLocation onB = info.first.second;
    // A hit at an end point comes back from the scaled frame a few units in
    // the last place off the vertex; the vertex itself is meant (b's end
    // first, as the segment intersection picks it), or the arcs would split
    // into slivers ending at a second node beside the vertex's.
    Point p = info.second;
    if (onB == LineSegment::AtEndPoint)
        p = nearerEnd(sb, p);
    else if (onA == LineSegment::AtEndPoint)
        p = nearerEnd(sa, p);
    // An end point lying on the other segment (or a rounding error beside
    // it) is the meeting point whatever the parameters said. A hit at an end
    // point is that end point already.
    if (onA != LineSegment::CollinearOverlap && onA != LineSegment::CollinearNear &&
        onA != LineSegment::AtEndPoint && onB != LineSegment::AtEndPoint) {
        if (const Point* touch = touchingEnd(sa, box(a), sb, box(b))) {
            p = *touch;
            onA = locationOf(sa, p);
            onB = locationOf(sb, p);
        }
    }

    if (onA == LineSegment::NoIntersection || onA == LineSegment::CollinearNear)
        return static_cast<unsigned char>(onA);
    if (onA == LineSegment::CollinearOverlap) {
        GeoVectorT<Point>& overlap = m_overlap;
        overlap.clear();
        LineSegment::CollinearIntersectPoints(sa, sb, envelopeOf(box(a)), envelopeOf(box(b)), overlap);
        for (const Point& q : overlap) {
            maintainIntersectionList(a, q);
            maintainIntersectionList(b, q);
        }
        return static_cast<unsigned char>(onA);
    }
    if (onA == LineSegment::OutsideSegment && onB == LineSegment::OutsideSegment) {
        // The crossing lies beyond both segments: each splits at its end
        // point nearer to it (the second one on a tie).
        maintainIntersectionList(a, nearerEnd(sa, p));
        maintainIntersectionList(b, nearerEnd(sb, p));
        return static_cast<unsigned char>(onA);
    }
    if (onA != LineSegment::OutsideSegment)
        maintainIntersectionList(a, p);
    if (onB != LineSegment::OutsideSegment)
        maintainIntersectionList(b, p);
    addFoundPoint(p);
    return static_cast<unsigned char>(onA);
}

bool Topology::IntersectionRun::crossingPoint(const Topology& topology, const Point& as, const Point& ae,
                                              const Point& bs, const Point& be, Point& at)
{
    // The run's own tolerance and mode; a pair the shortcuts of
    // twoSegmentIntersection take is none of these.
    const TopologyParameters& parameters = topology.m_parameters;
    const double tolerance = (parameters.processType & kSwitchArcsNearMiss) ? parameters.fuzzyTolerance : 0.0;
    const unsigned char mode = (parameters.processType & kSwitchArcsExtendOne) ? 4 : 3;
    if (as == bs || as == be || ae == bs || ae == be)
        return false;
    const LineSegment sa(as, ae);
    const LineSegment sb(bs, be);
    const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation2(
        sa, sb, tolerance, parameters.intersectionEpsilon, mode, kFrameScale, kFrameBackScale);
    if (info.first.first != LineSegment::InsideSegment || info.first.second != LineSegment::InsideSegment)
        return false;
    const Point endsA[2] = {as, ae};
    const Point endsB[2] = {bs, be};
    if (touchingEnd(sa, boxOf(endsA), sb, boxOf(endsB)) != nullptr)
        return false;
    at = info.second;
    if (!(tolerance > 0.0))
        return true;
    // Under a near-miss distance the pair test also splits a segment at the
    // foot of an end of the other within the distance of its line: such a
    // pair has more split points than the crossing's, and none is given.
    const double squared = tolerance * tolerance;
    const SegmentBoxIndex::Box boxes[2] = {boxOf(endsA), boxOf(endsB)};
    const Point* ends[2] = {endsA, endsB};
    for (int k = 0; k < 2; ++k) {
        const Point* line = ends[k];
        const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(boxes[k], tolerance);
        for (const Point* end = ends[1 - k]; end != ends[1 - k] + 2; ++end) {
            if (contains(reach, *end) && !(squaredDistanceToLine(line[0], line[1], *end) >= squared))
                return false;
        }
    }
    // The crossing point then splits each segment whose line passes
    // strictly within the distance of it at its foot as well, the pair's
    // own among them (it lies a unit in the last place or so beside their
    // lines, the foot farther on large coordinates). Where each foot lies
    // within a quarter of the distance of the crossing, all of them join
    // one node: the arc listed later is split first (the slots are read
    // from the last), and of the two points on its segment the one met
    // first from the segment's start (Point::Distance's arithmetic, the
    // crossing on a tie, as it came first) makes the node. A foot farther
    // off may make a node of its own: none is given.
    const Point crossing = at;
    for (int k = 0; k < 2; ++k) {
        const Point* line = ends[k];
        const double distance = squaredDistanceToLine(line[0], line[1], crossing);
        if (!(distance > 0.0 && distance < squared))
            continue;
        Point foot;
        GeometryAlgorithm::cacPrjPoint2Line(line[0], line[1], crossing, foot, tolerance);
        if (!contains(boxes[k], foot))
            continue;
        const double apartX = foot.getX() - crossing.getX();
        const double apartY = foot.getY() - crossing.getY();
        if (!(apartX * apartX + apartY * apartY <= squared / 16.0))
            return false;
        if (k == 0)
            continue;
        const double crossingX = bs.getX() - crossing.getX();
        const double crossingY = bs.getY() - crossing.getY();
        const double footX = bs.getX() - foot.getX();
        const double footY = bs.getY() - foot.getY();
        if (footY * footY + footX * footX < crossingY * crossingY + crossingX * crossingX)
            at = foot;
    }
    return true;
}

bool Topology::crossingSplitPoint(const Point& as, const Point& ae, const Point& bs, const Point& be, Point& at) const
{
    return IntersectionRun::crossingPoint(*this, as, ae, bs, be, at);
}

void Topology::IntersectionRun::twoNearlySegmentIntersection(Key a, Key b, unsigned char& hits)
{
    // A miss must be shorter than the tolerance: none with a tolerance of 0.
    if (!(m_tolerance > 0.0))
        return;
    const Point& bs = startOf(b);
    const Point& be = endOf(b);
    const SegmentBoxIndex::Box boxB = box(b);
    const SegmentBoxIndex::Box reach = SegmentBoxIndex::expanded(boxB, m_tolerance);
    const Point* ends[2] = {&startOf(a), &endOf(a)};
    for (const Point* end : ends) {
        const Point& e = *end;
        if (!contains(reach, e) || e == bs || e == be)
            continue;
        // An end lying on b is a touch, recorded by the pair test; its
        // projection could land beside it and split b twice.
        const LineSegment sb = segment(b);
        if (liesInside(sb, boxB, e, roundingReach(segment(a), sb)))
            continue;
        if (!(squaredDistanceToLine(bs, be, e) < m_squaredTolerance))
            continue;
        Point foot;
        GeometryAlgorithm::cacPrjPoint2Line(bs, be, e, foot, m_tolerance);
        if (!contains(boxB, foot))
            continue;
        maintainIntersectionList(b, foot);
        maintainIntersectionList(a, e);
        addFoundPoint(foot);
        if (hits++ == 1)
            break;
    }
}

void Topology::IntersectionRun::adjacentNearMiss(Key i, Key j, Key last, bool closed)
{
    const LineString& line = *m_arcs[0]->getLineString();
    const bool consecutive = j == i + 1;
    // The far end of j folding back within the tolerance of i's line.
    const Point& farOfJ = consecutive ? line.getPoint(i + 2) : line.getPoint(last);
    if (contains(SegmentBoxIndex::expanded(box(i), m_tolerance), farOfJ) &&
        squaredDistanceToLine(startOf(i), endOf(i), farOfJ) < m_squaredTolerance) {
        twoNearlySegmentIntersectionSelf(j, i, last, closed);
        return;
    }
    const Point& farOfI = consecutive ? line.getPoint(i) : line.getPoint(1);
    if (contains(SegmentBoxIndex::expanded(box(j), m_tolerance), farOfI) &&
        squaredDistanceToLine(startOf(j), endOf(j), farOfI) < m_squaredTolerance)
        twoNearlySegmentIntersectionSelf(i, j, last, closed);
}

void Topology::IntersectionRun::adjacentFoldBack(Key i, Key j)
{
    // Segments that turn back at their shared vertex (their directions at
    // it more than a right angle apart, which the caller has tested) and lie
    // on one line overlap: both split at the ends of the shorter stretch, as
    // the collinear overlap of two arcs' segments splits them, so that the
    // stretch run twice becomes two arcs between the same nodes (the
    // duplicate step keeps one). A line continuing straight on, or turning,
    // is never split at a vertex.
    const Point& as = startOf(i);
    const Point& ae = endOf(i);
    const Point& bs = startOf(j);
    const Point& be = endOf(j);
    if (!PairShortcuts::collinearAtSharedEnd(as, ae, bs, be, kFrameScale))
        return;
    const Point* overlap[2] = {nullptr, nullptr};
    const int count = PairShortcuts::collinearSharedEndPoints(as, ae, bs, be, box(i), box(j), overlap);
    for (int k = 0; k < count; ++k) {
        maintainIntersectionList(i, *overlap[k]);
        maintainIntersectionList(j, *overlap[k]);
    }
}

void Topology::IntersectionRun::twoNearlySegmentIntersectionSelf(Key a, Key b, Key last, bool closed)
{
    // a follows b along the arc (or closes it after b) when they share a's
    // start; the far end E of a is then its end.
    const bool aFollowsB = a == b + 1 || (closed && a == 0 && b == last && last != 1);
    const Point e(aFollowsB ? endOf(a) : startOf(a));
    const Point shared(aFollowsB ? startOf(a) : endOf(a));
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(startOf(b), endOf(b), e, foot, m_tolerance);
    if (!contains(box(b), foot))
        return;
    addFoundPoint(foot);
    maintainIntersectionList(a, e);
    maintainIntersectionList(b, foot);
    maintainIntersectionList(b, shared);
}

void Topology::IntersectionRun::maintainIntersectionList(Key key, const Point& point)
{
    // The segment's ends: a point that is one of them is kept without its
    // coordinates, which the split reads from the same vertices.
    const Point* ends = &startOf(key);
    m_points.add(key, point.getX(), point.getY(), ends[0].getX(), ends[0].getY(), ends[1].getX(), ends[1].getY());
}

void Topology::IntersectionRun::maintainVertex(Key key, unsigned vertex, const Point& start, const Point& end)
{
    m_points.addVertex(key, vertex, start.getX(), start.getY(), end.getX(), end.getY());
}

void Topology::IntersectionRun::snapToFoundPoint(const Point& point)
{
    if (!m_snapped.pass(point.getX(), point.getY()))
        return;
    m_snapCandidates.clear();
    const SegmentBoxIndex::Box around{point.getX() - m_tolerance, point.getY() - m_tolerance,
                                      point.getX() + m_tolerance, point.getY() + m_tolerance};
    if (m_bundles.empty()) {
        m_index.query(around, m_snapCandidates, [this](Key id) { return box(id); });
    } else {
        // The segments outside bundles from their own index, the members
        // from their bundles (those the point is farther from than the
        // tolerance left out: the filter below drops them).
        m_plainIndex.query(around, m_snapCandidates);
        for (Key& id : m_snapCandidates)
            id = m_plainKeys[id];
        for (const SegmentBundles::Bundle& bundle : m_bundles.bundles())
            if (SegmentBoxIndex::overlaps(around, bundle.cover))
                m_bundles.nearPoint(bundle, point, [&](const SegmentBundles::Member& member) {
                    if (SegmentBoxIndex::overlaps(around, member.box))
                        m_snapCandidates.push_back(member.key);
                });
    }
    // Only the segments whose lines pass within the tolerance are split:
    // they are few even where many boxes hold the point (the narrow end of
    // a fan of long thin segments), and they alone are sorted.
    std::size_t kept = 0;
    for (Key key : m_snapCandidates) {
        const double d = squaredDistanceToLine(startOf(key), endOf(key), point);
        if (d > 0.0 && d < m_squaredTolerance)
            m_snapCandidates[kept++] = key;
    }
    m_snapCandidates.resize(kept);
    std::sort(m_snapCandidates.begin(), m_snapCandidates.end());
    for (Key key : m_snapCandidates) {
        const Point& s = startOf(key);
        const Point& e = endOf(key);
        Point foot;
        GeometryAlgorithm::cacPrjPoint2Line(s, e, point, foot, m_tolerance);
        if (contains(box(key), foot))
            maintainIntersectionList(key, foot);
    }
}

} // namespace Algorithm
} // namespace Vel

