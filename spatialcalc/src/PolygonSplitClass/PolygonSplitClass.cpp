// PolygonSplitClass: lifecycle, the processing nodes of a polygon, the
// bisector records of each node and the removal of branches that leave the
// polygon close to the node. The split lines themselves are built in
// SplitLineConstruction.cpp.

#include <SpatialCalc/PolygonSplitClass.h>

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "SplitGeometry.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace SpatialCalc {

using Geometries::GeometryFactory;
using Geometries::LineSegment;
using namespace SplitGeometry;
// Prepares everything a junction needs before its split lines can be built, then hands each
// junction on. calcAllSplitLines takes the junction nodes inside the source polygon, fills two
// R-trees with boundary and centre line segments, and makes each node in turn the current one. For
// that node, the bisector between each two neighbouring branches is followed to the boundary and
// kept as a record. Branches that run out of the polygon are dropped, and the branch count picks
// the construction. The polygon and topology must be set first, and both trees filled before the
// first node, since the helpers read them as shared state.
typedef GeoSpatialCaculation G;

void PolygonSplitClass::TreeRelease::operator()(SegmentTree* tree) const { delete tree; }

void PolygonSplitClass::TopologyRelease::operator()(Algorithm::Topology* topology) const
{
    // The topology comes from createTopology, so it goes back through the matching destroy
    // function instead of a plain delete.
    Algorithm::Topology::destroyTopology(topology);
}

PolygonSplitClass::OwnedTree PolygonSplitClass::newTree() { return OwnedTree(new SegmentTree()); }

PolygonSplitClass* PolygonSplitClass::createPolygonSplitClass() { return new PolygonSplitClass(); }

// The pointer is taken by reference and nulled, so a second call with the same variable deletes
// null, which does nothing.
void PolygonSplitClass::destroyPolygonSplitClass(PolygonSplitClass*& object)
{
    delete object;
    object = nullptr;
}

PolygonSplitClass::PolygonSplitClass()
    : m_ownTopology(Algorithm::Topology::createTopology()), m_centerLineIndex(newTree()), m_boundaryIndex(newTree())
{
    // m_topology is the pointer the calculation reads. It refers to the object's own topology
    // until setCenterLineTopo points it elsewhere.
    m_topology = m_ownTopology.get();
}

PolygonSplitClass::PolygonSplitClass(const PolygonSplitClass& other)
    : m_ownTopology(Algorithm::Topology::createTopology()), m_centerLineIndex(newTree()), m_boundaryIndex(newTree())
{
    m_topology = m_ownTopology.get();
    copyFrom(other);
}

// Without the self check, reset() would empty the lists and destroy the split lines that copyFrom
// is about to read.
PolygonSplitClass& PolygonSplitClass::operator=(const PolygonSplitClass& other)
{
    if (this != &other) {
        reset();
        copyFrom(other);
    }
    return *this;
}

// The split lines are held as raw pointers and need an explicit release; the trees and the own
// topology go with their owning members.
PolygonSplitClass::~PolygonSplitClass() { clearSplitLines(); }

// Expects an object without split lines, either new or just reset, because the clones are
// appended. The source polygon and a topology set from outside are shared by pointer, while the
// split lines are cloned so that each object destroys its own.
void PolygonSplitClass::copyFrom(const PolygonSplitClass& other)
{
    m_sourcePolygon = other.m_sourcePolygon;
    // A topology the other object made for itself stays its own.
    if (other.m_topology != other.m_ownTopology.get())
        setCenterLineTopo(other.m_topology);
    else if (!m_ownTopology) {
        // Reached when this object had given up its own topology for one set from outside. It gets
        // a new one here, so that it does not go on using the former one.
        m_ownTopology.reset(Algorithm::Topology::createTopology());
        m_topology = m_ownTopology.get();
    }
    m_centerLines = other.m_centerLines;
    m_centerLineSegments = other.m_centerLineSegments;
    m_boundarySegments = other.m_boundarySegments;
    // The indexes are rebuilt from the segment lists (ids are list indexes).
    m_centerLineIndex = newTree();
    m_boundaryIndex = newTree();
    for (std::size_t k = 0; k < m_centerLineSegments.size(); ++k) {
        const Geometries::Envelope e = m_centerLineSegments[k].getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()}, hi[2] = {e.getMaxX(), e.getMaxY()};
        // Inserting k as the id keeps the rule that a search hit can be used directly as an index
        // into the segment list.
        m_centerLineIndex->insertRect(lo, hi, k);
    }
    for (std::size_t k = 0; k < m_boundarySegments.size(); ++k) {
        const Geometries::Envelope e = m_boundarySegments[k].getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()}, hi[2] = {e.getMaxX(), e.getMaxY()};
        m_boundaryIndex->insertRect(lo, hi, k);
    }
    m_scale = other.m_scale;
    m_angleTor = other.m_angleTor;
    m_threeBranchTor = other.m_threeBranchTor;
    m_fourBranchTor = other.m_fourBranchTor;
    m_clipLineOnNode = other.m_clipLineOnNode;
    for (Geometries::Geometry* line : other.m_splitLines)
        m_splitLines.push_back(line->clone());
    m_currentNode = other.m_currentNode;
}

// The given topology stays the property of the caller. The object's own one is released unless
// that very pointer is passed in, in which case it stays owned and in use.
void PolygonSplitClass::setCenterLineTopo(Algorithm::Topology* topology)
{
    m_topology = topology;
    if (m_ownTopology && m_ownTopology.get() != topology)
        m_ownTopology.reset();
}

void PolygonSplitClass::clearSplitLines()
{
    for (Geometries::Geometry* line : m_splitLines)
        GeometryFactory::destoryGeometry(line);
    m_splitLines.clear();
}

// Clears the input polygon and all results but keeps the topology, the scale and the tolerances.
// The polygon has to be set again before the next calculation, which otherwise returns false.
void PolygonSplitClass::reset()
{
    m_sourcePolygon = nullptr;
    m_currentNode = nullptr;
    m_centerLines.clear();
    m_centerLineSegments.clear();
    m_boundarySegments.clear();
    m_centerLineIndex = newTree();
    m_boundaryIndex = newTree();
    clearSplitLines();
}

// Appends to the list and the tree together, so several rings or lines can share one numbering.
// Four points give three segments, while no point or a single one gives none; writing the test as
// k + 1 < size avoids the unsigned wrap that size - 1 would have on an empty list.
void PolygonSplitClass::indexLineSegments(const Geometries::GeoVectorT<Point>& points, SegmentTree& tree,
                                          Geometries::GeoVectorT<LineSegment>& segments)
{
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const LineSegment segment(points[k], points[k + 1]);
        const Geometries::Envelope e = segment.getEnvelope();
        const double lo[2] = {e.getMinX(), e.getMinY()}, hi[2] = {e.getMaxX(), e.getMaxY()};
        // The id is the list size before the push, which is the position the segment takes on the
        // next line. Swapping the two steps would shift every id by one.
        tree.insertRect(lo, hi, segments.size());
        segments.push_back(segment);
    }
}

// Returns false without a polygon, an exterior ring or a usable node, and otherwise tells whether
// any split line is held. The lists are not cleared here, so a second run without reset() adds to
// the segments and split lines of the first.
bool PolygonSplitClass::calcAllSplitLines()
{
    if (!m_sourcePolygon || !m_sourcePolygon->getExteriorRing())
        return false;
    const std::vector<Algorithm::TopoNode*> nodes = getProcessNodes();
    if (nodes.empty())
        return false;

    // Holes are indexed together with the exterior ring, because a bisector or a split line can
    // meet either.
    indexLineSegments(m_sourcePolygon->getExteriorRing()->getPoints(), *m_boundaryIndex, m_boundarySegments);
    for (std::uint64_t h = 0; h < m_sourcePolygon->getInteriorRingsCount(); ++h)
        if (const Geometries::LinearRing* hole = m_sourcePolygon->getInteriorRing(h))
            indexLineSegments(hole->getPoints(), *m_boundaryIndex, m_boundarySegments);

    // An arc that joins two junctions is a spoke of both. The set takes its line once; otherwise
    // its segments would be indexed twice and each crossing with them counted twice.
    std::set<LineString*> lines;
    for (Algorithm::TopoNode* node : nodes) {
        // The later steps treat spokes k and k + 1 as neighbours around the node, which holds only
        // after this sort.
        Algorithm::TopologyUtil::sortArcSpokesByAngle(node);
        for (Algorithm::TopoArc* arc : node->getArcSpokes())
            if (arc && arc->getLineString())
                lines.insert(arc->getLineString());
    }
    for (LineString* line : lines) {
        m_centerLines.push_back(line);
        indexLineSegments(line->getPoints(), *m_centerLineIndex, m_centerLineSegments);
    }

    // A separate loop, because a crossing test at one node also looks at the centre lines of the
    // other nodes, so all of them must be indexed before the first node is processed.
    for (Algorithm::TopoNode* node : nodes) {
        m_currentNode = node;
        calcNodeSplitLines();
    }
    return !m_splitLines.empty();
}

std::vector<Algorithm::TopoNode*> PolygonSplitClass::getProcessNodes()
{
    std::vector<Algorithm::TopoNode*> nodes;
    if (!m_topology)
        return nodes;
    // The search uses the polygon's envelope and can return nodes outside the polygon itself,
    // hence the point tests below. Nodes with fewer than three spokes are line ends or plain
    // joints and need no split.
    for (Algorithm::TopoNode* node : m_topology->searchTopoNodes(m_sourcePolygon->getEnvelope())) {
        if (!node || node->getArcSpokeSize() < 3)
            continue;
        // Strictly inside: a node on the boundary has no room for split lines.
        const Point& p = node->getPoint();
        if (m_sourcePolygon->containPoint(p) && G::PointInPolygon(p, m_sourcePolygon) == 1)
            nodes.push_back(node);
    }
    return nodes;
}

// The tree narrows the candidates to segments whose boxes meet the box of a-b, and the exact
// intersection then decides. Callers often start a-b at the node, where the branches start too, so
// only results classed as InsideSegment count.
int PolygonSplitClass::countCenterLineCrossings(const Point& a, const Point& b) const
{
    const Geometries::Envelope e = G::MakeEnvelope(a, b, 0.0);
    const double lo[2] = {e.getMinX(), e.getMinY()}, hi[2] = {e.getMaxX(), e.getMaxY()};
    std::vector<std::uint64_t> hits;
    m_centerLineIndex->searchRect(lo, hi, hits);
    const LineSegment ab(a, b);
    int count = 0;
    for (std::uint64_t id : hits) {
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(ab, m_centerLineSegments[id], 0.0, 1e-10, 0);
        if (info.first.first == LineSegment::InsideSegment)
            ++count;
    }
    return count;
}

// Finds where the bisector of two branches first meets the boundary and fills the record from that
// crossing. On failure it returns the none point and leaves the record untouched; branchIndex is
// left to the caller.
PolygonSplitClass::Point PolygonSplitClass::calcBisectorBoundaryPoint(const Point& node, const LineString* a,
                                                                      const LineString* b, double step,
                                                                      bool nearPoints, HalfAnglePoint& record) const
{
    if (!a || !b)
        return nonePoint();
    // Both branches use the same offset. If one has two points and the other five, both directions
    // come from the vertex next to the node, even when the far points were asked for.
    const bool useNear = nearPoints || a->getPointsCount() == 2 || b->getPointsCount() == 2;
    const Point pa = directionPoint(a, node, useNear ? 1 : 2);
    const Point pb = directionPoint(b, node, useNear ? 1 : 2);
    const Point h = G::LinesHalfAnglePoint(node, pa, pb, false);

    G::PointVector cuts;
    std::vector<int> rings, segments;
    G::GetIntersectPoint_Seg_Polygon(node, h, m_sourcePolygon, cuts, rings, segments);
    if (cuts.empty()) {
        // Lengthen the bisector by multiples of the step. The nearest crossing
        // along the ray is the same for every length that reaches the
        // boundary, so the first multiple beyond the polygon's extent decides.
        const double length = G::PtDist(node, h, true);
        // A zero length means the bisector point coincides with the node, which gives no direction
        // and would divide by zero below. The negated comparisons also reject NaN.
        if (!(step > 0) || !(length > 0))
            return nonePoint();
        const Geometries::Envelope box = m_sourcePolygon->getEnvelope();
        // The node lies inside the polygon, so its envelope diagonal reaches out.
        const double reach = std::hypot(box.getWidth(), box.getHeight()) + step;
        // With an envelope of 30 by 40 and a step of 20, reach is 50 + 20 = 70 and k is 4, so the
        // ray becomes 80 long. If h lies 10 from the node, scale is 8.
        const double k = std::ceil(reach / step);
        const double scale = k * step / length;
        const Point far(node.getX() + (h.getX() - node.getX()) * scale, node.getY() + (h.getY() - node.getY()) * scale);
        G::GetIntersectPoint_Seg_Polygon(node, far, m_sourcePolygon, cuts, rings, segments);
        if (cuts.empty())
            return nonePoint();
    }
    std::size_t best = 0;
    // Squared distances are enough to find the nearest crossing; the root is taken once, when the
    // record is filled.
    double bestD = G::PtDist(node, cuts[0], false);
    for (std::size_t k = 1; k < cuts.size(); ++k) {
        const double d = G::PtDist(node, cuts[k], false);
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    record.distance = std::sqrt(bestD);
    record.boundaryPoint = cuts[best];
    record.nodePoint = node;
    record.ringIndex = rings[best];
    record.segmentIndex = segments[best];
    return cuts[best];
}

// Looks for a boundary vertex near the blocked bisector that can stand in for its crossing. The
// record must already be filled by calcBisectorBoundaryPoint: nodePoint is kept from there, and so
// are the ring and segment indexes when the new line has no boundary cut.
PolygonSplitClass::Point PolygonSplitClass::getReplaceHalfPt(const Point& h, const LineString* a,
                                                             const LineString* b, HalfAnglePoint& record) const
{
    const Point node = m_currentNode->getPoint();
    const Geometries::Envelope e = G::MakeEnvelope(node, h, 0.0);
    const double lo[2] = {e.getMinX(), e.getMinY()}, hi[2] = {e.getMaxX(), e.getMaxY()};
    std::vector<std::uint64_t> hits;
    m_boundaryIndex->searchRect(lo, hi, hits);
    if (hits.empty())
        return nonePoint();
    std::vector<Point> candidates;
    for (std::uint64_t id : hits) {
        candidates.push_back(m_boundarySegments[id].getStart());
        candidates.push_back(m_boundarySegments[id].getEnd());
    }
    // Sorted nearest first, so the first vertex that passes the tests below is the closest one. A
    // vertex shared by two segments appears twice, which does not change the choice.
    std::stable_sort(candidates.begin(), candidates.end(), [&node](const Point& p, const Point& q) {
        return G::PtDist(node, p, false) < G::PtDist(node, q, false);
    });
    const Point nearA = nearPoint(a, node);
    const Point nearB = nearPoint(b, node);
    for (const Point& c : candidates) {
        if (countCenterLineCrossings(c, node) != 0)
            continue;
        // The two branches must lie on opposite sides of the line from the vertex to the node, in
        // the order given. This keeps the vertex in the wedge between a and b.
        if (G::PointInLine(nearA, c, node) != -1 || G::PointInLine(nearB, c, node) != 1)
            continue;
        record.boundaryPoint = c;
        record.distance = G::PtDist(node, c, true);
        G::PointVector cuts;
        std::vector<int> rings, segments;
        G::GetIntersectPoint_Seg_Polygon(node, c, m_sourcePolygon, cuts, rings, segments);
        if (!cuts.empty()) {
            record.ringIndex = rings[0];
            record.segmentIndex = segments[0];
        }
        return c;
    }
    return nonePoint();
}

// Adds at most one record per pair of neighbours, so there can be fewer records than branches. The
// longest branch serves as the step for lengthening bisectors, and the shortest length is
// returned.
double PolygonSplitClass::calLinesHalfAnglePoint(const BranchLines& lines, Records& records) const
{
    const Point node = m_currentNode->getPoint();
    const std::size_t n = lines.size();
    double longest = 0.0;
    double shortest = ConstValue::MAXVALUE;
    for (const LineString* line : lines) {
        const double length = G::LineLength(line, 0, -1);
        longest = std::max(longest, length);
        shortest = std::min(shortest, length);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const LineString* a = lines[k];
        const LineString* b = lines[(k + 1) % n];
        HalfAnglePoint record;
        Point h = calcBisectorBoundaryPoint(node, a, b, longest, true, record);
        if (isNone(h))
            continue;
        if (countCenterLineCrossings(node, h) > 0) {
            // The bisector crosses another centre line: a boundary vertex in
            // view between the branches stands in, else the far direction.
            if (isNone(getReplaceHalfPt(h, a, b, record))) {
                // For two lines of two points the far direction is the near one, so a retry would
                // find the same crossing again.
                if (a->getPointsCount() == 2 && b->getPointsCount() == 2)
                    continue;
                h = calcBisectorBoundaryPoint(node, a, b, longest, false, record);
                if (isNone(h) || countCenterLineCrossings(node, h) > 0)
                    continue;
            }
        }
        // Record k belongs to the gap between branch k and the next one around the node; with four
        // branches, k = 3 is the gap between branches 3 and 0.
        record.branchIndex = k;
        records.push_back(record);
    }
    return shortest;
}

// Returns -1 when the node should get no split lines and 1 otherwise. It can shorten the branch
// list, and the records then refer to the shortened list.
int PolygonSplitClass::preProcessNode(BranchLines& lines, Records& records) const
{
    const std::size_t n = lines.size();
    if (n < 3)
        return -1;
    calLinesHalfAnglePoint(lines, records);
    if (records.empty())
        return -1;
    double mean = 0.0;
    for (const HalfAnglePoint& r : records)
        mean += r.distance;
    mean /= static_cast<double>(records.size());

    const Point node = m_currentNode->getPoint();
    std::vector<bool> dropped(n, false);
    std::size_t droppedCount = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double probe = mean;
        // With a full set, records k - 1 and k flank branch k. Distances 4, 6 and 5 with a scale
        // of 2 probe branch 0 at max(5, 4) * 2 = 10. If a record is missing, positions no longer
        // match branches, so the mean is used for all.
        if (records.size() == n)
            probe = std::max(records[(k + n - 1) % n].distance, records[k].distance) * m_scale;
        probe = std::min(probe, ConstValue::MAXVALUE);
        // The flag tells which end of the line is at the node. A branch whose probe point is not
        // strictly inside the polygon is dropped.
        const Point at = G::PointExtend(lines[k], -probe, startsAtNode(lines[k], node));
        if (G::PointInPolygon(at, m_sourcePolygon) != 1) {
            dropped[k] = true;
            ++droppedCount;
        }
    }
    if (droppedCount == 0)
        return 1;
    // Five branches with two dropped still form a junction of three; four with two dropped do not.
    if (n - droppedCount < 3)
        return -1;
    BranchLines kept;
    for (std::size_t k = 0; k < n; ++k)
        if (!dropped[k])
            kept.push_back(lines[k]);
    lines = kept;
    // The old records hold indexes into the old list and bisectors between old neighbours, so they
    // are computed anew. The remaining branches are not probed a second time.
    records.clear();
    calLinesHalfAnglePoint(lines, records);
    return 1;
}

void PolygonSplitClass::calcNodeSplitLines()
{
    // The lines keep the angular order of the spokes. Those with fewer than two points are left
    // out because they have no direction at the node.
    BranchLines lines;
    for (Algorithm::TopoArc* arc : m_currentNode->getArcSpokes())
        if (arc && arc->getLineString() && arc->getLineString()->getPointsCount() >= 2)
            lines.push_back(arc->getLineString());
    Records records;
    if (preProcessNode(lines, records) == -1)
        return;
    // The second round of records can come out shorter than the first. A split line joins flag
    // points from two records, so at least two are needed.
    if (lines.size() < 3 || records.size() < 2)
        return;
    if (lines.size() == 3)
        processThreeBranchSplit(lines, records);
    else if (lines.size() == 4)
        processFourBranchSplit(lines, records);
    else
        processMultiBranchSplit(lines, records);
}

} // namespace SpatialCalc
} // namespace Vel
