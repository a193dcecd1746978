/*
 * Divides a polygon among its neighbours by cutting it into strips. Arcs with a polygon on both
 * sides are inner, the others form the boundary; from each corner between inner arcs a split line
 * runs to the boundary arc and cuts it there. Inner copies, boundary pieces and split lines are
 * built into faces in a scratch topology, where the new arcs take over the properties of the inner
 * arc of their strip. Only then is the real topology changed: boundary arc out, new arcs in, inner
 * arcs out. The topology and the source polygon must be set before splitBoundary, and a failed
 * step leaves the real topology untouched.
 */
#include <CartoKernel/split/BoundaryPolygonSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Algorithm::OwnedGeometry;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The building steps of the scratch topology: everything up to the faces,
// no simple-node topology.
constexpr std::uint16_t kScratchSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

// Deleter that destroys the scratch topology on every return of splitBoundary, together with the
// arcs it holds.
struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// The vertex of the arc next to the node: the second vertex when the arc
// leaves the node, else the second-to-last.
const Point& nextVertex(const TopoArc* arc, const TopoNode* node)
{
    const LineString* line = arc->getLineString();
    return arc->getEndNode() != node ? line->getPoint(1) : line->getPoint(line->getPointsCount() - 2);
}

// The unit vector from the node towards the arc's next vertex; (0, 0) when
// they coincide.
void unitDirection(const TopoArc* arc, const TopoNode* node, double& x, double& y)
{
    // For a node at (0, 0) and a next vertex at (3, 4) the length is 5 and the result (0.6, 0.8).
    // The test on the length avoids a division by zero.
    const Point& from = node->getPoint();
    const Point& to = nextVertex(arc, node);
    x = to.getX() - from.getX();
    y = to.getY() - from.getY();
    const double length = std::sqrt(x * x + y * y);
    if (length > 0) {
        x /= length;
        y /= length;
    }
}

// Flattens an intersection result into points. Lines in it are passed over, so a stretch where the
// segment runs along the boundary gives no crossing by itself. A collection nested in a collection
// is not entered.
void collectPoints(const Geometry* geometry, std::vector<Point>& points)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        points.push_back(*static_cast<const Point*>(geometry));
        break;
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            const Geometry* member = members->getGeometry(i);
            if (member != nullptr
                && (member->getGeometryType() == Geometries::GeometryType_Point
                    || member->getGeometryType() == Geometries::GeometryType_MultiPoint))
                collectPoints(member, points);
        }
        break;
    }
    default:
        break;
    }
}

// Where the segment from u to t first meets the line: the crossing nearest
// to u (the first of equal ones). False when they do not cross in a point.
bool tryCrossing(const Point& u, const Point& t, const LineString* line, Point& crossing)
{
    // The crossing is written only on success; on false the caller's point keeps its value. Both
    // temporary geometries are released by their owners.
    Geometries::GeoVectorT<Point> ends;
    ends.push_back(u);
    ends.push_back(t);
    OwnedGeometry<LineString> segment(GeometryFactory::createLineString(ends));
    OwnedGeometry<Geometry> meet(GeosBridge::GeometryAlgo::intersection(segment.get(), line));
    std::vector<Point> points;
    collectPoints(meet.get(), points);
    if (points.empty())
        return false;
    std::size_t best = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (Point::Distance(points[i], u, false) < Point::Distance(points[best], u, false))
            best = i;
    crossing = points[best];
    return true;
}

// Leaves out a vertex equal to the one before it, so A, B, B, C becomes A, B, C. This matters when
// a crossing falls exactly on a boundary vertex and would add a segment of no length. The caller
// owns the new line.
LineString* lineOf(const std::vector<Point>& vertices)
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& p : vertices)
        if (points.empty() || !(points.back() == p))
            points.push_back(p);
    return GeometryFactory::createLineString(points);
}

// The creation serials of the inner copies made in the scratch topology,
// by arc. An arc counts as an inner copy only while it is alive in the
// scratch topology with the serial recorded for it, so arcs removed by the
// build (and new arcs that may reuse their memory) are never mistaken for
// one.
class InnerCopies {
public:
    void add(const TopoArc* arc) { m_serials[arc] = arc->getSerial(); }
    // The arc passed in must be alive, since its serial is read. The stored pointers serve as keys
    // and are never followed, so entries of arcs that are gone do no harm.
    bool contains(const TopoArc* liveArc) const
    {
        auto found = m_serials.find(liveArc);
        return found != m_serials.end() && found->second == liveArc->getSerial();
    }

private:
    // Ordered by address, which is enough because the map is only looked up and never walked.
    std::map<const TopoArc*, std::uint64_t> m_serials;
};

} // namespace

BoundaryPolygonSplit::BoundaryPolygonSplit() = default;

BoundaryPolygonSplit::~BoundaryPolygonSplit()
{
    reset();
}

// Clears the arc sets and the messages but leaves the topology, the source polygon and the
// settings. With no boundary arc left, splitBoundary does nothing until a polygon is set again.
void BoundaryPolygonSplit::reset()
{
    m_boundaryArcs.clear();
    m_innerArcs.clear();
    m_messages.clear();
}

// Sorts the arcs of the polygon into the two sets. The sets are added to, not replaced, so reset
// belongs between two polygons. A null polygon is stored but adds no arcs.
void BoundaryPolygonSplit::setSourcePolygon(const Algorithm::TopoPolygon* polygon)
{
    m_sourcePolygon = polygon;
    if (polygon == nullptr)
        return;
    for (TopoArc* arc : polygon->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr)
            m_innerArcs.insert(arc);
        else
            m_boundaryArcs.insert(arc);
    }
}

// The first arc of the serial-ordered set, or null when there is none. This is the arc that is cut
// into pieces and later removed.
const TopoArc* BoundaryPolygonSplit::boundaryArc() const
{
    return m_boundaryArcs.empty() ? nullptr : *m_boundaryArcs.begin();
}

// With a point, the format must take two floating-point values, x and y. Without one, the text
// goes through "%s", so a percent sign in it is not read as a placeholder. Text beyond 159
// characters is cut off, and one trailing line break is dropped.
void BoundaryPolygonSplit::report(const char* format, const Point* point)
{
    char text[160];
    if (point != nullptr)
        std::snprintf(text, sizeof text, format, point->getX(), point->getY());
    else
        std::snprintf(text, sizeof text, "%s", format);
    std::string line(text);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    m_messages.push_back(line);
}

// Corners are the ends of inner arcs that do not lie on the boundary. With inner arcs 1-2, 2-3 and
// 3-4 and a boundary arc 4-1, these are nodes 2 and 3. The set lists a corner once although two
// arcs meet there, and its order fixes the indices kept in NewPoint.
BoundaryPolygonSplit::NodeList BoundaryPolygonSplit::getInsertLocationNodes() const
{
    Algorithm::TopoSerialSet<const TopoNode> boundaryNodes, corners;
    for (const TopoArc* arc : m_boundaryArcs) {
        boundaryNodes.insert(arc->getStartNode());
        boundaryNodes.insert(arc->getEndNode());
    }
    for (const TopoArc* arc : m_innerArcs)
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && boundaryNodes.count(node) == 0)
                corners.insert(node);
    return NodeList(corners.begin(), corners.end());
}

// Gives the first two inner arcs at the node in spoke order. With fewer than two, the remaining
// parameters are not written, so the caller must set them to null beforehand.
void BoundaryPolygonSplit::getRelateArcs(const TopoNode* node, const TopoArc*& first, const TopoArc*& second) const
{
    int found = 0;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (m_innerArcs.count(spoke) == 0)
            continue;
        if (found == 0)
            first = spoke;
        else if (found == 1)
            second = spoke;
        if (++found == 3)
            break;
    }
}

// Goes on after a failed corner so that each of them gets its message, and returns true only when
// no corner failed. An empty node list therefore gives true and no points.
bool BoundaryPolygonSplit::calcIntersectPoints(const NodeList& nodes, std::vector<NewPoint>& points)
{
    static const char* const kNoArcs = "0-not intersect(%.10f, %.10f)!\n";
    static const char* const kNoCrossing = "1-not intersect(%.10f, %.10f)!\n";
    const TopoArc* boundary = boundaryArc();
    // The reach covers the whole polygon also when it is larger than the
    // fixed reach.
    double reach = kSplitReach;
    // No two points of the polygon lie further apart than the diagonal of its envelope. For an
    // envelope of 300 by 400 the reach is at least 500.
    if (const Geometries::Polygon* outline = m_sourcePolygon->getPolygon()) {
        const Geometries::Envelope envelope = outline->getEnvelope();
        reach = std::max(reach, Point::Distance(envelope.getMin(), envelope.getMax(), true));
    }

    bool allFound = true;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TopoNode* node = nodes[i];
        const Point& u = node->getPoint();
        const TopoArc* a = nullptr;
        const TopoArc* b = nullptr;
        getRelateArcs(node, a, b);
        if (node->getArcSpokeSize() == 0 || b == nullptr)
            report(kNoArcs, &u);
        // Without a boundary arc no corner can be joined, but the loop still runs on to report the
        // others.
        if (boundary == nullptr) {
            report("boundaryArc null!\n", nullptr);
            report(kNoCrossing, &u);
            allFound = false;
            continue;
        }
        const LineString* line = boundary->getLineString();
        bool found = false;
        Point crossing;
        if (line == nullptr) {
            report("line null!\n", nullptr);
        } else if (a != nullptr && b != nullptr) {
            double ax, ay, bx, by;
            unitDirection(a, node, ax, ay);
            unitDirection(b, node, bx, by);
            // The sum of two unit vectors halves the angle between them: (1, 0) and (0, 1) give
            // (1, 1). Vectors of unequal length would pull the direction towards the longer one.
            // The sum points into the narrower side of the corner.
            double sx = ax + bx;
            double sy = ay + by;
            // Opposite directions such as (1, 0) and (-1, 0) cancel out, and a sum near zero has
            // no usable direction to divide by.
            if (std::fabs(sx) < kOppositeEpsilon && std::fabs(sy) < kOppositeEpsilon) {
                // The arcs run straight through: perpendicular, left first.
                Point target;
                GeometryAlgorithm::cacPPLDN(u, u, nextVertex(a, node), target, reach,
                                            GeometryAlgorithm::GeoALG_ZERO);
                found = tryCrossing(u, target, line, crossing);
                if (!found) {
                    // The negative reach tries the other side, and only when the first side met no
                    // boundary.
                    GeometryAlgorithm::cacPPLDN(u, u, nextVertex(a, node), target, -reach,
                                                GeometryAlgorithm::GeoALG_ZERO);
                    found = tryCrossing(u, target, line, crossing);
                }
            } else {
                // Along the unit bisector, so that the reach does not shrink
                // when the two arcs are nearly opposite.
                const double length = std::sqrt(sx * sx + sy * sy);
                sx /= length;
                sy /= length;
                found = tryCrossing(u, Point(u.getX() + reach * sx, u.getY() + reach * sy), line, crossing);
            }
        }
        if (found) {
            NewPoint point;
            // The index ties the crossing to its corner, since the points are sorted by their
            // place on the boundary later.
            point.nodeIndex = i;
            point.point = crossing;
            points.push_back(point);
        } else {
            report(kNoCrossing, &u);
            allFound = false;
        }
    }
    return allFound;
}

// Finds for each point the boundary segment it lies on and its distance from the start of the
// line, then sorts by that distance. Returns false as soon as one point is not found on the line
// within the tolerance; the points are then unsorted.
bool BoundaryPolygonSplit::sortIntersectPoints(std::vector<NewPoint>& points, const TopoArc* boundary) const
{
    const LineString* line = boundary->getLineString();
    for (NewPoint& point : points) {
        Point hit;
        int segment = -1;
        if (!GeometryAlgorithm::hitOutline(line, point.point, kSegmentHitTolerance, &hit, &segment, nullptr, false,
                                           false, true, GeometryAlgorithm::GeoALG_ZERO)
            || segment < 0)
            return false;
        point.segmentIndex = segment;
        // Distance along the line: the part on the hit segment plus all segments before it. On the
        // line (0, 0), (10, 0), (10, 10) the point (10, 4) lies on segment 1, so 4 + 10 gives 14.
        double along = Point::Distance(line->getPoint(segment), point.point, true);
        for (int k = 0; k < segment; ++k)
            along += Point::Distance(line->getPoint(k), line->getPoint(k + 1), true);
        point.distance = along;
    }
    // The stable sort keeps the corner order for points at the same distance.
    std::stable_sort(points.begin(), points.end(),
                     [](const NewPoint& x, const NewPoint& y) { return x.distance < y.distance; });
    return true;
}

// Fills both lists only after all checks have passed. The lines are new and belong to the caller,
// who must release them or hand them on. With n crossings there are n split lines and n + 1
// pieces.
bool BoundaryPolygonSplit::calcSpliteLines(const NodeList& nodes, LineList& pieces, LineList& splitLines)
{
    std::vector<NewPoint> points;
    const bool allFound = calcIntersectPoints(nodes, points);
    if (!allFound || points.empty())
        return false;
    const TopoArc* boundary = boundaryArc();
    if (!sortIntersectPoints(points, boundary))
        return false;

    for (const NewPoint& point : points)
        splitLines.push_back(lineOf({nodes[point.nodeIndex]->getPoint(), point.point}));

    const LineString* line = boundary->getLineString();
    const int last = static_cast<int>(line->getPointsCount()) - 1;
    // Walks the boundary once and closes a piece at each crossing, which also starts the next
    // piece. With vertices V0 to V3, P on segment 0 and Q on segment 2, the pieces are V0 P, then
    // P V1 V2 Q, then Q V3.
    std::vector<Point> piece{line->getPoint(0)};
    int after = 0;  // the last boundary vertex already in a piece
    for (const NewPoint& point : points) {
        for (int k = after + 1; k <= point.segmentIndex; ++k)
            piece.push_back(line->getPoint(k));
        piece.push_back(point.point);
        pieces.push_back(lineOf(piece));
        piece.assign(1, point.point);
        // The maximum keeps the counter from going back when two points at a shared vertex were
        // given its two segments in reverse order; otherwise a vertex would be added twice.
        after = std::max(after, point.segmentIndex);
    }
    for (int k = after + 1; k <= last; ++k)
        piece.push_back(line->getPoint(k));
    pieces.push_back(lineOf(piece));
    return true;
}

// Runs the whole split. It returns without effect when the topology, the polygon, the boundary arc
// or the corners are missing, and for a polygon of exactly two arcs.
void BoundaryPolygonSplit::splitBoundary()
{
    if (m_topology == nullptr || m_sourcePolygon == nullptr || m_sourcePolygon->getArcsSize() == 2
        || m_boundaryArcs.empty())
        return;
    const NodeList nodes = getInsertLocationNodes();
    if (nodes.empty())
        return;
    LineList pieces, splitLines;
    const bool complete = calcSpliteLines(nodes, pieces, splitLines);
    if (!complete) {
        // A corner without its split line would leave its strip bounded by
        // two inner arcs that the update removes: the polygon and both
        // neighbours would merge. Leave the topology as it is.
        for (LineString* line : pieces)
            GeometryFactory::destoryGeometry(line);
        for (LineString* line : splitLines)
            GeometryFactory::destoryGeometry(line);
        return;
    }

    std::unique_ptr<Topology, TopologyRelease> scratch(Topology::createTopology());
    // The scratch topology gets the tolerances of the real one, so that points are judged equal by
    // the same measure in both.
    scratch->setFuzzyTolerance(m_topology->getFuzzyTolerance());
    scratch->setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    scratch->setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());
    InnerCopies innerCopies;
    for (const TopoArc* inner : m_innerArcs) {
        // The inner lines are cloned because the originals stay in use in the real topology. The
        // pieces and split lines below were made for this purpose, are handed over as they are and
        // are not released here.
        TopoArc* copy = scratch->addLineString(inner->getLineString()->clone(), true, -1, -1, 0, -1);
        if (copy == nullptr)
            continue;
        // The copy carries the properties of its original, so that the new arcs of its strip can
        // take them from the copy.
        copy->setProperty(inner, true, true);
        innerCopies.add(copy);
    }
    for (LineString* line : pieces)
        scratch->addLineString(line, true, -1, -1, 0, -1);
    for (LineString* line : splitLines)
        scratch->addLineString(line, true, -1, -1, 0, -1);
    // The faces read below exist only after this build. It may also remove arcs, which is why
    // copies are recognised by serial and not by pointer alone.
    scratch->dealNodeArcTopology(kScratchSteps);

    Algorithm::TopoSerialSet<TopoArc> newArcs;
    for (Algorithm::NetPolygon* polygon : scratch->getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        // Splits the arcs of a face into the new ones and the inner copy that tells which
        // neighbour the strip goes to. If a face has several inner copies, the last one met
        // counts.
        std::vector<TopoArc*> own;
        const TopoArc* reference = nullptr;
        for (TopoArc* arc : polygon->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            if (innerCopies.contains(arc))
                reference = arc;
            else
                own.push_back(arc);
        }
        // When the inner arcs lie inside the face as an island, they are missing from its outline,
        // so the islands are searched for the reference.
        if (reference == nullptr)
            for (Algorithm::IslandPolygon* island : polygon->getIslandPolygons()) {
                if (island == nullptr)
                    continue;
                for (TopoArc* arc : island->getTopoArcs())
                    if (arc != nullptr && innerCopies.contains(arc)) {
                        reference = arc;
                        break;
                    }
            }
        for (TopoArc* arc : own) {
            // A split line between two strips is met in both faces. The set holds it once, but a
            // pair of layer id and feature id is pushed for each face that has a reference.
            newArcs.insert(arc);
            if (reference != nullptr) {
                arc->setProperty(reference, true, true);
                arc->getCommonFIDs().push_back(reference->getLayerID());
                arc->getCommonFIDs().push_back(reference->getID());
            }
        }
    }
    // Every piece and split line must bound a strip: one left outside would
    // leave a stretch of the boundary without an arc once the boundary arc
    // is removed.
    if (newArcs.empty())
        return;
    for (TopoArc* arc : scratch->getTopoArcs())
        if (arc != nullptr && !innerCopies.contains(arc) && newArcs.count(arc) == 0)
            return;

    // All early returns lie above this line; from here on the real topology is changed step by
    // step. The old boundary arc goes first, since the new pieces run along the same course.
    TopoArc* boundary = const_cast<TopoArc*>(boundaryArc());
    Algorithm::TopoUpdateInfo removed = m_topology->updateRemoveArc(boundary, false);
    m_topology->updateArcPostProcess(removed);

    AlgorithmVectorT<TopoArc*> copies;
    for (TopoArc* arc : newArcs) {
        // The scratch topology destroys its own arcs at the end of this method, so the real one
        // gets clones. Their topological links are cleared before they are added.
        TopoArc* copy = arc->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        m_topology->addTopoArc(copy, true, -1, -1);
        // The pointer is tested after the call, so only arcs that are still there go into the
        // update.
        if (copy != nullptr)
            copies.push_back(copy);
    }
    AlgorithmVectorT<TopoNode*> copyNodes = Algorithm::TopologyUtil::getNodesFromArcs(copies);
    Algorithm::TopoUpdateInfo inserted;
    m_topology->updateInsertPreparedArc(copies, copyNodes, inserted);
    m_topology->updateArcPostProcess(inserted);

    // The inner arcs go last. Until the split lines are in place, they are what keeps the polygon
    // apart from its neighbours; removed now, they join each strip to the neighbour beyond its
    // inner arc.
    AlgorithmVectorT<TopoArc*> inner;
    for (TopoArc* arc : m_innerArcs)
        inner.push_back(arc);
    Algorithm::TopoUpdateInfo dissolved = m_topology->updateRemoveArc(inner, true);
    m_topology->updateArcPostProcess(dissolved);
}

} // namespace CartoKernel
} // namespace Vel
