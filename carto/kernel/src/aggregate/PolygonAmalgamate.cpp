#include <CartoKernel/aggregate/PolygonAmalgamate.h>

#include "../line/SegmentDistance.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Algorithm/locate/CGAlgorithms.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::NetPolygon;
using Algorithm::PolygonSkeletonExtractor;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr int kLineId = -1;
constexpr int kNoLayer = -1;
constexpr int kNoName = -1;
constexpr std::uint64_t kNoAttribute = 0;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> Owned;
// Nodes in serial order, each once.
typedef std::vector<const TopoNode*> NodeSet;

// The cleaning passes of both planar topologies, then their faces. The
// self-intersection pass finds nothing to split on arcs known to be simple.
void cleanAndBuild(Topology& topology, bool simpleArcs = false)
{
    if (!simpleArcs)
        topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    topology.dealRedundancyVertex();
    topology.dealNodeFitting();
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.dealLongDangleArcExtend();
    topology.dealShortDangleArc(true);
    topology.buildTopoPolygon();
}

// Whether the source is one of the arc's owners.
bool ownedBy(const TopoArc& arc, int source)
{
    if (arc.getID() == source)
        return true;
    const Algorithm::AlgorithmVectorT<int>& shared = arc.getCommonFIDs();
    for (std::size_t i = 1; i < shared.size(); i += 2)
        if (shared[i] == source)
            return true;
    return false;
}

// Whether one source bounds the whole face: an owner of its first arc
// that owns every arc.
bool boundedByOneSource(const NetPolygon& face)
{
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = face.getTopoArcs();
    if (arcs.empty() || arcs[0] == nullptr)
        return true;
    auto ownsTheRest = [&](int candidate) {
        for (std::size_t k = 1; k < arcs.size(); ++k)
            if (arcs[k] == nullptr || !ownedBy(*arcs[k], candidate))
                return false;
        return true;
    };
    // The owners of the first arc: its id, then the feature ids of the
    // sources sharing it.
    if (ownsTheRest(arcs[0]->getID()))
        return true;
    const Algorithm::AlgorithmVectorT<int>& shared = arcs[0]->getCommonFIDs();
    for (std::size_t i = 1; i < shared.size(); i += 2)
        if (ownsTheRest(shared[i]))
            return true;
    return false;
}

// Whether the point lies in the source or on its boundary (as GEOS's
// intersects answers), on the source's own vertices where it is a plain
// polygon: the interior by ray crossings, the boundary by an exact
// on-segment test of each ring.
bool pointTouchesSource(const Geometry* source, const Geometry& point)
{
    if (point.getGeometryType() == Geometries::GeometryType_Point) {
        const Point& at = static_cast<const Point&>(point);
        const int inside = GeosBridge::GeometryPreparedAlgo::polygonContainsPoint(source, at);
        if (inside == 1)
            return true;
        if (inside == 0) {
            const Polygon* polygon = static_cast<const Polygon*>(source);
            if (Algorithm::CGAlgorithms::isOnLine(at, polygon->getExteriorRing()))
                return true;
            for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
                if (Algorithm::CGAlgorithms::isOnLine(at, polygon->getInteriorRing(i)))
                    return true;
            return false;
        }
    }
    return GeosBridge::GeometryAlgo::intersects(source, &point);
}

// GEOS's interior point of a polygon (its point on surface), worked out on
// the polygon's own vertices in the same steps: a horizontal scan line
// halfway between the two vertex heights nearest the middle of the
// envelope, and the middle of the widest stretch of it inside the
// polygon; the first vertex when no stretch has a width. False for a
// polygon with a ring of fewer than four points or a coordinate that is
// not finite.
bool scanLineInteriorPoint(const Polygon& polygon, Point& point)
{
    std::vector<const Geometries::LinearRing*> rings{polygon.getExteriorRing()};
    for (std::uint64_t h = 0; h < polygon.getInteriorRingsCount(); ++h)
        rings.push_back(polygon.getInteriorRing(h));
    for (const Geometries::LinearRing* ring : rings) {
        if (ring == nullptr || ring->getPointsCount() < 4)
            return false;
        for (const Point& p : ring->getPoints())
            if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()))
                return false;
    }
    const Geometries::GeoVectorT<Point>& shell = rings.front()->getPoints();
    double low = shell[0].getY();
    double high = low;
    for (const Point& p : shell) {
        low = std::min(low, p.getY());
        high = std::max(high, p.getY());
    }
    const double centre = (low + high) / 2.0;
    for (const Geometries::LinearRing* ring : rings)
        for (const Point& p : ring->getPoints()) {
            const double y = p.getY();
            if (y <= centre) {
                if (y > low)
                    low = y;
            } else if (y < high) {
                high = y;
            }
        }
    const double scanY = (high + low) / 2.0;

    std::size_t segments = 0;
    for (const Geometries::LinearRing* ring : rings)
        segments += ring->getPointsCount() - 1;
    std::vector<double> crossings;
    crossings.reserve(segments);
    for (const Geometries::LinearRing* ring : rings) {
        const Geometries::GeoVectorT<Point>& points = ring->getPoints();
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point& p0 = points[i - 1];
            const Point& p1 = points[i];
            const double y0 = p0.getY();
            const double y1 = p1.getY();
            if ((y0 > scanY && y1 > scanY) || (y0 < scanY && y1 < scanY) || y0 == y1)
                continue;
            // A vertex on the scan line counts once: for the edge that
            // leaves it downwards not, for the edge that reaches it upwards
            // not.
            if ((y0 == scanY && y1 < scanY) || (y1 == scanY && y0 < scanY))
                continue;
            const double x0 = p0.getX();
            const double x1 = p1.getX();
            if (x0 == x1) {
                crossings.push_back(x0);
                continue;
            }
            const double slope = (y1 - y0) / (x1 - x0);
            crossings.push_back(x0 + ((scanY - y0) / slope));
        }
    }
    point = shell[0];
    if (crossings.size() % 2 != 0)
        return false;
    std::sort(crossings.begin(), crossings.end());
    double widest = 0.0;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const double width = crossings[i + 1] - crossings[i];
        if (width > widest) {
            widest = width;
            point = Point((crossings[i] + crossings[i + 1]) / 2.0, scanY);
        }
    }
    return true;
}

// The margin by which lines are taken to stay apart: far above what the
// topology joins or rounds at coordinates of this size.
double nearMargin(double magnitude)
{
    return 1e-7 + magnitude * 1e-12;
}

// The polygons of polygon and multipolygon sources, read once for the tests
// below, with the margin for their coordinates. Not readable (every test
// answers unsure) when a source is missing or of another shape, or a ring
// is missing or holds a coordinate that is not finite.
struct SourcePolygons {
    // Per source, its polygons.
    std::vector<std::vector<const Polygon*>> parts;
    // Per source, the bounding box of its vertices (empty without any) and
    // its number of segments.
    struct Box {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool empty = true;
        void add(const Point& p)
        {
            if (empty) {
                minX = maxX = p.getX();
                minY = maxY = p.getY();
                empty = false;
                return;
            }
            minX = std::min(minX, p.getX());
            maxX = std::max(maxX, p.getX());
            minY = std::min(minY, p.getY());
            maxY = std::max(maxY, p.getY());
        }
        bool holds(const Point& p) const
        {
            return !empty && p.getX() >= minX && p.getX() <= maxX && p.getY() >= minY && p.getY() <= maxY;
        }
    };
    std::vector<Box> boxes;
    std::vector<std::size_t> segmentCounts;
    double margin = 0;
    bool readable = false;
};

// The rings of a polygon: its exterior, then its holes.
template <class Visit>
void forEachRing(const Polygon& polygon, Visit visit)
{
    for (std::uint64_t r = 0; r <= polygon.getInteriorRingsCount(); ++r)
        visit(r == 0 ? polygon.getExteriorRing() : polygon.getInteriorRing(r - 1));
}

SourcePolygons readSourcePolygons(const std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer>>& sources)
{
    SourcePolygons read;
    read.parts.resize(sources.size());
    read.boxes.resize(sources.size());
    read.segmentCounts.assign(sources.size(), 0);
    double magnitude = 1;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Geometry* source = sources[i].get();
        if (source == nullptr)
            return read;
        if (source->getGeometryType() == Geometries::GeometryType_Polygon) {
            read.parts[i].push_back(static_cast<const Polygon*>(source));
        } else if (source->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* multi = static_cast<const Geometries::MultiPolygon*>(source);
            for (std::uint64_t k = 0; k < multi->getCount(); ++k)
                read.parts[i].push_back(multi->getPolygon(k));
        } else {
            return read;
        }
        for (const Polygon* polygon : read.parts[i]) {
            if (polygon == nullptr)
                return read;
            bool finite = true;
            forEachRing(*polygon, [&](const Geometries::LinearRing* ring) {
                if (ring == nullptr) {
                    finite = false;
                    return;
                }
                const Geometries::GeoVectorT<Point>& points = ring->getPoints();
                for (const Point& p : points) {
                    finite = finite && std::isfinite(p.getX()) && std::isfinite(p.getY());
                    magnitude = std::max({magnitude, std::abs(p.getX()), std::abs(p.getY())});
                    read.boxes[i].add(p);
                }
                if (!points.empty())
                    read.segmentCounts[i] += points.size() - 1;
            });
            if (!finite)
                return read;
        }
    }
    read.margin = nearMargin(magnitude);
    read.readable = true;
    return read;
}

// Whether the face's interior lies in a source: then it is where sources
// overlap, not a space between them.
bool insideSource(const NetPolygon& face, const std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer>>& sources,
                  const SourcePolygons& polygons)
{
    // Without islands the polygon with islands is a copy of the face's own.
    const Polygon* area = face.getIslandPolygonSize() == 0 ? face.getPolygon() : face.getPolygonWithIsland();
    if (area == nullptr)
        area = face.getPolygon();
    if (area == nullptr)
        return true;
    // The scan line's point where it answers, GEOS's otherwise.
    Point scanned;
    Owned fromGeos;
    const Geometry* inner = &scanned;
    if (!scanLineInteriorPoint(*area, scanned)) {
        fromGeos.reset(GeosBridge::GeometryAlgo::getInteriorPoint(area));
        inner = fromGeos.get();
    }
    if (inner == nullptr)
        return true;
    // A point outside a source's box is neither in it nor on its boundary.
    const Point* at =
        inner->getGeometryType() == Geometries::GeometryType_Point ? static_cast<const Point*>(inner) : nullptr;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i])
            continue;
        if (at != nullptr && polygons.readable && !polygons.boxes[i].holds(*at))
            continue;
        if (pointTouchesSource(sources[i].get(), *inner))
            return true;
    }
    return false;
}

NetPolygon* findGap(Topology& topology,
                    const std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer>>& sources,
                    const SourcePolygons& polygons)
{
    for (NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr && !boundedByOneSource(*face) && !insideSource(*face, sources, polygons))
            return face;
    return nullptr;
}

// Calls visit(a, b) for every segment of the polygons' rings in order
// until it answers false; false then.
template <class Visit>
bool forEachSegment(const std::vector<const Polygon*>& polygons, Visit visit)
{
    for (const Polygon* polygon : polygons)
        for (std::uint64_t r = 0; r <= polygon->getInteriorRingsCount(); ++r) {
            const Geometries::LinearRing* ring = r == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(r - 1);
            const Geometries::GeoVectorT<Point>& points = ring->getPoints();
            for (std::size_t i = 1; i < points.size(); ++i)
                if (!visit(points[i - 1], points[i]))
                    return false;
        }
    return true;
}

double pointSegmentDistance(const Point& p, const Point& a, const Point& b)
{
    return std::sqrt(squaredSegmentDistance(p, a, b));
}

double crossOf(const Point& a, const Point& b, const Point& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
}

// Whether the segments come within the margin of each other. Segments
// that cross have their ends on strictly opposite sides of each other;
// otherwise the nearest points include an end point.
bool segmentsNear(const Point& s0, const Point& s1, const Point& t0, const Point& t1, double margin)
{
    const double d1 = crossOf(s0, s1, t0);
    const double d2 = crossOf(s0, s1, t1);
    const double d3 = crossOf(t0, t1, s0);
    const double d4 = crossOf(t0, t1, s1);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return pointSegmentDistance(t0, s0, s1) <= margin || pointSegmentDistance(t1, s0, s1) <= margin ||
           pointSegmentDistance(s0, t0, t1) <= margin || pointSegmentDistance(s1, t0, t1) <= margin;
}

bool segmentsNear(const std::pair<Point, Point>& s, const std::pair<Point, Point>& t, double margin)
{
    return segmentsNear(s.first, s.second, t.first, t.second, margin);
}

// Whether a closed ring's segments stay apart by the margin except where
// they follow each other, and no segment runs back along the one before.
bool ringSimple(const Geometries::GeoVectorT<Point>& points, double margin)
{
    const std::size_t n = points.size();
    if (n < 4 || !(points[0] == points[n - 1]))
        return false;
    const std::size_t segments = n - 1;
    for (std::size_t i = 0; i < segments; ++i)
        if (points[i] == points[i + 1])
            return false;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::pair<Point, Point> s(points[i], points[i + 1]);
        const double sMinX = std::min(s.first.getX(), s.second.getX()) - margin;
        const double sMaxX = std::max(s.first.getX(), s.second.getX()) + margin;
        const double sMinY = std::min(s.first.getY(), s.second.getY()) - margin;
        const double sMaxY = std::max(s.first.getY(), s.second.getY()) + margin;
        for (std::size_t j = i + 1; j < segments; ++j) {
            const std::pair<Point, Point> t(points[j], points[j + 1]);
            if (std::max(t.first.getX(), t.second.getX()) < sMinX || std::min(t.first.getX(), t.second.getX()) > sMaxX ||
                std::max(t.first.getY(), t.second.getY()) < sMinY || std::min(t.first.getY(), t.second.getY()) > sMaxY)
                continue;
            const bool follows = j == i + 1;
            const bool closes = i == 0 && j == segments - 1;
            if (follows) {
                // s ends where t starts.
                if (pointSegmentDistance(s.first, t.first, t.second) <= margin ||
                    pointSegmentDistance(t.second, s.first, s.second) <= margin)
                    return false;
            } else if (closes) {
                // t ends where s starts.
                if (pointSegmentDistance(s.second, t.first, t.second) <= margin ||
                    pointSegmentDistance(t.first, s.first, s.second) <= margin)
                    return false;
            } else if (segmentsNear(s, t, margin)) {
                return false;
            }
        }
    }
    return true;
}

// Whether every ring of every source is simple by the margin, so that the
// topology's self-intersection pass would leave the sources' arcs as they
// are; false when the sources are not readable.
bool sourceRingsSimple(const SourcePolygons& sources)
{
    if (!sources.readable)
        return false;
    bool simple = true;
    for (const std::vector<const Polygon*>& polygons : sources.parts)
        for (const Polygon* polygon : polygons)
            forEachRing(*polygon, [&](const Geometries::LinearRing* ring) {
                simple = simple && ringSimple(ring->getPoints(), sources.margin);
            });
    return simple;
}

// Whether the boundaries of every two sources stay apart by a margin far
// above what the topology joins or rounds. Then every face is bounded by
// the rings of one source (the rings of others are at most its islands)
// and there is no space between sources. False whenever unsure: a source
// that is no polygon or multipolygon, or a coordinate that is not finite.
bool sourcesApart(const SourcePolygons& sources)
{
    if (!sources.readable)
        return false;
    for (std::size_t count : sources.segmentCounts)
        if (count == 0)
            return false;
    const double margin = sources.margin;
    for (std::size_t i = 0; i < sources.parts.size(); ++i)
        for (std::size_t j = i + 1; j < sources.parts.size(); ++j) {
            const SourcePolygons::Box& a = sources.boxes[i];
            const SourcePolygons::Box& b = sources.boxes[j];
            if (a.minX > b.maxX + margin || b.minX > a.maxX + margin || a.minY > b.maxY + margin ||
                b.minY > a.maxY + margin)
                continue;
            const bool apart = forEachSegment(sources.parts[i], [&](const Point& s0, const Point& s1) {
                const double sMinX = std::min(s0.getX(), s1.getX()) - margin;
                const double sMaxX = std::max(s0.getX(), s1.getX()) + margin;
                const double sMinY = std::min(s0.getY(), s1.getY()) - margin;
                const double sMaxY = std::max(s0.getY(), s1.getY()) + margin;
                if (sMinX > b.maxX || sMaxX < b.minX || sMinY > b.maxY || sMaxY < b.minY)
                    return true;
                return forEachSegment(sources.parts[j], [&](const Point& t0, const Point& t1) {
                    if (std::max(t0.getX(), t1.getX()) < sMinX || std::min(t0.getX(), t1.getX()) > sMaxX ||
                        std::max(t0.getY(), t1.getY()) < sMinY || std::min(t0.getY(), t1.getY()) > sMaxY)
                        return true;
                    return !segmentsNear(s0, s1, t0, t1, margin);
                });
            });
            if (!apart)
                return false;
        }
    return true;
}

// The first arc of the gap whose id is the given one.
const TopoArc* firstArcWithId(const NetPolygon& gap, int id)
{
    for (const TopoArc* arc : gap.getTopoArcs())
        if (arc != nullptr && arc->getID() == id)
            return arc;
    return nullptr;
}

// Clears the flag of the gap triangles that belong to one source: all
// three corners on its arc, or two corners on its arc and the third at a
// junction where that arc ends.
void dropOneSourceTriangles(DelaunayTopology& triangulation, const NetPolygon& gap, const NodeSet& junctions)
{
    for (TriTopoPolygon* triangle : triangulation.getTriTopoPolygons()) {
        if (triangle == nullptr || !triangle->getFlag() || triangle->getNodesSize() < 3)
            continue;
        const double a = triangle->getNode(0)->getAttribute();
        const double b = triangle->getNode(1)->getAttribute();
        const double c = triangle->getNode(2)->getAttribute();
        if (a == b && b == c) {
            triangle->setFlag(false);
            continue;
        }
        for (unsigned corner = 0; corner < 3; ++corner) {
            const Point& point = triangle->getNode(corner)->getPoint();
            const TopoNode* junction = nullptr;
            for (const TopoNode* node : junctions)
                if (node->getPoint() == point) {
                    junction = node;
                    break;
                }
            if (junction == nullptr)
                continue;
            const double first = triangle->getNode((corner + 1) % 3)->getAttribute();
            const double second = triangle->getNode((corner + 2) % 3)->getAttribute();
            if (first == second) {
                const TopoArc* arc = firstArcWithId(gap, static_cast<int>(first));
                const Algorithm::AlgorithmVectorT<TopoArc*>& spokes = junction->getArcSpokes();
                if (arc != nullptr && std::find(spokes.begin(), spokes.end(), arc) != spokes.end() &&
                    (point == arc->getStartPoint() || point == arc->getEndPoint()))
                    triangle->setFlag(false);
            }
            break;
        }
    }
}

// Links a junction that no skeleton line reaches: a line from the middle
// of the shortest inner edge of the skeleton triangles that ends there.
Owned linkLine(const DelaunayTopology& skeletonTriangles, const Point& junction)
{
    const TriTopoNode* node = skeletonTriangles.getTriTopoNode(junction);
    if (node == nullptr)
        return Owned();
    const TriTopoArc* shortest = nullptr;
    for (const TriTopoArc* edge : node->getArcSpokes()) {
        if (edge == nullptr || edge->getLeftPolygon() == nullptr || edge->getRightPolygon() == nullptr)
            continue;
        if (shortest == nullptr || edge->getArcLength() < shortest->getArcLength())
            shortest = edge;
    }
    if (shortest == nullptr)
        return Owned();
    const Point& s = shortest->getStartNode()->getPoint();
    const Point& e = shortest->getEndNode()->getPoint();
    Geometries::GeoVectorT<Point> points;
    points.push_back(Point((s.getX() + e.getX()) / 2, (s.getY() + e.getY()) / 2));
    points.push_back(junction);
    return Owned(GeometryFactory::createLineString(points));
}

std::size_t danglingArcCount(Topology& topology)
{
    std::size_t count = 0;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        if ((start != nullptr && start->getArcSpokeSize() == 1) || (end != nullptr && end->getArcSpokeSize() == 1))
            ++count;
    }
    return count;
}

// ---- The pieces of a gap read off its arcs and skeleton lines -------------
//
// The pieces topology of a simple gap is a plain planar subdivision: the
// gap's boundary and skeleton lines that meet it, and each other, only at
// shared vertices. Then its faces are traced here directly, each piece
// going to the one source whose arcs bound it. Whenever the lines come
// near each other anywhere but at a shared vertex, a line dangles off the
// boundary, a piece touches itself or is bounded by two sources' arcs, the
// caller builds the pieces topology instead.

struct PieceGraph {
    std::vector<Point> points;
    // Both ends (indices into points) and the source id, -1 for a line.
    struct Edge {
        std::size_t a;
        std::size_t b;
        int id;
        bool alive;
    };
    std::vector<Edge> edges;

    std::size_t pointIndex(const Point& p)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i] == p)
                return i;
        points.push_back(p);
        return points.size() - 1;
    }
    // False for a repeated vertex, a vertex that is not finite, or an edge
    // given twice.
    bool addLine(const LineString& line, int id)
    {
        const Geometries::GeoVectorT<Point>& vertices = line.getPoints();
        if (vertices.size() < 2)
            return false;
        std::size_t previous = 0;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Point& p = vertices[i];
            if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()))
                return false;
            const std::size_t at = pointIndex(p);
            if (i > 0) {
                if (at == previous)
                    return false;
                for (const Edge& e : edges)
                    if ((e.a == previous && e.b == at) || (e.a == at && e.b == previous))
                        return false;
                edges.push_back(Edge{previous, at, id, true});
            }
            previous = at;
        }
        return true;
    }
};

// Whether every two edges stay apart by the margin except at a shared
// end, where neither runs back along the other.
bool edgesApart(const PieceGraph& graph, double margin)
{
    typedef std::pair<Point, Point> Segment;
    // Each edge's box widened by the margin: edges whose boxes stay apart
    // are more than twice the margin apart, beyond any rounding of the
    // distance test, which they skip.
    struct Box {
        double minX, minY, maxX, maxY;
    };
    std::vector<Box> boxes;
    boxes.reserve(graph.edges.size());
    for (const PieceGraph::Edge& e : graph.edges) {
        const Point& a = graph.points[e.a];
        const Point& b = graph.points[e.b];
        boxes.push_back(Box{std::min(a.getX(), b.getX()) - margin, std::min(a.getY(), b.getY()) - margin,
                            std::max(a.getX(), b.getX()) + margin, std::max(a.getY(), b.getY()) + margin});
    }
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const PieceGraph::Edge& e = graph.edges[i];
        const Box& sBox = boxes[i];
        for (std::size_t j = i + 1; j < graph.edges.size(); ++j) {
            const PieceGraph::Edge& f = graph.edges[j];
            std::size_t sOther = graph.points.size();
            std::size_t tOther = graph.points.size();
            if (e.a == f.a || e.a == f.b)
                sOther = e.b;
            else if (e.b == f.a || e.b == f.b)
                sOther = e.a;
            if (sOther == graph.points.size()) {
                const Box& tBox = boxes[j];
                if (tBox.minX > sBox.maxX || tBox.maxX < sBox.minX || tBox.minY > sBox.maxY || tBox.maxY < sBox.minY)
                    continue;
                if (segmentsNear(Segment(graph.points[e.a], graph.points[e.b]),
                                 Segment(graph.points[f.a], graph.points[f.b]), margin))
                    return false;
                continue;
            }
            const Segment s(graph.points[e.a], graph.points[e.b]);
            const Segment t(graph.points[f.a], graph.points[f.b]);
            const std::size_t shared = sOther == e.b ? e.a : e.b;
            tOther = f.a == shared ? f.b : f.a;
            if (pointSegmentDistance(graph.points[sOther], t.first, t.second) <= margin ||
                pointSegmentDistance(graph.points[tOther], s.first, s.second) <= margin)
                return false;
        }
    }
    return true;
}

typedef std::vector<Point> PointRing;

// Twice the signed area: positive for a counter-clockwise ring.
double twiceSignedArea(const PointRing& ring)
{
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        sum += (b.getX() - a.getX()) * (b.getY() + a.getY());
    }
    return -sum;
}

// The skeleton's lines and the lines that link junctions no skeleton line
// ends at, chosen as the pieces topology chooses them (where nodes are the
// lines' end points); false when the skeleton is not a set of open lines.
bool cutLines(const Geometry* skeleton, const DelaunayTopology* skeletonTriangles,
              const std::vector<Point>& junctions, std::size_t junctionCount, std::vector<const LineString*>& lines,
              std::vector<Owned>& links)
{
    if (skeleton == nullptr)
        return true;
    if (skeletonTriangles == nullptr)
        return false;
    if (skeleton->getGeometryType() == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<const LineString*>(skeleton));
    } else if (skeleton->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(skeleton);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            lines.push_back(multi->getLineString(i));
    } else {
        return false;
    }
    std::vector<Point> ends;
    for (const LineString* line : lines) {
        if (line == nullptr || line->getPointsCount() < 2)
            return false;
        const Point& first = line->getPoint(0);
        const Point& last = line->getPoint(line->getPointsCount() - 1);
        if (first == last)
            return false;
        ends.push_back(first);
        ends.push_back(last);
    }
    auto endCount = [&](const Point& p) { return std::count(ends.begin(), ends.end(), p); };
    std::size_t dangling = 0;
    for (const LineString* line : lines)
        if (endCount(line->getPoint(0)) == 1 || endCount(line->getPoint(line->getPointsCount() - 1)) == 1)
            ++dangling;
    if (dangling == junctionCount)
        return true;
    for (const Point& junction : junctions) {
        if (endCount(junction) != 0)
            continue;
        Owned link = linkLine(*skeletonTriangles, junction);
        if (!link)
            continue;
        const LineString* line = static_cast<const LineString*>(link.get());
        ends.push_back(line->getPoint(0));
        ends.push_back(line->getPoint(line->getPointsCount() - 1));
        lines.push_back(line);
        links.push_back(std::move(link));
    }
    return true;
}

// The pieces of the gap bounded by the arcs (closed, ids of their
// sources) and cut by the lines, each as a polygon in the shares of its
// source; false when the gap is not the plain subdivision described above.
bool tracePieces(const std::vector<std::pair<const LineString*, int>>& gapArcs, const std::vector<const LineString*>& lines,
                 std::vector<std::vector<Owned>>& shares)
{
    PieceGraph graph;
    std::size_t vertices = 0;
    for (const auto& arc : gapArcs)
        vertices += arc.first->getPointsCount();
    for (const LineString* line : lines)
        vertices += line->getPointsCount();
    graph.points.reserve(vertices);
    graph.edges.reserve(vertices);
    for (const auto& arc : gapArcs)
        if (arc.second < 0 || !graph.addLine(*arc.first, arc.second))
            return false;
    for (const LineString* line : lines)
        if (!graph.addLine(*line, kLineId))
            return false;
    double magnitude = 1;
    for (const Point& p : graph.points)
        magnitude = std::max({magnitude, std::abs(p.getX()), std::abs(p.getY())});
    if (!edgesApart(graph, nearMargin(magnitude)))
        return false;

    // Lines that end nowhere bound no piece; the gap's boundary never
    // dangles.
    const std::size_t n = graph.points.size();
    std::vector<std::size_t> degree(n, 0);
    for (const PieceGraph::Edge& e : graph.edges) {
        ++degree[e.a];
        ++degree[e.b];
    }
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (PieceGraph::Edge& e : graph.edges) {
            if (!e.alive || (degree[e.a] != 1 && degree[e.b] != 1))
                continue;
            if (e.id != kLineId)
                return false;
            e.alive = false;
            --degree[e.a];
            --degree[e.b];
            pruned = true;
        }
    }

    // Half edge 2k runs from a to b of edge k, 2k + 1 back; each vertex
    // lists the half edges leaving it counter-clockwise, all lists in one
    // array (vertex v's from first[v] to first[v + 1]).
    std::vector<std::size_t> first(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v)
        first[v + 1] = first[v] + degree[v];
    std::vector<std::pair<double, std::size_t>> around(first[n]);
    std::vector<std::size_t> filled(first.begin(), first.end() - 1);
    std::size_t alive = 0;
    for (std::size_t k = 0; k < graph.edges.size(); ++k) {
        const PieceGraph::Edge& e = graph.edges[k];
        if (!e.alive)
            continue;
        ++alive;
        const Point& a = graph.points[e.a];
        const Point& b = graph.points[e.b];
        around[filled[e.a]++] = std::make_pair(std::atan2(b.getY() - a.getY(), b.getX() - a.getX()), 2 * k);
        around[filled[e.b]++] = std::make_pair(std::atan2(a.getY() - b.getY(), a.getX() - b.getX()), 2 * k + 1);
    }
    if (alive == 0)
        return false;
    for (std::size_t v = 0; v < n; ++v)
        std::sort(around.begin() + static_cast<std::ptrdiff_t>(first[v]),
                  around.begin() + static_cast<std::ptrdiff_t>(first[v + 1]));
    auto from = [&](std::size_t half) {
        const PieceGraph::Edge& e = graph.edges[half / 2];
        return half % 2 == 0 ? e.a : e.b;
    };
    auto to = [&](std::size_t half) { return from(half ^ 1); };

    // One connected subdivision: every live edge reached from the first.
    {
        std::vector<char> reached(n, 0);
        std::vector<std::size_t> stack;
        for (std::size_t k = 0; k < graph.edges.size(); ++k)
            if (graph.edges[k].alive) {
                stack.push_back(graph.edges[k].a);
                break;
            }
        reached[stack.front()] = 1;
        while (!stack.empty()) {
            const std::size_t v = stack.back();
            stack.pop_back();
            for (std::size_t o = first[v]; o < first[v + 1]; ++o) {
                const std::size_t next = to(around[o].second);
                if (!reached[next]) {
                    reached[next] = 1;
                    stack.push_back(next);
                }
            }
        }
        for (std::size_t v = 0; v < n; ++v)
            if (degree[v] != 0 && !reached[v])
                return false;
    }

    // Faces with the face on the left: after arriving at a vertex, leave
    // by the half edge next clockwise from the one back.
    std::vector<char> used(2 * graph.edges.size(), 0);
    std::size_t outer = 0;
    std::vector<std::vector<Point>> pieces;
    std::vector<int> owners;
    std::vector<char> visited(n, 0);
    for (std::size_t start = 0; start < used.size(); ++start) {
        if (used[start] || !graph.edges[start / 2].alive)
            continue;
        std::vector<Point> ring;
        ring.reserve(n);
        std::fill(visited.begin(), visited.end(), 0);
        int owner = kLineId;
        bool simple = true;
        bool twoSources = false;
        bool alongLine = false;
        std::size_t half = start;
        do {
            used[half] = 1;
            const std::size_t v = from(half);
            if (visited[v])
                simple = false;
            visited[v] = 1;
            ring.push_back(graph.points[v]);
            const int id = graph.edges[half / 2].id;
            if (id != kLineId) {
                if (owner != kLineId && owner != id)
                    twoSources = true;
                owner = id;
            } else {
                alongLine = true;
            }
            const std::size_t w = to(half);
            const std::size_t begin = first[w];
            const std::size_t count = first[w + 1] - begin;
            std::size_t back = 0;
            while (around[begin + back].second != (half ^ 1))
                ++back;
            half = around[begin + (back + count - 1) % count].second;
        } while (half != start);
        const double area = twiceSignedArea(ring);
        if (area < 0) {
            // The outside, along the gap's boundary alone.
            if (alongLine)
                return false;
            ++outer;
            continue;
        }
        if (!simple || twoSources || !(area > 0) || ring.size() < 3)
            return false;
        pieces.push_back(std::move(ring));
        owners.push_back(owner);
    }
    if (outer != 1)
        return false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (owners[i] == kLineId || static_cast<std::size_t>(owners[i]) >= shares.size())
            continue;
        Geometries::GeoVectorT<Point> closed;
        closed.reserve(pieces[i].size() + 1);
        for (const Point& p : pieces[i])
            closed.push_back(p);
        closed.push_back(pieces[i].front());
        shares[owners[i]].emplace_back(
            GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(closed)), true));
    }
    return true;
}


// ---- A source united with its shares along their common stretch ---------
//
// A share's outline runs along its source between points where the source
// topology cut the sources' rings: computed crossing points, a rounding
// error off the source's own segments. A GEOS overlay of the two takes
// them as they are, and so leaves the share as a separate part across a
// gap of 1e-10, or keeps a swallowed source vertex as a needle of zero
// width back along the source's edge. Where the shares' outline meets the
// source's exterior ring along one stretch, the union is traced instead:
// the source's ring with the stretch replaced by the rest of the outline.


// The ring's vertices without the closing repeat and repeated vertices,
// counter-clockwise; empty when fewer than three remain.
PointRing openCounterclockwise(const Geometries::LinearRing* ring)
{
    PointRing points;
    if (ring == nullptr)
        return points;
    points.reserve(ring->getPointsCount());
    for (const Point& p : ring->getPoints())
        if (points.empty() || !(points.back() == p))
            points.push_back(p);
    while (points.size() > 1 && points.front() == points.back())
        points.pop_back();
    if (points.size() < 3)
        return PointRing();
    if (twiceSignedArea(points) < 0)
        std::reverse(points.begin(), points.end());
    return points;
}

Geometries::LinearRing* closedRing(const PointRing& points, bool clockwise)
{
    Geometries::GeoVectorT<Point> closed;
    closed.reserve(points.size() + 1);
    if (clockwise)
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            closed.push_back(*it);
    else
        for (const Point& p : points)
            closed.push_back(p);
    closed.push_back(closed.front());
    return GeometryFactory::createLinearRing(std::move(closed));
}

// The outline of the shares' union as one counter-clockwise ring: the
// share edges that no other share runs back along (neighbouring shares
// are faces of one topology, so their common edges match exactly). Empty
// when a share has a hole or the outline is not one simple ring.
PointRing sharesOutline(const std::vector<Owned>& shares)
{
    typedef std::pair<double, double> Key;
    auto key = [](const Point& p) { return Key(p.getX(), p.getY()); };
    struct Edge {
        Key from;
        Key to;
        Point at; // the vertex at from
        bool alive;
    };
    // The shares hold a few dozen edges: a list searched from the front
    // cancels the first edge run back along, as an ordered multimap would.
    std::vector<Edge> edges;
    std::size_t vertices = 0;
    for (const Owned& share : shares)
        if (share && share->getGeometryType() == Geometries::GeometryType_Polygon &&
            static_cast<const Polygon*>(share.get())->getExteriorRing() != nullptr)
            vertices += static_cast<const Polygon*>(share.get())->getExteriorRing()->getPointsCount();
    edges.reserve(vertices);
    for (const Owned& share : shares) {
        if (!share || share->getGeometryType() != Geometries::GeometryType_Polygon)
            return PointRing();
        const Polygon* polygon = static_cast<const Polygon*>(share.get());
        if (polygon->getInteriorRingsCount() != 0)
            return PointRing();
        const PointRing ring = openCounterclockwise(polygon->getExteriorRing());
        if (ring.empty())
            return PointRing();
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Key a = key(ring[i]);
            const Key b = key(ring[(i + 1) % ring.size()]);
            bool cancelled = false;
            for (Edge& edge : edges)
                if (edge.alive && edge.from == b && edge.to == a) {
                    edge.alive = false;
                    cancelled = true;
                    break;
                }
            if (!cancelled)
                edges.push_back(Edge{a, b, ring[i], true});
        }
    }
    // Each outline vertex starts one edge; a vertex starting two is a
    // pinch, and edges left over form a second ring.
    std::vector<const Edge*> next;
    for (const Edge& edge : edges)
        if (edge.alive)
            next.push_back(&edge);
    if (next.empty())
        return PointRing();
    std::sort(next.begin(), next.end(), [](const Edge* x, const Edge* y) { return x->from < y->from; });
    for (std::size_t k = 1; k < next.size(); ++k)
        if (!(next[k - 1]->from < next[k]->from))
            return PointRing();
    PointRing outline;
    outline.reserve(next.size());
    const Key first = next.front()->from;
    Key at = first;
    do {
        const auto found = std::lower_bound(next.begin(), next.end(), at,
                                            [](const Edge* edge, const Key& k) { return edge->from < k; });
        if (found == next.end() || (*found)->from != at || outline.size() == next.size())
            return PointRing();
        outline.push_back((*found)->at);
        at = (*found)->to;
    } while (at != first);
    return outline.size() == next.size() ? outline : PointRing();
}

// A point on a ring: at vertex `segment` (vertex true, t 0) or inside the
// segment from that vertex to the next at parameter t in (0, 1).
struct RingPosition {
    std::size_t segment = 0;
    double t = 0;
    bool vertex = false;
};

// Whether the point is a vertex of the ring or lies within the tolerance
// of one of its segments, and where.
bool locateOnRing(const PointRing& ring, const Point& p, double tolerance, RingPosition& position)
{
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == p) {
            position = RingPosition{i, 0.0, true};
            return true;
        }
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length2 = dx * dx + dy * dy;
        if (length2 == 0)
            continue;
        const double t = ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2;
        if (t <= 0 || t >= 1)
            continue;
        const double cross = (p.getX() - a.getX()) * dy - (p.getY() - a.getY()) * dx;
        if (std::abs(cross) <= tolerance * std::sqrt(length2)) {
            position = RingPosition{i, t, false};
            return true;
        }
    }
    return false;
}

// The union of a plain polygon with shares lying outside it, traced; null
// when the shares' outline does not meet the polygon's exterior ring along
// exactly one stretch holding every polygon vertex it passes (the caller
// then unites through GEOS). The exterior ring comes clockwise and holes
// counter-clockwise, as the overlay writes them.
Geometry* traceUnion(const Geometry* sourceGeometry, const std::vector<Owned>& shares)
{
    if (sourceGeometry == nullptr || sourceGeometry->getGeometryType() != Geometries::GeometryType_Polygon)
        return nullptr;
    const Polygon* source = static_cast<const Polygon*>(sourceGeometry);
    const PointRing ring = openCounterclockwise(source->getExteriorRing());
    const PointRing outline = sharesOutline(shares);
    if (ring.empty() || outline.size() < 3)
        return nullptr;
    // Crossing points lie a few units of the last place off the segments.
    double magnitude = 1;
    for (const Point& p : ring) {
        if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()))
            return nullptr;
        magnitude = std::max({magnitude, std::abs(p.getX()), std::abs(p.getY())});
    }
    const double tolerance = magnitude * 32 * std::numeric_limits<double>::epsilon();

    const std::size_t n = outline.size();
    std::vector<RingPosition> positions(n);
    // Per outline vertex: whether it lies on the source's ring, and whether
    // the edge it starts runs along it.
    std::vector<char> marks(2 * n, 0);
    char* on = marks.data();
    char* along = marks.data() + n;
    for (std::size_t j = 0; j < n; ++j)
        on[j] = locateOnRing(ring, outline[j], tolerance, positions[j]) ? 1 : 0;
    // An outline edge runs along the source when its ends and its middle
    // lie on the source's ring.
    std::size_t alongCount = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t k = (j + 1) % n;
        if (!on[j] || !on[k])
            continue;
        const Point middle((outline[j].getX() + outline[k].getX()) / 2, (outline[j].getY() + outline[k].getY()) / 2);
        RingPosition unused;
        if (locateOnRing(ring, middle, tolerance, unused)) {
            along[j] = 1;
            ++alongCount;
        }
    }
    if (alongCount == 0 || alongCount == n)
        return nullptr;
    // The one run of such edges, from outline vertex `leave` to `reach`.
    std::size_t leave = n;
    for (std::size_t j = 0; j < n; ++j)
        if (along[j] && !along[(j + n - 1) % n]) {
            if (leave != n)
                return nullptr;
            leave = j;
        }
    const std::size_t reach = (leave + alongCount) % n;
    // The rest of the outline does not touch the source.
    for (std::size_t step = 1; step + alongCount < n; ++step)
        if (on[(reach + step) % n])
            return nullptr;

    // Both rings are counter-clockwise and lie on either side of the
    // stretch, so the source's ring runs it from `reach` to `leave`.
    const RingPosition& start = positions[reach];
    const RingPosition& end = positions[leave];
    if (start.segment == end.segment && start.t == end.t)
        return nullptr;
    // The source vertices strictly inside the stretch ...
    std::vector<std::size_t> inside;
    inside.reserve(ring.size());
    if (!(start.segment == end.segment && start.t < end.t)) {
        std::size_t i = (start.segment + 1) % ring.size();
        for (std::size_t guard = 0; guard < ring.size(); ++guard) {
            if (end.vertex && i == end.segment)
                break;
            inside.push_back(i);
            if (!end.vertex && i == end.segment)
                break;
            i = (i + 1) % ring.size();
        }
    }
    // ... are the source vertices of the outline's run, read backwards.
    std::vector<std::size_t> runVertices;
    runVertices.reserve(alongCount);
    for (std::size_t step = 1; step < alongCount; ++step) {
        const RingPosition& position = positions[(reach + n - step) % n];
        if (position.vertex)
            runVertices.push_back(position.segment);
    }
    if (runVertices != inside || inside.size() + 2 > ring.size())
        return nullptr;

    // From the stretch's end round the source to its start, then along
    // the rest of the outline.
    PointRing united;
    united.reserve(ring.size() + n + 1);
    united.push_back(outline[leave]);
    std::size_t i = (end.segment + 1) % ring.size();
    for (std::size_t guard = 0; guard <= ring.size(); ++guard) {
        if (start.vertex && i == start.segment)
            break;
        united.push_back(ring[i]);
        if (!start.vertex && i == start.segment)
            break;
        i = (i + 1) % ring.size();
    }
    for (std::size_t step = 0; step + alongCount < n; ++step)
        united.push_back(outline[(reach + step) % n]);
    if (united.size() < 3)
        return nullptr;

    Geometries::GeoVectorT<Geometries::LinearRing*> holes;
    for (std::uint64_t h = 0; h < source->getInteriorRingsCount(); ++h) {
        const PointRing hole = openCounterclockwise(source->getInteriorRing(h));
        if (hole.empty()) {
            for (Geometries::LinearRing* made : holes)
                GeometryFactory::destoryGeometry(made);
            return nullptr;
        }
        holes.push_back(closedRing(hole, false));
    }
    return GeometryFactory::createPolygon(closedRing(united, true), holes, true);
}

} // namespace

void PolygonAmalgamate::TriangulationDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

PolygonAmalgamate::PolygonAmalgamate() = default;

PolygonAmalgamate::~PolygonAmalgamate() = default;

void PolygonAmalgamate::addGeometry(const Geometry* geometry)
{
    if (geometry != nullptr)
        m_sources.emplace_back(geometry->clone());
}

void PolygonAmalgamate::reset()
{
    m_sources.clear();
    m_results.clear();
    m_gapTriangulation.reset();
    m_skeletonTriangulation.reset();
}

PolygonAmalgamate::GeometryList PolygonAmalgamate::getAmalgamateResult() const
{
    GeometryList list;
    for (const OwnedGeometry& result : m_results)
        list.push_back(result.get());
    return list;
}

void PolygonAmalgamate::dealAmalgamate()
{
    Algorithm::AlgorithmVectorT<double> labels;
    Algorithm::AlgorithmVectorT<double> weights;
    dealAmalgamate(labels, weights);
}

void PolygonAmalgamate::dealAmalgamate(Algorithm::AlgorithmVectorT<double>& labels,
                                       Algorithm::AlgorithmVectorT<double>& weights)
{
    // Sources whose boundaries never meet leave no space between them: the
    // topology would find none.
    const SourcePolygons polygons = readSourcePolygons(m_sources);
    if (sourcesApart(polygons))
        return;
    TopologyPtr sources(Topology::createTopology());
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        sources->addGeometry(m_sources[i].get(), static_cast<int>(i), kNoLayer, kNoAttribute, kNoName);
    cleanAndBuild(*sources, sourceRingsSimple(polygons));
    const NetPolygon* gap = findGap(*sources, m_sources, polygons);
    if (gap == nullptr)
        return;
    NodeSet junctions;
    junctions.reserve(2 * gap->getTopoArcs().size());
    for (const TopoArc* arc : gap->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (arc->getStartNode() != nullptr)
            junctions.push_back(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            junctions.push_back(arc->getEndNode());
    }
    // Serials are unique: a node's copies lie side by side once sorted.
    std::sort(junctions.begin(), junctions.end(), Algorithm::TopoSerialLess());
    junctions.erase(std::unique(junctions.begin(), junctions.end()), junctions.end());

    // The gap triangulated along its arcs, each vertex carrying the source
    // of its arc; the triangles inside the gap are flagged.
    m_gapTriangulation.reset(DelaunayTopology::create());
    for (const TopoArc* arc : gap->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_gapTriangulation->addGeometry(arc->getLineString(), arc->getID(), true, false);
    m_gapTriangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    if (const Polygon* area = gap->getPolygon())
        m_gapTriangulation->setTriangleFlagInGeometry(area, true, true);
    dropOneSourceTriangles(*m_gapTriangulation, *gap, junctions);
    m_skeletonTriangulation.reset(m_gapTriangulation->clone(true));

    // The gap's arcs, read in place while the topology of the sources
    // stands (until it is emptied to take the pieces), and its junctions.
    std::vector<std::pair<const LineString*, int>> gapArcs;
    for (const TopoArc* arc : gap->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            gapArcs.emplace_back(arc->getLineString(), arc->getID());
    std::vector<Point> junctionPoints;
    junctionPoints.reserve(junctions.size());
    for (const TopoNode* junction : junctions)
        junctionPoints.push_back(junction->getPoint());
    const std::size_t junctionCount = junctions.size();
    const bool plainGap = gap->getIslandPolygonSize() == 0;
    junctions.clear();
    gap = nullptr;

    Owned skeleton;
    if (m_skeletonTriangulation && m_skeletonTriangulation->getTriTopoPolygonSize() > 0)
        skeleton.reset(PolygonSkeletonExtractor::extractSkeletonLines(m_skeletonTriangulation.get(), labels, weights,
                                                                      false, false));

    // The skeleton lines cut the gap into pieces; each piece goes to the
    // source of its first arc that is no line. The pieces of a gap without
    // islands are first traced directly, and kept when every source takes
    // its shares along one stretch.
    std::vector<std::vector<Owned>> shares(m_sources.size());
    std::vector<Owned> traced(m_sources.size());
    bool direct = false;
    if (plainGap) {
        std::vector<const LineString*> lines;
        std::vector<Owned> links;
        if (cutLines(skeleton.get(), m_skeletonTriangulation.get(), junctionPoints, junctionCount, lines, links) &&
            tracePieces(gapArcs, lines, shares)) {
            direct = true;
            for (std::size_t i = 0; direct && i < m_sources.size(); ++i)
                if (!shares[i].empty()) {
                    traced[i].reset(traceUnion(m_sources[i].get(), shares[i]));
                    direct = traced[i] != nullptr;
                }
        }
        if (!direct)
            for (std::size_t i = 0; i < m_sources.size(); ++i) {
                shares[i].clear();
                traced[i].reset();
            }
    }
    if (!direct) {
        // The gap's arcs outlive the topology of the sources, which is
        // emptied to take the pieces.
        std::vector<std::pair<Owned, int>> ownArcs;
        ownArcs.reserve(gapArcs.size());
        for (const auto& arc : gapArcs)
            ownArcs.emplace_back(Owned(arc.first->clone()), arc.second);
        gapArcs.clear();
        sources->clear(true);
        TopologyPtr pieces(std::move(sources));
        // Junctions that no skeleton line reaches are linked to it.
        if (skeleton) {
            pieces->addGeometry(skeleton.get(), kLineId, kNoLayer, kNoAttribute, kNoName);
            if (danglingArcCount(*pieces) != junctionCount)
                for (const Point& junction : junctionPoints)
                    if (pieces->isTopoNodesContainPoint(junction) == nullptr)
                        if (Owned link = linkLine(*m_skeletonTriangulation, junction))
                            pieces->addGeometry(link.get(), kLineId, kNoLayer, kNoAttribute, kNoName);
        }
        for (const auto& arc : ownArcs)
            pieces->addGeometry(arc.first.get(), arc.second, kNoLayer, kNoAttribute, kNoName);
        cleanAndBuild(*pieces);
        for (const NetPolygon* piece : pieces->getNetPolygons()) {
            if (piece == nullptr || piece->getPolygon() == nullptr)
                continue;
            for (const TopoArc* arc : piece->getTopoArcs()) {
                if (arc == nullptr || arc->getID() < 0)
                    continue;
                if (static_cast<std::size_t>(arc->getID()) < shares.size())
                    shares[arc->getID()].emplace_back(piece->getPolygon()->clone());
                break;
            }
        }
    }

    // The results replaced are released. A source whose shares cannot be
    // traced onto it is united with them one by one through GEOS.
    m_results.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        Owned result(std::move(traced[i]));
        if (!result && !shares[i].empty())
            result.reset(traceUnion(m_sources[i].get(), shares[i]));
        if (!result && m_sources[i]) {
            result.reset(m_sources[i]->clone());
            for (const Owned& share : shares[i]) {
                if (!result)
                    break;
                result.reset(GeosBridge::GeometryAlgo::Union(result.get(), share.get()));
            }
        }
        m_results.push_back(std::move(result));
    }
}

} // namespace CartoKernel
} // namespace Vel
