// Arc passes on a built topology: simplification of every arc and breaking
// of arcs at nearby point features.

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::AlgorithmVectorT;
using Algorithm::SimpleTopoNode;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

typedef Geometries::GeoVectorT<Point> PointList;

// One point at which an arc is to be broken.
struct BreakRecord {
    SimpleTopoNode* candidate;
    // Index of the segment's first vertex: segment k runs from vertex k to vertex k + 1.
    // breakRecords lets only 0 to point count - 2 through, so that cutLine can insert the point at
    // segment + 1.
    int segment;
    Point point;
    // Length along the line from its start to the point, in coordinate units. It serves as the
    // sort key only; cutLine works from segment and point.
    double along;
};

// The arcs near candidate points, in the order they were first met, with
// their candidates in visiting order.
struct NearArcs {
    // Holds an arc once, however many candidates are near it. The arcs are cut in this order,
    // because walking the unordered map would give no defined one.
    std::vector<TopoArc*> order;
    std::unordered_map<TopoArc*, std::vector<SimpleTopoNode*> > candidates;
};

double segmentLength(const Point& a, const Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

// The distance stays squared because the caller only compares distances, so no root is needed. A
// line without points gives HUGE_VAL, which can't win the caller's strict comparison, and a line
// of one vertex is measured as a segment of zero length.
double squaredDistanceToLine(const Point& p, const LineString* line)
{
    double best = HUGE_VAL;
    const std::uint64_t count = line->getPointsCount();
    // The test adds to i instead of subtracting from count: count is unsigned, and for an empty
    // line count - 1 would wrap to a huge number.
    for (std::uint64_t i = 0; i + 1 < count || (count == 1 && i == 0); ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = count == 1 ? a : line->getPoint(i + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length2 = dx * dx + dy * dy;
        // Position of the nearest point on the segment, 0 at a and 1 at b. For a (0,0), b (10,0)
        // and p (12,3) it is 1.2, is clamped to 1 on the next line, and the squared distance
        // becomes 4 + 9 = 13. A segment of zero length takes 0 here, which avoids the division by
        // zero.
        double t = length2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        const double ex = a.getX() + t * dx - p.getX();
        const double ey = a.getY() + t * dy - p.getY();
        best = std::min(best, ex * ex + ey * ey);
    }
    return best;
}

// The tolerance of an arc: the one recorded for the first of its layers
// (ascending layer id, feature id) that has one, else the default.
double arcTolerance(const TopoArc* arc, const std::map<int, double>& layerTolerances, double tolerance)
{
    // Without layer tolerances the default applies to every arc, so the entity search is spared.
    if (layerTolerances.empty())
        return tolerance;
    AlgorithmVectorT<int> ids, layerIds;
    RefineKernel::TopologyArcFilter::searchArcEntityInfo(arc, ids, layerIds, true);
    // The first hit ends the search, whichever tolerance is larger. With layers 2 and 5 on the arc
    // and a tolerance for 5 only, 5 decides; if both have one, 2 decides.
    for (std::size_t i = 0; i < layerIds.size(); ++i) {
        auto found = layerTolerances.find(layerIds[i]);
        if (found != layerTolerances.end())
            return found->second;
    }
    return tolerance;
}

// Shared arcs of a protected layer keep their line.
bool isProtected(const TopoArc* arc, const std::set<int>& protectedLayers)
{
    const AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    // An empty common list marks an arc that is not shared. Such an arc is simplified even when
    // its own layer is protected.
    if (protectedLayers.empty() || common.empty())
        return false;
    if (protectedLayers.count(arc->getLayerID()) != 0)
        return true;
    // The list is read in pairs with the layer id first, so only even positions are compared: {3,
    // 40, 7, 12} tests 3 and 7. The second value of a pair is thus never mistaken for a layer, and
    // an unpaired last value is skipped.
    for (std::size_t k = 0; k + 1 < common.size(); k += 2) {
        if (protectedLayers.count(common[k]) != 0)
            return true;
    }
    return false;
}

// A closed arc whose node carries other arcs keeps its node as an end.
bool hasFixedEnds(const TopoArc* arc)
{
    const LineString* line = arc->getLineString();
    // The null test must come before the comparison: two missing nodes would compare equal, and
    // the spoke count would then be read through a null pointer. Open arcs give false.
    return line->isClosed() && arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode() &&
           arc->getStartNode()->getArcSpokeSize() > 1;
}

// The simple nodes that are not topology nodes already.
std::vector<SimpleTopoNode*> breakCandidates(Topology* topology)
{
    std::vector<SimpleTopoNode*> candidates;
    AlgorithmVectorT<SimpleTopoNode*>& nodes = topology->getSimpleTopoNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SimpleTopoNode* node = nodes[i];
        if (node == nullptr)
            continue;
        // A box of zero size asks the node index for this exact position. A point that already
        // sits on a topology node needs no break there.
        const Geometries::Envelope at(node->getPoint(), node->getPoint());
        if (topology->searchTopoNodes(at).empty())
            candidates.push_back(node);
    }
    return candidates;
}

NearArcs findNearArcs(Topology* topology, const std::vector<SimpleTopoNode*>& candidates, double tolerance)
{
    NearArcs near;
    for (SimpleTopoNode* candidate : candidates) {
        Geometries::Envelope box(candidate->getPoint(), candidate->getPoint());
        // Nearness is tested with a square, not a circle. With a tolerance of 1, a line touching
        // the corner of the box counts as near although it is about 1.41 away.
        box.expandBy(tolerance);
        AlgorithmVectorT<TopoArc*> arcs = topology->searchTopoArcs(box);
        if (arcs.empty())
            continue;
        Geometries::Polygon* rectangle = box.toPolygon();
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(rectangle);
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            TopoArc* arc = arcs[i];
            // The index search is only a coarse choice. A long diagonal arc can have a bounding
            // box that covers the candidate while its line passes far away, and this test on the
            // real line drops it.
            if (arc == nullptr || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared,
                                                                                         arc->getLineString()))
                continue;
            auto entry = near.candidates.find(arc);
            if (entry == near.candidates.end()) {
                near.order.push_back(arc);
                entry = near.candidates.insert(std::make_pair(arc, std::vector<SimpleTopoNode*>())).first;
            }
            entry->second.push_back(candidate);
        }
        // The prepared geometry goes before the rectangle, since a GEOS prepared geometry refers
        // to the geometry it was made from.
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        GeometryFactory::destoryGeometry(rectangle);
    }
    // Arcs in a stable order: the search order of an index is not one.
    std::stable_sort(near.order.begin(), near.order.end(),
                     [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
    return near;
}

// The break records of one arc, nearest first.
std::vector<BreakRecord> breakRecords(const TopoArc* arc, const std::vector<SimpleTopoNode*>& candidates,
                                      double hitTolerance)
{
    std::vector<BreakRecord> records;
    const LineString* line = arc->getLineString();
    for (SimpleTopoNode* candidate : candidates) {
        Point nearest;
        // The break is placed on the arc's line and not at the candidate, so cutting does not bend
        // the line and the point feature keeps its position.
        if (!CartoKernel::LineStringDistance::cacNearestPoint(candidate->getPoint(), line, nearest, false))
            continue;
        Point hit;
        int segment = -1;
        // Only the segment index is taken from this call; the record keeps nearest as its point.
        // The range test guards both the vertex reads below and the insert position in cutLine.
        if (!Algorithm::GeometryAlgorithm::hitOutline(line, nearest, hitTolerance, &hit, &segment, nullptr, false,
                                                      false, true, Algorithm::GeometryAlgorithm::GeoALG_ZERO) ||
            segment < 0 || static_cast<std::uint64_t>(segment) + 1 >= line->getPointsCount())
            continue;
        // On the line (0,0), (10,0), (10,5) with nearest at (10,2), segment is 1: the loop adds 10
        // for segment 0, and the last step adds 2, giving 12.
        double along = 0;
        for (int k = 0; k < segment; ++k)
            along += segmentLength(line->getPoint(k), line->getPoint(k + 1));
        along += segmentLength(line->getPoint(segment), nearest);
        records.push_back(BreakRecord{candidate, segment, nearest, along});
    }
    // cutLine depends on this order, both for inserting several points in one segment and for
    // cutting from the start onwards. Records at the same place keep their visiting order.
    std::stable_sort(records.begin(), records.end(),
                     [](const BreakRecord& a, const BreakRecord& b) { return a.along < b.along; });
    return records;
}

// The pieces of the arc's line cut at the records' points, in order along
// the line. Pieces of a single vertex are left out.
std::vector<PointList> cutLine(const LineString* line, const std::vector<BreakRecord>& records)
{
    // Works on a copy, so the arc keeps its line. For vertices at 0 and 10 and breaks at 3 and 7,
    // both in segment 0, 7 goes in at index 1 and then 3 at index 1, giving 0, 3, 7, 10 and the
    // pieces 0-3, 3-7 and 7-10.
    PointList vertices = line->getPoints();
    // Farthest first, so that the earlier insert positions stay valid.
    for (std::size_t r = records.size(); r-- > 0;)
        vertices.insert(vertices.begin() + (records[r].segment + 1), records[r].point);
    std::vector<PointList> pieces;
    for (const BreakRecord& record : records) {
        std::size_t at = 0;
        // Exact comparison is enough, because the same coordinates were inserted above.
        while (at < vertices.size() && !(vertices[at] == record.point))
            ++at;
        if (at == vertices.size())
            continue;
        PointList piece;
        for (std::size_t i = 0; i <= at; ++i)
            piece.push_back(vertices[i]);
        // A break at the start of what is left gives a single vertex. That also covers a second
        // record with the same point, which is found at index 0 of the rest and adds no piece.
        if (piece.size() >= 2)
            pieces.push_back(piece);
        PointList rest;
        for (std::size_t i = at; i < vertices.size(); ++i)
            rest.push_back(vertices[i]);
        // The rest begins with the break point itself, so neighbouring pieces share it as end and
        // start and no gap opens.
        vertices = rest;
    }
    if (vertices.size() >= 2)
        pieces.push_back(vertices);
    return pieces;
}

// Replaces the arc by the pieces in its faces without repairing the faces:
// cutting an arc leaves every face as it was.
void replaceArcByPieces(Topology* topology, TopoArc* arc, const std::vector<PointList>& pieces,
                        std::unordered_map<TopoArc*, AlgorithmVectorT<TopoArc*> >& replaced)
{
    AlgorithmVectorT<TopoArc*> added;
    for (const PointList& points : pieces) {
        TopoArc* piece = arc->clone();
        Algorithm::TopologyUtil::setTopoNull(piece);
        // The faces are set after setTopoNull, so that the reset of the clone can't undo them.
        piece->setLeftPolygon(arc->getLeftPolygon());
        piece->setRightPolygon(arc->getRightPolygon());
        piece->setLineString(GeometryFactory::createLineString(points), true);
        topology->addTopoArc(piece, true, -1, -1);
        if (piece != nullptr)
            added.push_back(piece);
    }
    // Runs once with the full list of pieces. The old arc lives on for now: it is the key in
    // replaced, and breakArcWithPoint still needs to look it up.
    topology->maintainTopologyAfterReplaceArc(arc, added);
    replaced.insert(std::make_pair(arc, added));
}

} // namespace

// Works in two phases: the loop only collects new lines and arcs to remove, and the topology is
// changed afterwards. The list of arcs is therefore not altered while it is being walked.
void DataSpatialCheck::simplifyTopoArc()
{
    if (m_topology == nullptr)
        return;
    std::unordered_map<TopoArc*, LineString*> newLines;
    AlgorithmVectorT<TopoArc*> removals;
    AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        // A skipped arc enters neither newLines nor removals, so it keeps its present line.
        if (isProtected(arc, m_sharedNoSimplifyLayerIds))
            continue;
        const double tolerance = arcTolerance(arc, m_layerSimplifyTolerances, m_arcSimplifyTolerance);
        Geometries::Geometry* result = CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(
            arc->getLineString(), tolerance, m_arcSimplifyStyle, true, false, hasFixedEnds(arc), 1e-9, 1e-10);
        const Geometries::GeometryType type =
            result != nullptr ? result->getGeometryType() : Geometries::GeometryType_Unknow;
        // Any other result, null included, means that no usable line is left, and the arc is
        // removed. A line that is kept belongs to newLines until an arc takes it over.
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            newLines[arc] = static_cast<LineString*>(result);
        } else {
            GeometryFactory::destoryGeometry(result);
            removals.push_back(arc);
        }
    }
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removals, false);
    // Lines are handed out by walking the arcs that survived, not newLines, whose keys may include
    // arcs that are gone after the removal.
    AlgorithmVectorT<TopoArc*>& remaining = m_topology->getTopoArcs();
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        auto found = newLines.find(remaining[i]);
        if (found == newLines.end())
            continue;
        remaining[i]->setLineString(found->second, true);
        // Erasing the entry marks the line as handed over. Whatever remains is destroyed below, so
        // a line is either passed to an arc or freed, not both.
        newLines.erase(found);
    }
    // Lines of arcs the removal took along are not used.
    for (auto& entry : newLines)
        GeometryFactory::destoryGeometry(entry.second);
    m_topology->updateArcPostProcess(info);
    m_topology->normalize();
    // The steps chosen by m_topoProcessType run again, now on the simplified lines.
    buildUserTopo();
}

// Cuts arcs where point features lie close to them, without moving the points. Old arcs stay alive
// until the last step, because their pointers are used by the near list and as keys of replaced.
void DataSpatialCheck::breakArcWithPoint()
{
    // Written as a negated comparison so that a NaN tolerance also ends here.
    if (!(m_breakFittingTolerance > 0) || m_topology == nullptr || m_topology->getSimpleTopoNodesSize() == 0)
        return;
    const std::vector<SimpleTopoNode*> candidates = breakCandidates(m_topology.get());
    if (candidates.empty())
        return;
    const NearArcs near = findNearArcs(m_topology.get(), candidates, m_breakFittingTolerance);
    // This tolerance only locates the segment under a point already placed on the line. How far
    // away a candidate may lie was settled by m_breakFittingTolerance in findNearArcs.
    const double hitTolerance = m_topologyParameters.fuzzyTolerance != 0 ? m_topologyParameters.fuzzyTolerance
                                                                       : m_breakFittingTolerance;

    std::unordered_map<TopoArc*, AlgorithmVectorT<TopoArc*> > replaced;
    AlgorithmVectorT<TopoArc*> cutArcs;
    for (TopoArc* arc : near.order) {
        const std::vector<SimpleTopoNode*>& list = near.candidates.at(arc);
        // A single point near an arc does not break it.
        if (list.size() < 2)
            continue;
        const std::vector<BreakRecord> records = breakRecords(arc, list, hitTolerance);
        if (records.empty())
            continue;
        const std::vector<PointList> pieces = cutLine(arc->getLineString(), records);
        replaceArcByPieces(m_topology.get(), arc, pieces, replaced);
        cutArcs.push_back(arc);
    }
    if (cutArcs.empty())
        return;
    // Point features related to a cut arc follow the nearest of its pieces.
    AlgorithmVectorT<SimpleTopoNode*>& nodes = m_topology->getSimpleTopoNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SimpleTopoNode* node = nodes[i];
        auto found = node != nullptr ? replaced.find(node->getRelateArc()) : replaced.end();
        if (found == replaced.end())
            continue;
        TopoArc* best = nullptr;
        double bestDistance = HUGE_VAL;
        for (std::size_t k = 0; k < found->second.size(); ++k) {
            const double d = squaredDistanceToLine(node->getPoint(), found->second[k]->getLineString());
            // The strict comparison gives a tie to the earlier piece along the line, as when the
            // nearest place is the break itself, which both neighbours share. Without pieces the
            // relation becomes null.
            if (d < bestDistance) {
                bestDistance = d;
                best = found->second[k];
            }
        }
        node->setRelateArc(best);
    }
    // Must come last: until the loop above has run, nodes may still relate to the cut arcs.
    m_topology->remove_delete_Arc(cutArcs, true, true);
}

} // namespace OverlayOps
} // namespace Vel
