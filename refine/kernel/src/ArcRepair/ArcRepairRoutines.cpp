/*
 * Supplies stateless helpers for repairing arcs: neighbour tests between nodes, a test whether a
 * straight link between two nodes is free, a cache of cloned arc lines and a segment search tree.
 * The tree helpers work as a pair: buildSegmentRTree fills a tree and an entry list side by side,
 * and searchSegmentIntersections needs both, because the tree stores only positions in that list.
 * The caller holds the work line, the line map, the tree and the list between calls.
 */
#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

#include "../Skeleton/SkeletonRepairFrame.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

namespace {

const Algorithm::TopoNode* otherEnd(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

bool isSpokeOf(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s)
        if (node->getSpoke(s) == arc)
            return true;
    return false;
}

} // namespace

// Follows only spoke 0 of each node; for a dangling end that is its one arc. A null node or a node
// without spokes gives false.
bool haveCommonNeighbourNode(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b)
{
    if (!a || !b || a->getArcSpokeSize() == 0 || b->getArcSpokeSize() == 0)
        return false;
    return otherEnd(a->getSpoke(0), a) == otherEnd(b->getSpoke(0), b);
}

// Overwrites workLine with the two-point link from a to b, so its former points are lost. Both
// nodes must be non-null.
bool isNodeLinkLineBlocked(Geometries::LineString& workLine, const Algorithm::TopoNode* a,
                           const Algorithm::TopoNode* b, Algorithm::Topology& topology)
{
    Geometries::GeoVectorT<Geometries::Point>& points = workLine.getPoints();
    points.clear();
    points.push_back(a->getPoint());
    points.push_back(b->getPoint());
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(&workLine);
    bool blocked = false;
    if (prepared) {
        const Geometries::Envelope box = workLine.getEnvelope();
        for (Algorithm::TopoArc* arc : topology.searchTopoArcs(box)) {
            // Spokes of a and b meet the link at its ends anyway, so they are left out here and
            // judged by isLinkLineCrossSpokes at the end.
            if (!arc || isSpokeOf(arc, a) || isSpokeOf(arc, b))
                continue;
            if (SkeletonRepairFrame::preparedMeetsLine(prepared, box, arc->getLineString())) {
                blocked = true;
                // Leaves the loop rather than the function, so that the prepared geometry is still
                // destroyed.
                break;
            }
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    return blocked || SkeletonLineExtendRepair::isLinkLineCrossSpokes(&workLine, a, b);
}

// Clones the arc's line on the first request and hands out the same copy afterwards, so changes
// made to it are seen by later callers. The map holds plain pointers and nothing here frees them.
Geometries::LineString* getCachedArcLineString(Algorithm::TopoArc* arc, ArcLineStringMap& lines)
{
    if (!arc || !arc->getLineString())
        return nullptr;
    auto found = lines.find(arc);
    if (found != lines.end())
        return found->second;
    Geometries::LineString* copy = arc->getLineString()->clone();
    lines.emplace(arc, copy);
    return copy;
}

void buildSegmentRTree(const Geometries::LineString* line, SegmentRTree& tree, SegmentEntryList& entries)
{
    if (!line)
        return;
    const std::uint64_t n = line->getPointsCount();
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        const Geometries::Point& a = line->getPoint(k);
        const Geometries::Point& b = line->getPoint(k + 1);
        const double lo[2] = {std::fmin(a.getX(), b.getX()), std::fmin(a.getY(), b.getY())};
        const double hi[2] = {std::fmax(a.getX(), b.getX()), std::fmax(a.getY(), b.getY())};
        // The key is the position the entry is about to take, so insertion and push_back must stay
        // together. With 5 entries present, a line of 4 points adds keys 5, 6 and 7, and several
        // lines can share one tree.
        tree.insertRect(lo, hi, static_cast<std::uint64_t>(entries.size()));
        entries.push_back(SegmentEntry{k, line});
    }
}

bool searchSegmentIntersections(const Geometries::LineSegment& segment, const SegmentRTree& tree,
                                const SegmentEntryList& entries, double fuzzyTolerance,
                                double intersectionEpsilon)
{
    const Geometries::Envelope box = segment.getEnvelope();
    // The box grows by the tolerance on each side, so that segments that only nearly meet still
    // reach the exact test.
    const double lo[2] = {box.getMinX() - fuzzyTolerance, box.getMinY() - fuzzyTolerance};
    const double hi[2] = {box.getMaxX() + fuzzyTolerance, box.getMaxY() + fuzzyTolerance};
    std::vector<std::uint64_t> found;
    tree.searchRect(lo, hi, found);
    for (std::uint64_t key : found) {
        if (key >= entries.size() || !entries[key].line)
            continue;
        const SegmentEntry& entry = entries[key];
        const Geometries::LineSegment other(entry.line->getPoint(entry.segmentIndex),
                                            entry.line->getPoint(entry.segmentIndex + 1));
        const Geometries::LineSegment::LocationPair where =
            Geometries::LineSegment::IntersectionWithInformation(segment, other, fuzzyTolerance,
                                                                 intersectionEpsilon, 0)
                .first;
        // Counts a meeting only when it is classed as inside both segments; one classed otherwise
        // on either segment does not end the search.
        if (where.first == Geometries::LineSegment::InsideSegment &&
            where.second == Geometries::LineSegment::InsideSegment)
            return true;
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
