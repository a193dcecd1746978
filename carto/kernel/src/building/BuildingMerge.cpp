#include <CartoKernel/building/BuildingMerge.h>

#include "TracedOverlay.h"

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/triangle/TriangleUnion.h>

#include <Algorithm/geom/GrahamScanConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/DelaunayTriangleLists.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::Delaunay;
using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

const double kPi = 3.14159265358979323846;
const int kThreePointAngleMethod = 7;
const double kPreFuzzyTolerance = 1e-9;
const double kPreIntersectionEpsilon = 1e-10;

typedef Geometries::GeoVectorT<Point> PointList;

// Apex, foot of the apex on the base line and the far base corner; false
// for fewer than three points or a base index outside 0..2.
bool rightTriangle(const PointList& corners, int baseIndex1, int baseIndex2, Point& apex, Point& foot, Point& far)
{
    if (corners.size() < 3 || static_cast<unsigned>(baseIndex1) > 2u || static_cast<unsigned>(baseIndex2) > 2u)
        return false;
    int apexIndex = 0;
    while (apexIndex == baseIndex1 || apexIndex == baseIndex2)
        ++apexIndex;
    if (apexIndex > 2)
        return false;
    apex = corners[static_cast<std::size_t>(apexIndex)];
    const Point& b1 = corners[static_cast<std::size_t>(baseIndex1)];
    const Point& b2 = corners[static_cast<std::size_t>(baseIndex2)];
    GeometryAlgorithm::cacPrjPoint2Line(b1, b2, apex, foot, GeometryAlgorithm::GeoALG_ZERO);
    far = GeometryAlgorithm::cacPtDist(b2, foot, false) > GeometryAlgorithm::cacPtDist(b1, foot, false) ? b2 : b1;
    return true;
}

// The legs of the right triangle apex -> foot -> far, the longer first.
void rightTriangleLegs(const Point& apex, const Point& foot, const Point& far, double& longSide, double& shortSide)
{
    const double h = GeometryAlgorithm::cacPtDist(apex, foot, true);
    const double w = GeometryAlgorithm::cacPtDist(far, foot, true);
    longSide = w > h ? w : h;
    shortSide = w > h ? h : w;
}

struct Candidate {
    std::size_t triangle;
    int base1;
    int base2;
    bool bridge;
};

// Twice the signed area of a, b, c, and whether its sign is certain: far
// from zero against the lengths it is made of.
double turnOf(const Point& a, const Point& b, const Point& c, bool& certain)
{
    const double ux = b.getX() - a.getX(), uy = b.getY() - a.getY();
    const double vx = c.getX() - a.getX(), vy = c.getY() - a.getY();
    const double turn = ux * vy - uy * vx;
    certain = std::fabs(turn) > 1e-9 * (std::fabs(ux * vy) + std::fabs(uy * vx));
    return turn;
}

bool samePoint(const Point& a, const Point& b) { return a.getX() == b.getX() && a.getY() == b.getY(); }

// Whether the line through edge k of triangle p keeps every corner of
// triangle q that is not a corner of that edge certainly on the side away
// from p, so that the two meet at most in that edge's corners or the edge.
bool separates(const Point* p, int k, const Point* q)
{
    const Point& a = p[k];
    const Point& b = p[(k + 1) % 3];
    bool certain = false;
    const double inner = turnOf(a, b, p[(k + 2) % 3], certain);
    if (!certain)
        return false;
    for (int m = 0; m < 3; ++m) {
        if (samePoint(q[m], a) || samePoint(q[m], b))
            continue;
        const double side = turnOf(a, b, q[m], certain);
        if (!certain || (side > 0) == (inner > 0))
            return false;
    }
    return true;
}

// Whether the triangles (three corners each) meet one another only at whole
// shared edges or corners, without overlapping, as the triangles of one
// triangulation do. An uncertain case answers false.
bool cutsMeetEdgeToEdge(const std::vector<Point>& corners)
{
    const std::size_t count = corners.size() / 3;
    for (std::size_t i = 0; i < count; ++i) {
        const Point* p = corners.data() + 3 * i;
        for (std::size_t j = i + 1; j < count; ++j) {
            const Point* q = corners.data() + 3 * j;
            bool apart = false;
            for (int k = 0; k < 3 && !apart; ++k)
                apart = separates(p, k, q) || separates(q, k, p);
            if (!apart)
                return false;
        }
    }
    return true;
}

} // namespace

// The triangles of the runs since the last reset as the triangle topology
// would list them, with only what the merge reads: corners in the
// topology's node order, node attributes, arcs with the triangles on their
// two sides, flags and centres. Arc k of a triangle joins its corners k and
// k + 1 and runs the way the first triangle that met it had them, which
// fixes the node order (the ends of arc 0, then the third corner). Kept
// from group to group so that its lists are allocated once.
struct BuildingMerge::Mesh {
    static constexpr std::size_t kNone = ~std::size_t(0);

    struct Arc {
        std::size_t start;
        std::size_t end;
        std::size_t left;
        std::size_t right;
    };
    struct Triangle {
        std::size_t arcs[3];
        std::size_t nodes[3];
        int nodeCount;
        // Whether no footprint covers the centre: worked out when first
        // asked (see flagged), kept once false.
        char flag;
        bool boundary;
    };

    std::vector<Point> nodePoints;
    std::vector<double> nodeValues;
    std::vector<Arc> arcs;
    std::vector<Triangle> triangles;
    // Per run: the arc made for edge e of triangle t at 3 t + e, the place
    // of each run triangle in the list, and, made on the first edge whose
    // neighbour does not name its arc (rare: the run lists neighbours), the
    // first arc between two nodes.
    std::vector<std::size_t> edgeArcs;
    std::vector<std::size_t> built;
    std::size_t runArcs = 0;
    bool arcsByNodesMade = false;
    std::unordered_map<std::uint64_t, std::size_t> arcByNodes;
    // Buffers of one cacOutlineGeometry.
    PointList corners;
    std::vector<char> cornerTaken;
    PointList triangleCorners;
    PointList hullRing;
    std::vector<Candidate> candidates;
    // The cuts as the triangle they lie in, its corners and the foot of
    // the apex on the base, and what is left of each triangle.
    struct CutPiece {
        std::size_t triangle;
        std::size_t apex;
        std::size_t near;
        std::size_t far;
        Point foot;
        // With the foot beyond the near corner: the corners round the near
        // one, from the apex to the far corner, at links[linkStart,
        // linkEnd).
        bool beyond;
        std::size_t linkStart;
        std::size_t linkEnd;
    };
    enum : char { Kept, WholeCut, PartCut };
    enum : char { FlagUnknown, FlagTrue, FlagFalse };
    std::vector<CutPiece> pieces;
    std::vector<char> state;
    // The cut that splits or takes a kept triangle, or none.
    std::vector<std::size_t> splitBy;
    std::vector<std::size_t> links;
    std::vector<Point> kept;
    // The cuts, three corners each.
    std::vector<Point> cutCorners;
    // The hull minus the union of the cuts as the overlay gives them.
    TracedOverlay overlay;
    TracedOverlay::Shape hullShape;
    TracedOverlay::Shape united;
    TracedOverlay::Shape outline;
    std::vector<TracedOverlay::Shape> cutShapes;

    static double orientation(const Point& a, const Point& b, const Point& c)
    {
        return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
    }

    static bool sameSide(double whole, double part) { return whole > 0 ? part > 0 : (whole < 0 && part < 0); }

    // The triangle on the other side of the arc joining two corners of t.
    std::size_t across(std::size_t t, std::size_t a, std::size_t b) const
    {
        for (std::size_t arcIndex : triangles[t].arcs) {
            const Arc& arc = arcs[arcIndex];
            if ((arc.start == a && arc.end == b) || (arc.start == b && arc.end == a))
                return arc.left == t ? arc.right : arc.left;
        }
        return kNone;
    }

    // Whether the cut's edge foot - far leaves the near corner's triangle
    // to the overlay exactly as the triangles would: it runs exactly
    // through the near corner, or passes it on the far side from the apex
    // with the base on the hull (what it takes beyond the base is outside).
    bool passesNearExactly(const CutPiece& piece) const
    {
        const double side = orientation(piece.foot, nodePoints[piece.far], nodePoints[piece.near]);
        if (side == 0)
            return true;
        return sameSide(orientation(piece.foot, nodePoints[piece.far], nodePoints[piece.apex]), side) &&
               across(piece.triangle, piece.near, piece.far) == kNone;
    }

    static std::size_t thirdCorner(const Triangle& triangle, std::size_t a, std::size_t b)
    {
        for (int k = 0; k < 3; ++k)
            if (triangle.nodes[k] != a && triangle.nodes[k] != b)
                return triangle.nodes[k];
        return kNone;
    }

    // Whether the triangle p, q, r keeps the turn of a whole one (both not
    // flat).
    bool keepsTurn(double whole, const Point& p, const Point& q, const Point& r) const
    {
        return sameSide(whole, orientation(p, q, r));
    }

    // The hull minus the cuts as a union of triangles, when the triangles
    // (of one run, covering the hull) allow it, each cut taking its own
    // triangle or part of it and the triangles next to it that it reaches:
    // - foot on the near base corner: the cut is its triangle;
    // - foot inside the base: the triangle apex, near corner, foot is left,
    //   and the triangle across the base is split at the foot into two;
    // - foot beyond the near corner, past a hull edge apex - near: the cut
    //   takes its triangle only when its edge foot - far passes the near
    //   corner exactly or outside the hull;
    // - foot beyond the near corner otherwise: the cut lies in the
    //   triangles around the near corner, and what is left of them is the
    //   fan from the foot over their outer edges from the apex round to
    //   the far corner, when the foot sees every one of those edges
    //   turning the same way as the near corner does.
    // The triangles left meet edge to edge and use no point the overlay
    // would compute. Null (the overlay decides) otherwise, or when a
    // triangle is reached by two cuts.
    Geometry* keptOutline()
    {
        state.assign(triangles.size(), Kept);
        splitBy.assign(triangles.size(), kNone);
        links.clear();
        for (const CutPiece& piece : pieces) {
            if (state[piece.triangle] != Kept || triangles[piece.triangle].nodeCount != 3)
                return nullptr;
            state[piece.triangle] = samePoint(piece.foot, nodePoints[piece.near]) ? WholeCut : PartCut;
        }
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            CutPiece& piece = pieces[p];
            piece.beyond = false;
            piece.linkStart = piece.linkEnd = links.size();
            if (state[piece.triangle] == WholeCut)
                continue;
            const Point& apex = nodePoints[piece.apex];
            const Point& near = nodePoints[piece.near];
            const Point& far = nodePoints[piece.far];
            const double turn = orientation(apex, near, far);
            if (turn == 0)
                return nullptr;
            if (keepsTurn(turn, apex, near, piece.foot)) {
                const std::size_t other = across(piece.triangle, piece.near, piece.far);
                if (other == kNone || state[other] != Kept || splitBy[other] != kNone ||
                    triangles[other].nodeCount != 3)
                    return nullptr;
                const Point& x = nodePoints[thirdCorner(triangles[other], piece.near, piece.far)];
                const double whole = orientation(near, far, x);
                if (!keepsTurn(whole, near, piece.foot, x) || !keepsTurn(whole, piece.foot, far, x))
                    return nullptr;
                splitBy[other] = p;
                continue;
            }
            state[piece.triangle] = WholeCut;
            piece.beyond = true;
            if (across(piece.triangle, piece.apex, piece.near) == kNone) {
                if (!passesNearExactly(piece))
                    return nullptr;
                continue;
            }
            // Round the near corner from the apex to the far corner.
            links.push_back(piece.apex);
            std::size_t from = piece.triangle;
            std::size_t end = piece.apex;
            for (std::size_t step = 0;; ++step) {
                const std::size_t next = across(from, piece.near, end);
                if (next == piece.triangle)
                    break;
                if (next == kNone || step > triangles.size() || state[next] != Kept || splitBy[next] != kNone ||
                    triangles[next].nodeCount != 3)
                    return nullptr;
                end = thirdCorner(triangles[next], piece.near, end);
                if (end == kNone)
                    return nullptr;
                links.push_back(end);
                splitBy[next] = p;
                from = next;
            }
            if (end != piece.far)
                return nullptr;
            piece.linkEnd = links.size();
            const double around = turn;
            for (std::size_t k = piece.linkStart; k + 1 < piece.linkEnd; ++k) {
                const Point& a = nodePoints[links[k]];
                const Point& b = nodePoints[links[k + 1]];
                if (!keepsTurn(around, near, a, b) || !keepsTurn(around, piece.foot, a, b))
                    return nullptr;
            }
        }
        kept.clear();
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const Triangle& triangle = triangles[t];
            if (triangle.nodeCount != 3)
                return nullptr;
            if (state[t] != Kept)
                continue;
            if (splitBy[t] == kNone) {
                for (int k = 0; k < 3; ++k)
                    kept.push_back(nodePoints[triangle.nodes[k]]);
                continue;
            }
            const CutPiece& piece = pieces[splitBy[t]];
            if (piece.beyond)
                continue;
            const Point& x = nodePoints[thirdCorner(triangle, piece.near, piece.far)];
            kept.insert(kept.end(), {nodePoints[piece.near], piece.foot, x, piece.foot, nodePoints[piece.far], x});
        }
        for (const CutPiece& piece : pieces) {
            if (state[piece.triangle] == PartCut)
                kept.insert(kept.end(), {nodePoints[piece.apex], nodePoints[piece.near], piece.foot});
            for (std::size_t k = piece.linkStart; k + 1 < piece.linkEnd; ++k)
                kept.insert(kept.end(), {piece.foot, nodePoints[links[k]], nodePoints[links[k + 1]]});
        }
        return kept.empty() ? nullptr : TriangleUnion::unite(kept);
    }

    void clear()
    {
        nodePoints.clear();
        nodeValues.clear();
        arcs.clear();
        triangles.clear();
        ringPoints.clear();
        rings.clear();
        footprints.clear();
        keptSources.clear();
    }

    static std::uint64_t nodePair(std::size_t a, std::size_t b)
    {
        if (a > b)
            std::swap(a, b);
        return (static_cast<std::uint64_t>(a) << 32) ^ static_cast<std::uint64_t>(b);
    }

    // The first arc of the run made between the two nodes, or none.
    std::size_t findArc(std::size_t a, std::size_t b)
    {
        if (!arcsByNodesMade) {
            arcsByNodesMade = true;
            arcByNodes.clear();
            for (std::size_t arc = runArcs; arc < arcs.size(); ++arc)
                arcByNodes.emplace(nodePair(arcs[arc].start, arcs[arc].end), arc);
        }
        auto found = arcByNodes.find(nodePair(a, b));
        return found == arcByNodes.end() ? kNone : found->second;
    }

    void append(const Delaunay::DelaunayTriangulation& record)
    {
        const std::size_t nodeBase = nodePoints.size();
        if (record.pointZs.empty()) {
            for (const Point& p : record.points) {
                nodePoints.emplace_back(p.getX(), p.getY());
                nodeValues.push_back(-1.0);
            }
        } else {
            for (const Geometries::PointZ& p : record.pointZs) {
                nodePoints.emplace_back(p.getX(), p.getY());
                nodeValues.push_back(p.getZ());
            }
        }
        const std::size_t nodeCount = nodePoints.size() - nodeBase;
        if (nodeCount == 0)
            return;

        const Algorithm::DelaunayTriangleLists input(record);
        const std::size_t count = static_cast<std::size_t>(input.count());
        const std::size_t withNeighbours = static_cast<std::size_t>(input.withNeighbours());

        edgeArcs.assign(3 * count, kNone);
        built.assign(count, kNone);
        runArcs = arcs.size();
        arcsByNodesMade = false;
        triangles.reserve(triangles.size() + count);
        arcs.reserve(arcs.size() + count + count / 2 + nodeCount + 3);
        for (std::size_t t = 0; t < count; ++t) {
            Algorithm::DelaunayTriangleLists::Corners corners;
            if (!input.corners(t, corners) || corners[0] >= nodeCount || corners[1] >= nodeCount || corners[2] >= nodeCount)
                continue;
            const std::size_t index = triangles.size();
            Triangle& triangle = triangles.emplace_back();
            triangle.nodeCount = 0;
            triangle.flag = FlagUnknown;
            triangle.boundary = false;
            for (int e = 0; e < 3; ++e) {
                const std::size_t a = nodeBase + static_cast<std::size_t>(corners[e]);
                const std::size_t b = nodeBase + static_cast<std::size_t>(corners[(e + 1) % 3]);
                // The neighbour across the edge made its arc already when it
                // came first; otherwise the arc is new, unless the edge's
                // neighbour is not listed usably, when the arcs made so far
                // between its nodes are looked up. A listed neighbour still
                // to come, or none, leaves the edge without an arc yet.
                std::size_t arc = kNone;
                const unsigned long long next =
                    t < withNeighbours ? input.neighbour(t, static_cast<unsigned long long>((e + 2) % 3)) : 0;
                const bool later = t < withNeighbours && next > t && (next < count || next == Delaunay::NO_NEIGHBOR);
                if (!later) {
                    bool search = false;
                    arc = input.arcAcross(t, corners, e, built, edgeArcs, kNone, search);
                    if (search)
                        arc = findArc(a, b);
                }
                if (arc != kNone) {
                    arcs[arc].right = index;
                } else {
                    // Written field by field in place: a whole record built
                    // aside and copied would be read back before its parts
                    // are stored.
                    arc = arcs.size();
                    Arc& made = arcs.emplace_back();
                    made.start = a;
                    made.end = b;
                    made.left = index;
                    made.right = kNone;
                    if (arcsByNodesMade)
                        arcByNodes.emplace(nodePair(a, b), arc);
                }
                edgeArcs[3 * t + e] = arc;
                triangle.arcs[e] = arc;
            }
            // The arc of each edge joins the edge's corners, one way or the
            // other: with three distinct corners the nodes are the ends of
            // arc 0 and then the third corner.
            const std::size_t third = nodeBase + static_cast<std::size_t>(corners[2]);
            if (corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2]) {
                triangle.nodes[0] = arcs[triangle.arcs[0]].start;
                triangle.nodes[1] = arcs[triangle.arcs[0]].end;
                triangle.nodes[2] = third;
                triangle.nodeCount = 3;
            } else {
                for (std::size_t arc : triangle.arcs) {
                    const std::size_t ends[2] = {arcs[arc].start, arcs[arc].end};
                    for (std::size_t node : ends) {
                        if (triangle.nodeCount == 3 ||
                            std::find(triangle.nodes, triangle.nodes + triangle.nodeCount, node) !=
                                triangle.nodes + triangle.nodeCount)
                            continue;
                        triangle.nodes[triangle.nodeCount++] = node;
                    }
                }
            }
            built[t] = index;
        }
        // An arc of the run with one side only has on its other side the
        // triangle that made it; later runs make arcs of their own.
        for (std::size_t arc = runArcs; arc < arcs.size(); ++arc)
            if (arcs[arc].right == kNone)
                triangles[arcs[arc].left].boundary = true;
    }

    // Whether one of the triangle's arcs has no triangle on its other side.
    bool isBoundary(const Triangle& triangle) const { return triangle.boundary; }

    int nodePosition(const Triangle& triangle, std::size_t node) const
    {
        for (int k = 0; k < triangle.nodeCount; ++k)
            if (triangle.nodes[k] == node)
                return k;
        return -1;
    }

    // The angle at the corner opposite the longest arc (the first of
    // equally long ones).
    double maxAngle(const Triangle& triangle) const
    {
        if (triangle.nodeCount != 3)
            return 0.0;
        // Arc lengths as the topology measures them.
        const Arc* longest = &arcs[triangle.arcs[0]];
        double longestLength = Point::Distance(nodePoints[longest->start], nodePoints[longest->end], true);
        for (int k = 1; k < 3; ++k) {
            const Arc& arc = arcs[triangle.arcs[k]];
            const double length = Point::Distance(nodePoints[arc.start], nodePoints[arc.end], true);
            if (length > longestLength) {
                longest = &arc;
                longestLength = length;
            }
        }
        std::size_t apex = kNone;
        for (int k = 0; k < 3 && apex == kNone; ++k)
            if (triangle.nodes[k] != longest->start && triangle.nodes[k] != longest->end)
                apex = triangle.nodes[k];
        if (apex == kNone)
            return 0.0;
        return GeometryAlgorithm::cacAngle(nodePoints[apex], nodePoints[longest->start], nodePoints[longest->end],
                                           GeometryAlgorithm::GeoALG_ZERO);
    }

    // The footprints' rings as plain coordinates, for the centre test: a
    // footprint is a shell (or a lone ring) and the holes after it.
    struct Ring {
        std::size_t begin;
        std::size_t end;
        // The envelope of the vertices as the ring test takes it.
        double minX, minY, maxX, maxY;
    };
    struct Footprint {
        std::size_t firstRing;
        std::size_t endRing;
    };
    std::vector<TracedOverlay::Xy> ringPoints;
    std::vector<Ring> rings;
    std::vector<Footprint> footprints;
    // Per source, for one kept here instead of as a copy: its footprint
    // (a lone ring, or a shell and its holes); none for a source kept as a
    // copy.
    struct KeptSource {
        std::size_t footprint;
        bool polygon;
    };
    std::vector<KeptSource> keptSources;

    // A closed ring of the copy's points.
    LinearRing* ringOf(const Ring& ring) const
    {
        Geometries::GeoVectorT<Point> points;
        points.reserve(ring.end - ring.begin);
        for (std::size_t k = ring.begin; k < ring.end; ++k)
            points.push_back(Point(ringPoints[k].x, ringPoints[k].y));
        return GeometryFactory::createLinearRing(std::move(points));
    }

    // The geometry of a source kept here: a ring, or a polygon with its
    // holes. Owned by the caller.
    Geometry* sourceGeometry(std::size_t index) const
    {
        const KeptSource& source = keptSources[index];
        const Footprint& kept = footprints[source.footprint];
        if (!source.polygon)
            return ringOf(rings[kept.firstRing]);
        Geometries::GeoVectorT<LinearRing*> holes;
        for (std::size_t r = kept.firstRing + 1; r < kept.endRing; ++r)
            holes.push_back(ringOf(rings[r]));
        return GeometryFactory::createPolygon(ringOf(rings[kept.firstRing]), holes, true);
    }

    void addRing(const LinearRing* ring)
    {
        Ring r{ringPoints.size(), ringPoints.size(), DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
        const Geometries::GeoVectorT<Point>& points = ring->getPoints();
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double x = points[k].getX(), y = points[k].getY();
            // The comparisons of the envelope's growth: a coordinate that
            // does not compare is left out.
            if (r.minX > x)
                r.minX = x;
            if (r.minY > y)
                r.minY = y;
            if (x > r.maxX)
                r.maxX = x;
            if (y > r.maxY)
                r.maxY = y;
            ringPoints.push_back(TracedOverlay::Xy{x, y});
        }
        r.end = ringPoints.size();
        rings.push_back(r);
    }

    // The footprints of one geometry, as the centre test takes them apart:
    // rings and polygons (with their holes), members of collections in turn.
    void addFootprints(const Geometry* geometry)
    {
        if (geometry == nullptr)
            return;
        switch (geometry->getGeometryType()) {
        case Geometries::GeometryType_LinearRing:
            footprints.push_back(Footprint{rings.size(), rings.size() + 1});
            addRing(static_cast<const LinearRing*>(geometry));
            break;
        case Geometries::GeometryType_Polygon: {
            const Geometries::Polygon* polygon = static_cast<const Geometries::Polygon*>(geometry);
            if (polygon->getExteriorRing() == nullptr)
                break;
            const std::size_t first = rings.size();
            addRing(polygon->getExteriorRing());
            for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
                if (polygon->getInteriorRing(k) != nullptr)
                    addRing(polygon->getInteriorRing(k));
            footprints.push_back(Footprint{first, rings.size()});
            break;
        }
        case Geometries::GeometryType_MultiPolygon: {
            const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
            for (std::uint64_t k = 0; k < polygons->getCount(); ++k)
                addFootprints(polygons->getPolygon(k));
            break;
        }
        case Geometries::GeometryType_GeometryCollection: {
            const Geometries::GeometryCollection* members =
                static_cast<const Geometries::GeometryCollection*>(geometry);
            for (std::uint64_t k = 0; k < members->getCount(); ++k)
                addFootprints(members->getGeometry(k));
            break;
        }
        default:
            break;
        }
    }

    // The ring test of the geometry model on the plain copy: within the
    // vertices' envelope, and on a vertex or inside by the crossing rule
    // with three vertices or more (the same arithmetic, so the same answer).
    bool ringContains(const Ring& ring, double x, double y) const
    {
        if (!(ring.minX <= x && x <= ring.maxX && ring.minY <= y && y <= ring.maxY))
            return false;
        const TracedOverlay::Xy* v = ringPoints.data();
        bool vertex = false;
        bool inside = false;
        std::size_t j = ring.end - 1;
        // Without branches: the crossing is worked out for every edge and
        // counted only where the edge spans y.
        for (std::size_t i = ring.begin; i < ring.end; ++i) {
            const double xi = v[i].x, yi = v[i].y;
            const double yj = v[j].y;
            vertex |= (xi == x) & (yi == y);
            const bool spans = ((yi < y) & (y <= yj)) | ((yj < y) & (y <= yi));
            const double xc = (y - yi) / (yj - yi) * (v[j].x - xi) + xi;
            inside ^= spans & (x > xc);
            j = i;
        }
        if (vertex)
            return true;
        if (ring.end - ring.begin < 3)
            return false;
        return inside;
    }

    // Triangles whose centre lies in a footprint (its shell or ring, not in
    // one of its holes) have the flag false, as the topology's centroid test
    // gives it. The merge reads the flags of the triangles on the hull and
    // of some of their neighbours only, so each is worked out when first
    // asked: flags found true before are asked again of the footprints of
    // this run (which include those of earlier runs), false ones stay. The
    // footprints are filed as the sources are added.
    void unflagInside()
    {
        for (Triangle& triangle : triangles)
            if (triangle.flag == FlagTrue)
                triangle.flag = FlagUnknown;
    }

    bool flagged(std::size_t t)
    {
        Triangle& triangle = triangles[t];
        if (triangle.flag == FlagUnknown) {
            triangle.flag = FlagTrue;
            if (triangle.nodeCount == 3) {
                const Point& p0 = nodePoints[triangle.nodes[0]];
                const Point& p1 = nodePoints[triangle.nodes[1]];
                const Point& p2 = nodePoints[triangle.nodes[2]];
                const double x = (p2.getX() + (p1.getX() + p0.getX())) / 3.0;
                const double y = (p2.getY() + (p1.getY() + p0.getY())) / 3.0;
                for (const Footprint& footprint : footprints) {
                    if (!ringContains(rings[footprint.firstRing], x, y))
                        continue;
                    bool inHole = false;
                    for (std::size_t r = footprint.firstRing + 1; r < footprint.endRing && !inHole; ++r)
                        inHole = ringContains(rings[r], x, y);
                    if (!inHole) {
                        triangle.flag = FlagFalse;
                        break;
                    }
                }
            }
        }
        return triangle.flag == FlagTrue;
    }
};

BuildingMerge* BuildingMerge::create() { return new BuildingMerge(); }

void BuildingMerge::destroy(BuildingMerge*& merge)
{
    delete merge;
    merge = nullptr;
}

BuildingMerge::BuildingMerge()
    : m_delaunay(new Delaunay()), m_mesh(new Mesh()), m_topologyPending(false), m_topologyBuilt(false),
      m_delaunayTopology(DelaunayTopology::create()), m_mergedPolygon(nullptr), m_angleThreshold(-1.0),
      m_directOutline(true)
{
    // Only the merge reads the record: the flat form spares two heap lists
    // a triangle.
    m_delaunay->setFlatLists(true);
}

BuildingMerge::~BuildingMerge()
{
    reset();
    DelaunayTopology::destroy(m_delaunayTopology);
}

void BuildingMerge::reset()
{
    m_delaunay->clearData();
    m_mesh->clear();
    m_topologyPending = false;
    // A topology never built since the last reset is still empty.
    if (m_delaunayTopology != nullptr && m_topologyBuilt)
        m_delaunayTopology->clear(true);
    m_topologyBuilt = false;
    if (m_mergedPolygon != nullptr)
        GeometryFactory::destoryGeometry(m_mergedPolygon);
    m_mergedPolygon = nullptr;
    for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k)
        GeometryFactory::destoryGeometry(m_sourceGeometries[k]);
    m_sourceGeometries.clear();
}

void BuildingMerge::addGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    Mesh& mesh = *m_mesh;
    // A ring or polygon taken as it is is kept as plain rings (all the
    // merge reads of it), made a geometry again only for the topology.
    const Geometries::GeometryType type = geometry->getGeometryType();
    if (m_angleThreshold < 0.0 &&
        (type == Geometries::GeometryType_LinearRing ||
         (type == Geometries::GeometryType_Polygon &&
          static_cast<const Geometries::Polygon*>(geometry)->getExteriorRing() != nullptr))) {
        mesh.addFootprints(geometry);
        mesh.keptSources.push_back(
            Mesh::KeptSource{mesh.footprints.size() - 1, type == Geometries::GeometryType_Polygon});
        m_sourceGeometries.push_back(nullptr);
        m_delaunay->addGeometry(geometry, static_cast<double>(m_sourceGeometries.size()), true, false);
        return;
    }
    Geometry* copy = nullptr;
    if (m_angleThreshold >= 0.0)
        copy = LineStringSimplifier::simplifyGeometryGeneral(geometry, m_angleThreshold, kThreePointAngleMethod, true,
                                                             false, false, kPreFuzzyTolerance,
                                                             kPreIntersectionEpsilon);
    else
        copy = geometry->clone();
    if (copy == nullptr)
        return;
    mesh.addFootprints(copy);
    mesh.keptSources.push_back(Mesh::KeptSource{Mesh::kNone, false});
    m_sourceGeometries.push_back(copy);
    m_delaunay->addGeometry(copy, static_cast<double>(m_sourceGeometries.size()), true, false);
}

DelaunayTopology* BuildingMerge::getDelaunayTopology()
{
    if (m_topologyPending) {
        m_topologyPending = false;
        m_topologyBuilt = true;
        m_delaunayTopology->buildDelaunayTopology(*m_delaunay, true);
        for (std::size_t k = 0; k < m_sourceGeometries.size(); ++k) {
            if (m_sourceGeometries[k] != nullptr) {
                m_delaunayTopology->setTriangleFlagInGeometry(m_sourceGeometries[k], false, false);
                continue;
            }
            Geometry* source = m_mesh->sourceGeometry(k);
            m_delaunayTopology->setTriangleFlagInGeometry(source, false, false);
            GeometryFactory::destoryGeometry(source);
        }
    }
    return m_delaunayTopology;
}

LinearRing* BuildingMerge::getTriangleRing(const PointList& points)
{
    if (points.size() < 3)
        return nullptr;
    PointList ring;
    ring.push_back(points[0]);
    ring.push_back(points[1]);
    ring.push_back(points[2]);
    ring.push_back(points[0]);
    return GeometryFactory::createLinearRing(ring);
}

void BuildingMerge::getTriangleRect(const PointList& corners, int baseIndex1, int baseIndex2, double& longSide,
                                    double& shortSide)
{
    Point apex, foot, far;
    if (!rightTriangle(corners, baseIndex1, baseIndex2, apex, foot, far))
        return;
    rightTriangleLegs(apex, foot, far, longSide, shortSide);
}

LinearRing* BuildingMerge::rectlizeTriangle(PointList& corners, int baseIndex1, int baseIndex2)
{
    Point apex, foot, far;
    if (!rightTriangle(corners, baseIndex1, baseIndex2, apex, foot, far))
        return nullptr;
    corners.clear();
    corners.push_back(apex);
    corners.push_back(foot);
    corners.push_back(far);
    return getTriangleRing(corners);
}

void BuildingMerge::cacOutlineGeometry(double alphaScale, double shapeScale)
{
    cutOutline(alphaScale, shapeScale);
    // Cuts that end a rounding error short of the hull's edges, or of each
    // other, leave zero-width needles and empty holes in the difference:
    // they are no part of the outline.
    Algorithm::GeometryUtil::removeEmptyRings(m_mergedPolygon);
}

void BuildingMerge::cutOutline(double alphaScale, double shapeScale)
{
    // A run over a run not yet in the topology: the topology takes the
    // earlier one first, as it lists the triangles of every run since the
    // last reset.
    if (m_topologyPending)
        getDelaunayTopology();
    m_delaunay->buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull, nullptr);
    Mesh& mesh = *m_mesh;
    const std::size_t meshNodes = mesh.nodePoints.size();
    // The outline can be traced from the triangles only when they are the
    // ones of this run alone (a second run without reset lists both).
    bool direct = m_directOutline && mesh.triangles.empty();
    mesh.append(*m_delaunay->getDelaunayTriangulation());
    m_topologyPending = mesh.nodePoints.size() != meshNodes;
    mesh.unflagInside();

    // The corners of the triangles on the hull, each node once (the scan
    // keeps one of equal points, so repeats do not change the hull).
    PointList& corners = mesh.corners;
    corners.clear();
    mesh.cornerTaken.assign(mesh.nodePoints.size(), 0);
    for (const Mesh::Triangle& triangle : mesh.triangles) {
        if (!mesh.isBoundary(triangle))
            continue;
        for (int k = 0; k < triangle.nodeCount; ++k) {
            const std::size_t node = triangle.nodes[k];
            if (mesh.cornerTaken[node])
                continue;
            mesh.cornerTaken[node] = 1;
            corners.push_back(mesh.nodePoints[node]);
        }
    }
    // Their convex hull as GeoConvexHull::PointsConvexHull closes it (no
    // hull for fewer than three points); its polygon is made only when it
    // is the result or goes to GEOS.
    PointList& hullRing = mesh.hullRing;
    hullRing.clear();
    if (corners.empty())
        return;
    Algorithm::GrahamScanConvexHull()(corners, hullRing);
    if (hullRing.empty())
        return;
    hullRing.push_back(hullRing[0]);
    if (hullRing.size() <= 3)
        return;
    auto hullPolygon = [&hullRing]() {
        return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(hullRing), true);
    };

    std::vector<Candidate>& candidates = mesh.candidates;
    candidates.clear();
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const Mesh::Triangle& triangle = mesh.triangles[t];
        if (!mesh.isBoundary(triangle) || triangle.nodeCount < 3 || !mesh.flagged(t))
            continue;
        double value[3];
        for (int k = 0; k < 3; ++k)
            value[k] = mesh.nodeValues[triangle.nodes[k]];
        // The distinct values, lowest first.
        double low = std::min(value[0], std::min(value[1], value[2]));
        double high = std::max(value[0], std::max(value[1], value[2]));
        const bool allEqual = low == high;
        const bool twoValues = !allEqual && (value[0] == low || value[0] == high) &&
                               (value[1] == low || value[1] == high) && (value[2] == low || value[2] == high);
        if (twoValues) {
            int lowCount = 0;
            for (int k = 0; k < 3; ++k)
                lowCount += value[k] == low ? 1 : 0;
            const double shared = lowCount == 2 ? low : high;
            Candidate c = {t, -1, -1, true};
            for (int k = 0; k < 3; ++k) {
                if (value[k] != shared)
                    continue;
                if (c.base1 < 0)
                    c.base1 = k;
                else
                    c.base2 = k;
            }
            candidates.push_back(c);
        } else if (allEqual) {
            for (std::size_t arcIndex : triangle.arcs) {
                const Mesh::Arc& arc = mesh.arcs[arcIndex];
                if (arc.right == Mesh::kNone)
                    continue;
                if (mesh.flagged(arc.left) == mesh.flagged(arc.right))
                    continue;
                Candidate c = {t, mesh.nodePosition(triangle, arc.start), mesh.nodePosition(triangle, arc.end), false};
                candidates.push_back(c);
                break;
            }
        }
    }

    // The cuts, as their corners apex, foot, far (the ring rectlizeTriangle
    // makes); a polygon is made of one only for GEOS.
    mesh.pieces.clear();
    mesh.cutCorners.clear();
    PointList& points = mesh.triangleCorners;
    const double half = m_angleThreshold * 0.5;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        const Mesh::Triangle& triangle = mesh.triangles[candidate.triangle];
        points.clear();
        for (int k = 0; k < 3; ++k)
            points.push_back(mesh.nodePoints[triangle.nodes[k]]);
        // The right triangle of the cut, made once for its test and its
        // corners (without one the test would fail on zero legs).
        Point apex, foot, far;
        if (!rightTriangle(points, candidate.base1, candidate.base2, apex, foot, far))
            continue;
        double longSide = 0.0;
        double shortSide = 0.0;
        rightTriangleLegs(apex, foot, far, longSide, shortSide);
        // An infinite or undefined quotient (zero short side) fails.
        if (!(shapeScale >= longSide * alphaScale / shortSide))
            continue;
        const double maxAngle = mesh.maxAngle(triangle);
        if (candidate.bridge && half > std::fabs(maxAngle - kPi / 2.0))
            continue;
        if (!candidate.bridge && maxAngle < kPi / 2.0 - half)
            continue;
        mesh.cutCorners.insert(mesh.cutCorners.end(), {apex, foot, far});
        if (direct && triangle.nodeCount == 3) {
            // The same choice of the far base corner as rightTriangle.
            const std::size_t b1 = triangle.nodes[candidate.base1];
            const std::size_t b2 = triangle.nodes[candidate.base2];
            const bool secondFar = GeometryAlgorithm::cacPtDist(mesh.nodePoints[b2], foot, false) >
                                   GeometryAlgorithm::cacPtDist(mesh.nodePoints[b1], foot, false);
            const std::size_t apexNode = triangle.nodes[3 - candidate.base1 - candidate.base2];
            mesh.pieces.push_back(Mesh::CutPiece{candidate.triangle, apexNode, secondFar ? b1 : b2,
                                                 secondFar ? b2 : b1, foot, false, 0, 0});
        } else {
            direct = false;
        }
    }
    const std::size_t cutCount = mesh.cutCorners.size() / 3;

    if (m_mergedPolygon != nullptr)
        GeometryFactory::destoryGeometry(m_mergedPolygon);
    m_mergedPolygon = nullptr;

    if (direct && cutCount > 0) {
        Geometry* outline = mesh.keptOutline();
        if (outline != nullptr) {
            m_mergedPolygon = outline;
            return;
        }
    }

    // The union of the cuts: one cut as it is, cuts meeting edge to edge
    // traced from their edges, others as GEOS's unary union forms it
    // (without the overlay where that gives its rings exactly).
    auto corner = [&mesh](std::size_t k) {
        return TracedOverlay::Xy{mesh.cutCorners[k].getX(), mesh.cutCorners[k].getY()};
    };
    Geometry* united = nullptr;
    bool unitedShape = false;
    if (cutCount == 1) {
        mesh.united.assignTriangle(corner(0), corner(1), corner(2));
        unitedShape = true;
    } else if (cutCount > 1 && m_directOutline && cutsMeetEdgeToEdge(mesh.cutCorners)) {
        united = TriangleUnion::unite(mesh.cutCorners);
    }
    if (united == nullptr && cutCount > 1 && m_directOutline) {
        mesh.cutShapes.resize(cutCount);
        for (std::size_t k = 0; k < cutCount; ++k)
            mesh.cutShapes[k].assignTriangle(corner(3 * k), corner(3 * k + 1), corner(3 * k + 2));
        unitedShape = mesh.overlay.unite(mesh.cutShapes, mesh.united);
    }
    if (united == nullptr && !unitedShape && cutCount > 1) {
        Geometries::GeoVectorT<Geometries::Polygon*> cuts;
        for (std::size_t k = 0; k < cutCount; ++k) {
            PointList ring;
            for (std::size_t m = 3 * k; m < 3 * k + 3; ++m)
                ring.push_back(mesh.cutCorners[m]);
            cuts.push_back(GeometryFactory::createPolygon(getTriangleRing(ring), true));
        }
        Geometries::MultiPolygon* together = GeometryFactory::createMultiPolygon(cuts, true);
        united = GeosBridge::GeometryAlgo::unaryUnion(together);
        GeometryFactory::destoryGeometry(together);
    }

    if (united == nullptr && !unitedShape) {
        m_mergedPolygon = hullPolygon();
        return;
    }
    // The hull minus the union, without the overlay where that gives its
    // rings exactly.
    if (m_directOutline) {
        if (!unitedShape)
            unitedShape = mesh.united.assign(*united);
        mesh.hullShape.assignRing(hullRing);
        if (unitedShape && mesh.overlay.overlay(mesh.hullShape, mesh.united, TracedOverlay::Difference, mesh.outline))
            m_mergedPolygon = mesh.outline.toGeometry();
    }
    if (m_mergedPolygon == nullptr) {
        if (united == nullptr)
            united = mesh.united.toGeometry();
        Geometries::Polygon* hull = hullPolygon();
        m_mergedPolygon = GeosBridge::GeometryAlgo::difference(hull, united);
        GeometryFactory::destoryGeometry(hull);
    }
    GeometryFactory::destoryGeometry(united);
}

} // namespace CartoKernel
} // namespace Vel
