// Clean-up of skeleton lines read off a triangulation: straightening the
// ends of lines inside their end triangles, and cleaning skeleton networks
// (close junctions merged, straight junction arms aligned, dangling ends
// fitted to the triangles, short spurs removed).

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;
using Geometries::Vector;

namespace {

// 20 degrees: two junction arms closer than this to a straight line run on
// through the junction.
const double kStraightJunctionTolerance = 0.3490658504;
// The side-point rule applies when the two longest sides of the end
// triangle differ by less than this factor.
const double kLongSidesRatio = 1.2;

Point midpoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

void touchEnvelope(LineString* line)
{
    if (static_cast<const LineString*>(line)->getPreparedEnvelope() != nullptr)
        line->getPreparedEnvelope()->reset();
}

Envelope pointEnvelope(const Point& p)
{
    return Envelope(p.getX(), p.getY(), p.getX(), p.getY());
}

double angleAt(const Point& vertex, const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacAngle(vertex, a, b, GeometryAlgorithm::GeoALG_ZERO);
}

bool completeTriangle(const TriTopoPolygon* triangle)
{
    return triangle != nullptr && triangle->getNodesSize() == 3 && triangle->getNode(0) != nullptr &&
           triangle->getNode(1) != nullptr && triangle->getNode(2) != nullptr;
}

bool triangleContains(const TriTopoPolygon* triangle, const Point& p)
{
    return completeTriangle(triangle) &&
           TriTopoPolygon::pointInTriangle(triangle->getNode(0)->getPoint(), triangle->getNode(1)->getPoint(),
                                           triangle->getNode(2)->getPoint(), p);
}

const Point& arcStart(const TriTopoArc* arc)
{
    return arc->getStartNode()->getPoint();
}

const Point& arcEnd(const TriTopoArc* arc)
{
    return arc->getEndNode()->getPoint();
}

bool completeArc(const TriTopoArc* arc)
{
    return arc != nullptr && arc->getStartNode() != nullptr && arc->getEndNode() != nullptr;
}

// ---- End form ----------------------------------------------------------------------------

// The end triangle around the midpoint of the last segment: one flagged
// neighbour, the midpoint inside or on it.
TriTopoPolygon* findEndTriangle(const DelaunayTopology* topology, const Point& m)
{
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(pointEnvelope(m)))
        if (triangle != nullptr && triangle->getFlagedNeighborPolygonSize(true) == 1 && triangleContains(triangle, m))
            return triangle;
    return nullptr;
}

// Extension rule: the end moves to where the line, continued straight from
// r through q, leaves the triangle through one of the two sides at p.
bool extendedEnd(const Point& p, const Point& q, const Point& r, const TriTopoArc* opposite, Point& out)
{
    const double d = Point::Distance(p, q, true);
    Vector v = q - r;
    const double magnitude = v.getMagnitude();
    if (!(magnitude > 0.0))
        return false;
    v = v / magnitude;
    const LineSegment ray(q, q + v * (2.0 * d));
    for (const Point* corner : {&arcStart(opposite), &arcEnd(opposite)}) {
        const LineSegment::IntersectionResult hit = LineSegment::Intersection(ray, LineSegment(p, *corner), 1e-10);
        if (hit.first) {
            out = hit.second;
            return true;
        }
    }
    return false;
}

// Side-point rule: with two nearly equally long sides, one of them the side
// opposite the end, the end moves the ratio of the way along the other one.
bool sidePointEnd(const TriTopoPolygon* triangle, const TriTopoNode* apex, const TriTopoArc* opposite, double ratio,
                  Point& out)
{
    std::vector<const TriTopoArc*> sides;
    for (unsigned long long k = 0; k < 3; ++k)
        if (completeArc(triangle->getArc(k)))
            sides.push_back(triangle->getArc(k));
    if (sides.size() != 3)
        return false;
    std::stable_sort(sides.begin(), sides.end(), [](const TriTopoArc* a, const TriTopoArc* b) {
        return a->getArcLength() > b->getArcLength();
    });
    const TriTopoArc* s0 = sides[0];
    const TriTopoArc* s1 = sides[1];
    if (!(s0->getArcLength() < kLongSidesRatio * s1->getArcLength()) || (opposite != s0 && opposite != s1))
        return false;
    const TriTopoArc* c = opposite == s0 ? s1 : s0;
    const Point& o = arcStart(c);
    const Point& m = arcEnd(c);
    const double r = c->getStartNode() == apex ? 1.0 - ratio : ratio;
    out = Point(o.getX() * r + m.getX() * (1.0 - r), o.getY() * r + m.getY() * (1.0 - r));
    return true;
}

void straightenLineEnd(LineString* line, std::size_t index, const Point p, const Point q, const Point r,
                       const DelaunayTopology* topology, unsigned char mode, double tolerance, double ratio)
{
    TriTopoPolygon* triangle = findEndTriangle(topology, midpoint(p, q));
    if (triangle == nullptr)
        return;
    if (std::fabs(angleAt(q, p, r) - GeometryAlgorithm::GeoALG_PI) < tolerance)
        return;
    if (!completeTriangle(triangle))
        return;
    const TriTopoNode* apex = nullptr;
    for (unsigned long long k = 0; k < 3 && apex == nullptr; ++k)
        if (triangle->getNode(k)->getPoint() == p)
            apex = triangle->getNode(k);
    if (apex == nullptr)
        return;
    const TriTopoArc* opposite = triangle->getArcNotOnNode(apex);
    if (!completeArc(opposite))
        return;
    Point moved;
    const bool changed = (mode & 1) == 0 ? extendedEnd(p, q, r, opposite, moved)
                                         : sidePointEnd(triangle, apex, opposite, ratio, moved);
    if (!changed)
        return;
    line->getPoint(index) = Point(moved.getX(), moved.getY());
    touchEnvelope(line);
}

void straightenLineEnds(LineString* line, const DelaunayTopology* topology, unsigned char mode, double tolerance,
                        double ratio)
{
    if (line == nullptr || line->getPointsCount() < 3 || line->isClosed())
        return;
    straightenLineEnd(line, 0, line->getPoint(0), line->getPoint(1), line->getPoint(2), topology, mode, tolerance,
                      ratio);
    const std::size_t n = line->getPointsCount();
    if (n >= 4)
        straightenLineEnd(line, n - 1, line->getPoint(n - 1), line->getPoint(n - 2), line->getPoint(n - 3), topology,
                          mode, tolerance, ratio);
}

// ---- Network form: the topology ------------------------------------------------------------

void buildNetwork(Topology& topology, const MultiLineString* lines)
{
    AlgorithmVectorT<TopoArc*> added;
    topology.addGeometry(added, lines, -1, -1, 0, -1);
    // Every cleaning step, dangles included; no faces.
    topology.dealNodeArcTopology(kStepsArcs);
}

std::size_t degree(const TopoNode* node)
{
    return node != nullptr ? node->getArcSpokeSize() : 0;
}

// Whether the line is at most the length long; the sum (in the order of
// LineString::getLength) stops as soon as it is past, so long arcs that
// are looked at again and again cost little.
bool notLongerThan(const LineString* line, double length)
{
    double sum = 0.0;
    if (line != nullptr)
        for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
            sum += Point::Distance(line->getPoint(i - 1), line->getPoint(i), true);
            if (!(sum <= length))
                return false;
        }
    return sum <= length;
}

// Whether the line is shorter than the length, stopping likewise.
bool shorterThan(const LineString* line, double length)
{
    double sum = 0.0;
    if (line != nullptr)
        for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
            sum += Point::Distance(line->getPoint(i - 1), line->getPoint(i), true);
            if (!(sum < length))
                return false;
        }
    return sum < length;
}

// ---- Pass 1: link collapse -------------------------------------------------------------------

bool isShortLink(const TopoArc* arc, double linkLength)
{
    return arc != nullptr && degree(arc->getStartNode()) >= 3 && degree(arc->getEndNode()) >= 3 &&
           notLongerThan(arc->getLineString(), linkLength);
}

// The two junctions of the link become one at its midpoint: every other arc
// at either junction is replaced by a copy whose ends at the junctions are
// moved there. An arc at both junctions (a second link between them, or a
// loop) is replaced once, with every junction end moved, and deleted once.
void collapseLink(Topology& topology, TopoArc* link)
{
    const Point a = link->getStartNode()->getPoint();
    const Point b = link->getEndNode()->getPoint();
    const Point m = midpoint(a, b);
    std::vector<TopoArc*> kept;
    std::unordered_set<const TopoArc*> seen{link};
    for (TopoNode* node : {link->getStartNode(), link->getEndNode()})
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && seen.insert(spoke).second)
                kept.push_back(spoke);

    std::vector<LineString*> copies;
    for (const TopoArc* arc : kept) {
        if (arc->getLineString() == nullptr || arc->getLineString()->getPointsCount() == 0)
            continue;
        LineString* copy = arc->getLineString()->clone();
        Point& first = copy->getStart();
        Point& last = copy->getEnd();
        if (first == a || first == b)
            first = Point(m.getX(), m.getY());
        if (last == a || last == b)
            last = Point(m.getX(), m.getY());
        touchEnvelope(copy);
        copies.push_back(copy);
    }

    topology.updateDeleteArc(link, false);
    for (TopoArc* arc : kept)
        topology.updateDeleteArc(arc, false);
    for (LineString* copy : copies) {
        AlgorithmVectorT<TopoArc*> added;
        topology.addGeometry(added, copy, -1, -1, 0, -1);
        GeometryFactory::destoryGeometry(copy);
    }
}

void collapseShortLinks(Topology& topology, double linkLength)
{
    if (!(linkLength > 0.0))
        return;
    // Every collapse removes at least one arc, so the scans end; the bound
    // only guards against a topology step that would add arcs back.
    std::size_t scansLeft = topology.getTopoArcsSize() + 1;
    bool collapsed = true;
    while (collapsed && scansLeft-- > 0) {
        collapsed = false;
        for (std::size_t i = 0; i < topology.getTopoArcsSize(); ++i) {
            TopoArc* arc = topology.getTopoArc(i);
            if (!isShortLink(arc, linkLength))
                continue;
            collapseLink(topology, arc);
            collapsed = true;
        }
    }
}

// ---- Pass 2: junction straightening ----------------------------------------------------------

struct JunctionArm {
    TopoArc* arc;
    bool endsAtNode;
    Point next;  // the vertex next to the junction
    Point after; // the vertex after it
};

// An arm needs two vertices besides the junction: a two-point arm has no
// second vertex and a loop has two ends at the junction, so a junction with
// such an arm is left as it is.
bool readArm(TopoArc* arc, const TopoNode* node, JunctionArm& arm)
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getStartNode() == arc->getEndNode())
        return false;
    const LineString* line = arc->getLineString();
    const std::size_t n = line->getPointsCount();
    if (n < 3)
        return false;
    arm.arc = arc;
    arm.endsAtNode = arc->getEndNode() == node;
    arm.next = arm.endsAtNode ? line->getPoint(n - 2) : line->getPoint(1);
    arm.after = arm.endsAtNode ? line->getPoint(n - 3) : line->getPoint(2);
    return true;
}

void straightenJunction(TopoNode* node)
{
    JunctionArm arms[3];
    for (std::size_t k = 0; k < 3; ++k)
        if (!readArm(node->getSpoke(k), node, arms[k]))
            return;
    const std::pair<std::size_t, std::size_t> pairs[3] = {{0, 1}, {0, 2}, {1, 2}};
    std::size_t best = 0;
    double largest = -1.0;
    for (std::size_t k = 0; k < 3; ++k) {
        const JunctionArm& u = arms[pairs[k].first];
        const JunctionArm& w = arms[pairs[k].second];
        const double angle =
            GeometryAlgorithm::cacAngle(u.next, u.after, w.next, w.after, GeometryAlgorithm::GeoALG_ZERO);
        if (angle > largest) {
            largest = angle;
            best = k;
        }
    }
    if (!(GeometryAlgorithm::GeoALG_PI - largest < kStraightJunctionTolerance))
        return;
    const Point n = midpoint(arms[pairs[best].first].next, arms[pairs[best].second].next);
    node->setPoint(n);
    for (const JunctionArm& arm : arms) {
        LineString* line = arm.arc->getLineString();
        Point& end = arm.endsAtNode ? line->getEnd() : line->getStart();
        end = Point(n.getX(), n.getY());
        touchEnvelope(line);
    }
}

void straightenJunctions(Topology& topology)
{
    const AlgorithmVectorT<TopoNode*> nodes(topology.getTopoNodes());
    for (TopoNode* node : nodes)
        if (degree(node) == 3)
            straightenJunction(node);
}

// ---- Pass 3: dangle ends -----------------------------------------------------------------

// The flagged triangle the dangling end lies in (on its edge or corner
// counts). The triangle must hold the end: one that only shares its
// envelope would fit the end to a part of the area it does not touch.
TriTopoPolygon* findDangleTriangle(const DelaunayTopology* topology, const Point& p)
{
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(pointEnvelope(p)))
        if (triangle != nullptr && triangle->getFlag() && triangleContains(triangle, p))
            return triangle;
    return nullptr;
}

bool bothSidesFlagged(const TriTopoArc* arc)
{
    return arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr &&
           arc->getLeftPolygon()->getFlag() && arc->getRightPolygon()->getFlag();
}

void moveDangleEnd(TopoNode* node, TopoArc* arc, const Point& p, const Point& moved)
{
    LineString* line = arc->getLineString();
    if (line->getStart() == p)
        line->getStart() = Point(moved.getX(), moved.getY());
    else if (line->getEnd() == p)
        line->getEnd() = Point(moved.getX(), moved.getY());
    else
        return;
    touchEnvelope(line);
    node->setPoint(moved);
}

// A well-shaped end triangle: the end moves to the midpoint of the side of
// the triangle at the end that continues the skeleton most nearly straight.
void fitToWellShapedEnd(TopoNode* node, TopoArc* arc, const Point& p, const TriTopoPolygon* t)
{
    if (t->getFlagedNeighborPolygonSize(true) != 1)
        return;
    const TriTopoPolygon* neighbour = t->getFlagedNeighborPolygon(0, true);
    const TriTopoNode* corner = t->searchTopoNode(p);
    if (neighbour == nullptr || corner == nullptr)
        return;
    const TriTopoArc* e = t->getArcNotOnNode(corner);
    if (!completeArc(e))
        return;
    TriTopoNode* v = neighbour->getNodeNotOnArc(e);
    if (v == nullptr)
        return;
    const TriTopoArc* s = nullptr;
    for (const TriTopoArc* spoke : v->getArcSpokes())
        if (completeArc(spoke) && neighbour->containArc(spoke) && bothSidesFlagged(spoke)) {
            s = spoke;
            break;
        }
    if (s == nullptr)
        return;
    const Point m1 = midpoint(arcStart(e), arcEnd(e));
    const Point m2 = midpoint(arcStart(s), arcEnd(s));
    const Point q1 = midpoint(arcStart(e), p);
    const Point q2 = midpoint(arcEnd(e), p);
    const double a1 = angleAt(m1, m2, q1);
    const double a2 = angleAt(m1, m2, q2);
    moveDangleEnd(node, arc, p, a2 > a1 ? q2 : q1);
}

// An obtuse end triangle: the walk goes inwards through obtuse triangles to
// the first well-shaped one, and the end loses one point for each triangle
// passed plus its apex. A triangle is passed once: a walk that would come
// back to one stops, so it always ends.
void trimObtuseEnd(TopoNode* node, TopoArc* arc, const Point& p, TriTopoPolygon* t, double endAngle)
{
    std::unordered_set<const TriTopoPolygon*> passed;
    TriTopoPolygon* cur = t;
    while (cur != nullptr) {
        const unsigned long long c = cur->getFlagedNeighborPolygonSize(true);
        if (c != 1 && c != 2)
            return;
        TriTopoPolygon* next = nullptr;
        if (c == 1) {
            next = cur->getFlagedNeighborPolygon(0, true);
        } else {
            for (unsigned long long k = 0; k < 2 && next == nullptr; ++k) {
                TriTopoPolygon* candidate = cur->getFlagedNeighborPolygon(k, true);
                if (passed.count(candidate) == 0)
                    next = candidate;
            }
        }
        if (next != nullptr && passed.count(next) != 0)
            next = nullptr;
        if (next == nullptr)
            return;
        if (next->getMaxAngle() >= endAngle) {
            passed.insert(cur);
            cur = next;
            continue;
        }
        // The side by which the walk enters the well-shaped triangle.
        const TriTopoArc* cut = nullptr;
        if (c == 1) {
            const TriTopoNode* corner = cur->searchTopoNode(p);
            if (corner == nullptr)
                return;
            cut = cur->getArcNotOnNode(corner);
        } else {
            for (unsigned long long k = 0; k < 3 && cut == nullptr; ++k)
                if (cur->getArc(k) != nullptr && next->containArc(cur->getArc(k)))
                    cut = cur->getArc(k);
        }
        if (cut == nullptr)
            return;
        break;
    }
    if (cur == nullptr)
        return;

    LineString* line = arc->getLineString();
    const std::size_t remove = passed.size() + 1;
    const std::size_t n = line->getPointsCount();
    // An arc keeps at least two points; an end that cannot lose that many
    // stays as it is.
    if (n < remove + 2)
        return;
    if (line->getStart() == p) {
        line->erase(line->begin(), line->begin() + static_cast<std::ptrdiff_t>(remove));
        node->setPoint(line->getStart());
    } else if (line->getEnd() == p) {
        line->erase(line->end() - static_cast<std::ptrdiff_t>(remove), line->end());
        node->setPoint(line->getEnd());
    } else {
        return;
    }
    touchEnvelope(line);
}

void fitDangleEnds(Topology& topology, const DelaunayTopology* triangles, double endAngle)
{
    const AlgorithmVectorT<TopoNode*> nodes(topology.getTopoNodes());
    for (TopoNode* node : nodes) {
        if (degree(node) != 1 || node->getSpoke(0) == nullptr || node->getSpoke(0)->getLineString() == nullptr)
            continue;
        const Point p = node->getPoint();
        TopoArc* arc = node->getSpoke(0);
        TriTopoPolygon* t = findDangleTriangle(triangles, p);
        if (t == nullptr)
            continue;
        if (t->getMaxAngle() < endAngle)
            fitToWellShapedEnd(node, arc, p, t);
        else
            trimObtuseEnd(node, arc, p, t, endAngle);
    }
}

// ---- Pass 4: spur removal --------------------------------------------------------------------

bool isSpur(const TopoArc* arc, double spurLength)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return false;
    const std::size_t s = degree(arc->getStartNode());
    const std::size_t e = degree(arc->getEndNode());
    if (!((s == 1 && e >= 3) || (e == 1 && s >= 3)))
        return false;
    return shorterThan(arc->getLineString(), spurLength);
}

// Removes, one at a time, the first spur in arc-list order until none is
// left. A removal changes only the arcs at the spur's two nodes (and the
// arc that absorbs a neighbour at a node left with two arcs), so only
// those are looked at again; the arc list keeps its order under removal,
// so the first spur by list position is the one a fresh scan would find.
void removeSpurs(Topology& topology, double spurLength)
{
    std::unordered_map<const TopoArc*, std::size_t> rank;
    std::size_t nextRank = 0;
    auto rankOf = [&](const TopoArc* arc) {
        const auto found = rank.find(arc);
        if (found != rank.end())
            return found->second;
        rank.emplace(arc, nextRank);
        return nextRank++;
    };
    typedef std::pair<std::size_t, TopoArc*> Entry;
    std::set<Entry> spurs;
    for (TopoArc* arc : topology.getTopoArcs()) {
        const std::size_t r = rankOf(arc);
        if (isSpur(arc, spurLength))
            spurs.insert(Entry(r, arc));
    }
    while (!spurs.empty()) {
        TopoArc* spur = spurs.begin()->second;
        spurs.erase(spurs.begin());
        if (!isSpur(spur, spurLength))
            continue;
        std::vector<TopoArc*> touched;
        for (TopoNode* node : {spur->getStartNode(), spur->getEndNode()})
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke != spur)
                    touched.push_back(spoke);

        TopoUpdateInfo info = topology.updateRemoveArc(spur, true);
        std::unordered_set<const TopoArc*> removed(info.removedArcs->begin(), info.removedArcs->end());
        removed.insert(spur);
        for (const TopoArc* gone : removed) {
            const auto found = rank.find(gone);
            if (found != rank.end()) {
                spurs.erase(Entry(found->second, const_cast<TopoArc*>(gone)));
                rank.erase(found);
            }
        }
        touched.insert(touched.end(), info.changedArcs->begin(), info.changedArcs->end());
        for (TopoArc* arc : touched) {
            if (arc == nullptr || removed.count(arc) != 0)
                continue;
            const Entry entry(rankOf(arc), arc);
            if (isSpur(arc, spurLength))
                spurs.insert(entry);
            else
                spurs.erase(entry);
        }
        // The removed arcs (the spur and any arc absorbed at a node left
        // with two arcs) are released here; the record alone would leak them.
        topology.updateArcPostProcess(info);
    }
}

MultiLineString* collectLines(Topology& topology)
{
    if (topology.getTopoArcsSize() == 0)
        return nullptr;
    MultiLineString* result = GeometryFactory::createMultiLineString();
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            result->addLineString(arc->getLineString()->clone(), true);
    return result;
}

} // namespace

void PolygonSkeletonExtractor::optimizeSkeletonLines(Geometry* lines, DelaunayTopology* topology, unsigned char mode,
                                                     double angleTolerance, double sideRatio)
{
    if (lines == nullptr || topology == nullptr)
        return;
    switch (lines->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        straightenLineEnds(static_cast<LineString*>(lines), topology, mode, angleTolerance, sideRatio);
        break;
    case Geometries::GeometryType_MultiLineString: {
        MultiLineString* members = static_cast<MultiLineString*>(lines);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            straightenLineEnds(members->getLineString(i), topology, mode, angleTolerance, sideRatio);
        if (static_cast<const Geometry*>(lines)->getPreparedEnvelope() != nullptr)
            lines->getPreparedEnvelope()->reset();
        break;
    }
    default:
        break;
    }
}

MultiLineString* PolygonSkeletonExtractor::optimizeSkeletonLines(const MultiLineString* lines, double linkLength,
                                                                 DelaunayTopology* topology, double endAngle,
                                                                 double spurLength)
{
    if (lines == nullptr)
        return nullptr;
    Topology network;
    buildNetwork(network, lines);
    collapseShortLinks(network, linkLength);
    straightenJunctions(network);
    if (topology != nullptr)
        fitDangleEnds(network, topology, endAngle);
    removeSpurs(network, spurLength);
    return collectLines(network);
}

} // namespace Algorithm
} // namespace Vel
