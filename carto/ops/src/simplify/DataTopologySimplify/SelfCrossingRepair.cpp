/*
 * Repairs one crossing of a line with itself per call. A topology built from a copy of the line
 * alone yields the crossing as nodes and arcs; these are turned back into vertex indices on the
 * line, held in SelfCrossingParts, and the repair then pushes one part of the line across the
 * other. The detection inserts the crossing points as vertices, so the indices hold only until the
 * next edit of the line. When detection or repair fails, the line gets its earlier points back.
 */
#include <CartoOps/simplify/DataTopologySimplify.h>

#include "RepairLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::LastError;

namespace {

// Every build step but the simple nodes: the loops of the line come out as
// arcs between its crossings.
const std::uint16_t kSelfCrossingBuildSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

// Ownership goes through these two deleters, so each early return of the detection and the repair
// releases what was created up to there.
struct SelfCrossingGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, SelfCrossingGeometryDeleter> SelfCrossingGeometryPtr;

struct SelfCrossingTopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Where the line runs through a crossing of itself: the crossing's
// positions on the line (two stretches or one loop between them).
struct SelfCrossingParts {
    // For a loop, a equals b (the first pass of the crossing) and c equals d (the second). For two
    // stretches, one runs from a to b and the other from c to d. The repair tells the two cases
    // apart by a == b.
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;
    std::uint64_t d = 0;
};

// The distance to the segment, not to its endless line. With s (0,0) and e (10,0), p (3,4) gives t
// 0.3 and distance 4, while p (13,4) gives t 1.3, cut to 1, and distance 5.
double selfCrossingToSegment(const Point& p, const Point& s, const Point& e)
{
    const double dx = e.getX() - s.getX();
    const double dy = e.getY() - s.getY();
    const double squared = dx * dx + dy * dy;
    // A segment without length would divide by zero; t 0 measures to s instead.
    double t = squared > 0.0 ? ((p.getX() - s.getX()) * dx + (p.getY() - s.getY()) * dy) / squared : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return TopoSimplifyRepair::distanceBetween(p, Point(s.getX() + t * dx, s.getY() + t * dy));
}

// The indices of the vertices at the point, ascending.
std::vector<std::uint64_t> selfCrossingIndicesOf(const LineString& line, const Point& point, double tolerance)
{
    const Geometries::GeoVectorT<Point>& points = line.getPoints();
    std::vector<std::uint64_t> indices;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (TopoSimplifyRepair::distanceBetween(points[k], point) <= tolerance)
            indices.push_back(k);
    // A closed line passes its first vertex once.
    if (indices.size() > 1 && line.isClosed() && indices.front() == 0 && indices.back() + 1 == points.size())
        indices.pop_back();
    // A closed line of six points that passes the point at 0, 3 and 5 gives 0 and 3, as index 5 is
    // vertex 0 again.
    return indices;
}

// The point made a vertex wherever the line passes it; the indices of those
// vertices, ascending.
std::vector<std::uint64_t> selfCrossingVerticesAt(LineString& line, const Point& point, double tolerance)
{
    // The line needs at least one vertex: the loop starts at size() - 1, which is unsigned.
    Geometries::GeoVectorT<Point>& points = line.getPoints();
    // From the end backwards: an insertion leaves the earlier indices valid.
    for (std::size_t k = points.size() - 1; k > 0; --k) {
        const Point s = points[k - 1];
        const Point e = points[k];
        // The point goes in only where the line passes it between two vertices. A segment that
        // ends within the tolerance of it already has its vertex there, and a second one would be
        // counted as another pass.
        if (selfCrossingToSegment(point, s, e) <= tolerance
            && TopoSimplifyRepair::distanceBetween(point, s) > tolerance
            && TopoSimplifyRepair::distanceBetween(point, e) > tolerance)
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(k), point);
    }
    return selfCrossingIndicesOf(line, point, tolerance);
}

// A loop closing at the point: its first and its second pass.
bool selfCrossingTouch(LineString& line, const Point& point, double tolerance, SelfCrossingParts& parts)
{
    const std::vector<std::uint64_t> at = selfCrossingVerticesAt(line, point, tolerance);
    // A point passed once closes no loop; of more than two passes the first two are taken.
    if (at.size() < 2)
        return false;
    parts.a = parts.b = at[0];
    parts.c = parts.d = at[1];
    return true;
}

// Two stretches of the line between the points p and q: the first two runs
// from one of them to the other with neither between.
bool selfCrossingLens(LineString& line, const Point& p, const Point& q, double tolerance, SelfCrossingParts& parts)
{
    // Both points in first: an insertion moves the indices after it.
    selfCrossingVerticesAt(line, p, tolerance);
    selfCrossingVerticesAt(line, q, tolerance);
    // Read again for p as well, whose indices from the first call may have shifted when q went in.
    const std::vector<std::uint64_t> atP = selfCrossingIndicesOf(line, p, tolerance);
    const std::vector<std::uint64_t> atQ = selfCrossingIndicesOf(line, q, tolerance);
    std::vector<std::pair<std::uint64_t, int>> passes;
    for (std::uint64_t k : atP)
        passes.emplace_back(k, 0);
    for (std::uint64_t k : atQ)
        passes.emplace_back(k, 1);
    // Once sorted along the line, neighbouring passes of different points bound a stretch. With p
    // at 2 and 11 and q at 5 and 8 the order is p2, q5, q8, p11: the stretches are 2 to 5 and 8 to
    // 11, and the run from q to q between them is left out.
    std::sort(passes.begin(), passes.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches;
    for (std::size_t k = 0; k + 1 < passes.size() && stretches.size() < 2; ++k)
        if (passes[k].second != passes[k + 1].second)
            stretches.emplace_back(passes[k].first, passes[k + 1].first);
    if (stretches.size() < 2)
        return false;
    parts.a = stretches[0].first;
    parts.b = stretches[0].second;
    parts.c = stretches[1].first;
    parts.d = stretches[1].second;
    return true;
}

// An arc that starts and ends at the node gives the node itself, by which selfCrossingFromNode
// keeps loops from passing as sides of a lens. The node must be an end of the arc: this is not
// tested, and a foreign node gives the start node.
TopoNode* selfCrossingFarNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The distinct arcs at the node other than those given.
std::vector<TopoArc*> selfCrossingOtherArcs(TopoNode* node, const std::set<const TopoArc*>& skip)
{
    // An arc listed twice among the spokes counts once, so a loop at the node is one arc and not
    // two; the counts in selfCrossingFromNode depend on that.
    std::vector<TopoArc*> others;
    for (TopoArc* arc : node->getArcSpokes())
        if (arc != nullptr && skip.count(arc) == 0 && std::find(others.begin(), others.end(), arc) == others.end())
            others.push_back(arc);
    return others;
}

// Positions from the arcs at the node of the crossing: one other arc closes
// a loop there, two that end at one far node bound a lens.
bool selfCrossingFromNode(LineString& line, TopoNode* node, const std::set<const TopoArc*>& skip, double tolerance,
                          SelfCrossingParts& parts)
{
    // skip holds the arcs the detection has already accounted for. The number left decides the
    // case; none, or more than two, is a shape the repair does not handle.
    const std::vector<TopoArc*> others = selfCrossingOtherArcs(node, skip);
    if (others.size() == 1)
        return selfCrossingTouch(line, node->getPoint(), tolerance, parts);
    if (others.size() != 2)
        return false;
    // Two arcs bound a lens only when both run to the same other node. Two loops at this node, or
    // arcs to different nodes, are refused.
    TopoNode* far = selfCrossingFarNode(others[0], node);
    if (far == nullptr || far == node || far != selfCrossingFarNode(others[1], node))
        return false;
    return selfCrossingLens(line, node->getPoint(), far->getPoint(), tolerance, parts);
}

// Orders by x, then by y, so that the choice among several loops rests on their position and not
// on the order of the arcs.
bool selfCrossingPointLess(const Point& x, const Point& y)
{
    return x.getX() != y.getX() ? x.getX() < y.getX() : x.getY() < y.getY();
}

// The crossing of the line with itself, read off a topology of the line
// alone.
bool selfCrossingDetect(LineString& line, const Topology& main, SelfCrossingParts& parts)
{
    std::unique_ptr<Topology, SelfCrossingTopologyDeleter> own(Topology::createTopology());
    if (own == nullptr)
        return false;
    // The same tolerances as in the main topology, so that a crossing is judged by the same
    // distances in both.
    const double tolerance = main.getFuzzyTolerance();
    own->setFuzzyTolerance(tolerance);
    own->setIntersectionEpsilon(main.getIntersectionEpsilon());
    own->setRedundancyVertexTolerance(main.getRedundancyVertexTolerance());
    // A clone goes in, so the build leaves line alone; line changes later, when the crossing
    // points are made vertices.
    own->addLineString(static_cast<LineString*>(line.clone()), true, 0, 0, 0, 0);
    own->dealNodeArcTopology(kSelfCrossingBuildSteps);

    if (line.isClosed()) {
        // A closed line has no free ends to start from, so a loop arc is set aside in their place.
        // In a figure of eight both arcs are loops at one node: one is skipped, and the other
        // remains as the single arc closing there. A closed line that is one arc leaves none, and
        // the detection fails.
        TopoArc* first = nullptr;
        for (TopoArc* arc : own->getTopoArcs())
            if (arc != nullptr && arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode()
                && (first == nullptr || selfCrossingPointLess(arc->getStartNode()->getPoint(),
                                                              first->getStartNode()->getPoint())))
                first = arc;
        return first != nullptr && selfCrossingFromNode(line, first->getStartNode(), {first}, tolerance, parts);
    }
    const Algorithm::AlgorithmVectorT<TopoNode*> starts = own->findTopoNode(line.getPoint(0), tolerance);
    const Algorithm::AlgorithmVectorT<TopoNode*> ends = own->findTopoNode(line.getPoint(line.getPointsCount() - 1), tolerance);
    if (starts.empty() || ends.empty() || starts[0]->getArcSpokeSize() == 0 || ends[0]->getArcSpokeSize() == 0)
        return false;
    // On an open line the first and the last arc must lead to the same node, the crossing. When
    // the line is one arc from end to end, its far node seen from either end is the opposite end,
    // so the two differ and no crossing is reported.
    TopoArc* fromStart = starts[0]->getArcSpokes()[0];
    TopoArc* fromEnd = ends[0]->getArcSpokes()[0];
    TopoNode* crossing = selfCrossingFarNode(fromStart, starts[0]);
    if (crossing == nullptr || crossing != selfCrossingFarNode(fromEnd, ends[0]))
        return false;
    return selfCrossingFromNode(line, crossing, {fromStart, fromEnd}, tolerance, parts);
}

} // namespace

// Treats a single crossing; processSelfIntersect tests the line again and calls this for the next
// one. A loop is split at the tip of its skeleton and one side pushed across the other; of two
// stretches between two crossings, one is pushed across the other.
bool DataTopologySimplify::processSelfIntersectPartInfo(LineString& line)
{
    const char* const step = "self-crossing repair";
    const Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail(step, "no topology was built");
    TopoSimplifyRepair::RepairTolerances tolerances;
    tolerances.fuzzy = topology->getFuzzyTolerance();
    tolerances.epsilon = topology->getIntersectionEpsilon();
    tolerances.minOffset = m_minOffsetDis;
    const double tolerance = tolerances.fuzzy;
    // The detection puts the crossings in as vertices; a repair that moves
    // nothing takes them out again.
    const Geometries::GeoVectorT<Point> old = line.getPoints();
    // Every failure from here on has to leave through this call, or vertices put in by the
    // detection would stay in the line.
    const auto fail = [&](const char* why) {
        line.getPoints() = old;
        return LastError::fail(step, why);
    };
    SelfCrossingParts parts;
    if (!selfCrossingDetect(line, *topology, parts))
        return fail("the line crosses itself neither in one loop nor in two stretches between two crossings");

    bool moved = false;
    if (parts.a == parts.b) {
        if (!(parts.a < parts.c)
            || TopoSimplifyRepair::distanceBetween(line.getPoint(parts.a), line.getPoint(parts.c)) > tolerance)
            return fail("the loop does not close at its crossing");
        SelfCrossingGeometryPtr loop(TopoSimplifyRepair::subLineBetween(line, parts.a, parts.c, false));
        // Indices 2 and 5 give four vertices, a triangle and the smallest ring accepted; 2 and 4
        // give three, which enclose nothing.
        if (loop == nullptr || static_cast<LineString*>(loop.get())->getPointsCount() < 4)
            return fail("the loop has no area");
        Geometries::GeoVectorT<Point> ringPoints = static_cast<LineString*>(loop.get())->getPoints();
        // The two passes agree only within the tolerance, while the ring has to close on exactly
        // one point.
        ringPoints[ringPoints.size() - 1] = ringPoints[0];
        SelfCrossingGeometryPtr polygon(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(ringPoints), true));
        SelfCrossingGeometryPtr skeleton(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(polygon.get()));
        if (skeleton == nullptr || skeleton->getGeometryType() != Geometries::GeometryType_LineString
            || static_cast<LineString*>(skeleton.get())->getPointsCount() < 2)
            return fail("the loop has no main skeleton line");
        const LineString& spine = *static_cast<LineString*>(skeleton.get());
        const Point& crossing = line.getPoint(parts.a);
        const Point& first = spine.getPoint(0);
        const Point& last = spine.getPoint(spine.getPointsCount() - 1);
        // The end of the skeleton farther from the crossing is the tip that divides the loop into
        // its two sides.
        const Point tip = TopoSimplifyRepair::distanceBetween(first, crossing)
                                  > TopoSimplifyRepair::distanceBetween(last, crossing)
                              ? first
                              : last;
        Point hit;
        int vertex = -1;
        double away = 0.0;
        // The whole line is searched, so a hit outside the loop or on the crossing itself has to
        // be refused: the tip must lie strictly between the two passes.
        if (!GeometryAlgorithm::hitNode(&line, tip, tolerance, &hit, &vertex, &away, false, true, false) || vertex < 0
            || static_cast<std::uint64_t>(vertex) <= parts.a || static_cast<std::uint64_t>(vertex) >= parts.c)
            return fail("the tip of the loop's skeleton is no vertex of the loop");
        const std::uint64_t h = static_cast<std::uint64_t>(vertex);
        // The side from the crossing farther along the line to the tip goes
        // across the nearer side; the tip stays.
        const bool cFarther = parts.c - h > h - parts.a;
        // With a 2, h 5 and c 12 the sides span 7 and 3 vertices, so far is 12 and near is 2; on
        // equal spans far is a. Both ranges end at h, the second index, whose vertex is kept by
        // dropEnds false.
        const std::uint64_t far = cFarther ? parts.c : parts.a;
        const std::uint64_t near = cFarther ? parts.a : parts.c;
        moved = TopoSimplifyRepair::repairIntersectPart(line, far, h, line, near, h, false, tolerances);
    } else if (parts.c != parts.d) {
        // Longer means more indices, not more distance: stretches 2 to 5 and 8 to 14 span 3 and 6,
        // so the second is pushed across the first. On equal spans the first is moved. Both
        // crossing vertices are dropped here.
        const bool firstLonger = std::max(parts.a, parts.b) - std::min(parts.a, parts.b)
                                 >= std::max(parts.c, parts.d) - std::min(parts.c, parts.d);
        moved = firstLonger
                    ? TopoSimplifyRepair::repairIntersectPart(line, parts.a, parts.b, line, parts.c, parts.d, true,
                                                              tolerances)
                    : TopoSimplifyRepair::repairIntersectPart(line, parts.c, parts.d, line, parts.a, parts.b, true,
                                                              tolerances);
    }
    if (!moved)
        return fail("the crossing part could not be moved across (a min offset of 0 moves nothing)");
    LineString* edited = &line;
    // Comes last, because removing vertices shifts the indices held in parts.
    GeometryAlgorithm::removeRedundancyVertex(edited, false, tolerance);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
