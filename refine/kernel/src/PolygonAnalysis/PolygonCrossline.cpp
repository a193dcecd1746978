// Two crossing lines through a polygon's centre.

#include <RefineKernel/PolygonAnalysis/PolygonCrossline.h>

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/similarity/QuadrangleIdentify.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryAlgo;

namespace {

// |r - 1| within this counts as a circle.
const double kCrosslineCircleEpsilon = 0.05;
// A centre by vertex mean when the ring fills more of its minimum box.
const double kCrosslineRectangleFill = 0.9;
// This value and the next are handed to the interior point search in crossSpokes() and used
// nowhere else.
const double kCrosslineBalance = 0.65;
const double kCrosslineConvexity = 0.85;
// Tolerance of the final segment test between a chord and a restricted edge.
const double kCrosslineChordTolerance = 0.001;
// Node attributes of the triangulation: the outline is source 0, the centre
// point source 1.
const double kCrosslineOutlineAttribute = 0.0;

// Lets a unique_ptr free geometries through the factory, so the early returns below need no
// cleanup of their own.
struct CrosslineRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, CrosslineRelease> CrosslineGeometryPtr;

// A spoke: a triangle edge from the centre to the outline.
struct CrosslineSpoke {
    // The arc and its outer node belong to the triangulation, and a spoke only points at them.
    TriTopoArc* arc;
    const TriTopoNode* outer;
    double length;
};

// The end of the arc on the outline (attribute 0), or null.
const TriTopoNode* crosslineOuterEnd(const TriTopoArc* arc)
{
    // The start node is asked first, so an arc with both ends on the outline would give its start.
    // crossSpokes() drops such arcs before it calls this.
    if (arc->getStartNode() != nullptr && arc->getStartNode()->getAttribute() == kCrosslineOutlineAttribute)
        return arc->getStartNode();
    if (arc->getEndNode() != nullptr && arc->getEndNode()->getAttribute() == kCrosslineOutlineAttribute)
        return arc->getEndNode();
    return nullptr;
}

// Splits an envelope into the two corner arrays that the arc tree takes for inserting and
// searching.
void crosslineEnvelopeOf(const Geometries::Envelope& envelope, double* low, double* high)
{
    low[0] = envelope.getMinX();
    low[1] = envelope.getMinY();
    high[0] = envelope.getMaxX();
    high[1] = envelope.getMaxY();
}

LineString* crosslineLine(std::initializer_list<Point> points)
{
    GeoVectorT<Point> vertices;
    for (const Point& point : points)
        vertices.push_back(point);
    return GeometryFactory::createLineString(vertices);
}

// Compares addresses, since neighbouring triangles share the same arc object. A missing triangle
// has no edges.
bool crosslineIsEdgeOf(const TriTopoPolygon* triangle, const TriTopoArc* arc)
{
    if (triangle == nullptr)
        return false;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
        if (triangle->getArc(i) == arc)
            return true;
    return false;
}

} // namespace

PolygonCrossline::PolygonCrossline() : m_triangleGenerate(TriangleGenerate::create()) {}

PolygonCrossline::~PolygonCrossline()
{
    // reset() still uses m_triangleGenerate, so it has to run before the generator is destroyed.
    reset();
    TriangleGenerate::destroy(m_triangleGenerate);
}

PolygonCrossline* PolygonCrossline::create()
{
    return new PolygonCrossline();
}

void PolygonCrossline::destroy(PolygonCrossline*& crossline)
{
    delete crossline;
    crossline = nullptr;
}

// process() adds to the result list and does not call this itself, so an object used for a second
// polygon needs a reset() first, or the earlier lines stay in the list. Settings and the polygon
// pointer are kept.
void PolygonCrossline::reset()
{
    m_triangleGenerate->reset();
    for (Geometry*& line : m_resultCrosslines)
        GeometryFactory::destoryGeometry(line);
    m_resultCrosslines.clear();
    // The tree stores positions in this list, so the two are emptied together.
    m_restrictArcs.clear();
    m_restrictArcTree.removeAll();
}

// This setter and the five after it pass their value straight to the triangle generator. They
// matter only for polygons that reach crossSpokes(), the one place that builds a triangulation.
void PolygonCrossline::setDensityScale(double value)
{
    m_triangleGenerate->setDensityScale(value);
}

void PolygonCrossline::setDensityThreshold(double value)
{
    m_triangleGenerate->setDensityThreshold(value);
}

void PolygonCrossline::setCollinearAngleEpsilon(double value)
{
    m_triangleGenerate->setCollinearAngleEpsilon(value);
}

void PolygonCrossline::setRedundancyVertexEpsilon(double value)
{
    m_triangleGenerate->setRedundancyVertexEpsilon(value);
}

void PolygonCrossline::setTinyAreaScale(double value)
{
    m_triangleGenerate->setTinyAreaScale(value);
}

void PolygonCrossline::setConsiderDirectNeighbor(bool value)
{
    m_triangleGenerate->setConsiderDirectNeighbor(value);
}

// Appends to the caller's list without clearing it. The lines remain owned here and die with
// reset() or the destructor.
void PolygonCrossline::getResultCrossline(GeometryList& lines) const
{
    lines.insert(lines.end(), m_resultCrosslines.begin(), m_resultCrosslines.end());
}

// Tries the simplest shape first: quadrangle, then circle, then the general search over spokes.
// The first that succeeds adds one MultiLineString and ends the run. A closed ring repeats its
// first point, so a triangle has 4 points, and a ring of 3 or fewer encloses nothing.
void PolygonCrossline::process()
{
    if (m_polygon == nullptr || m_polygon->getExteriorRing() == nullptr ||
        m_polygon->getExteriorRing()->getPointsCount() <= 3)
        return;
    if (crossQuadrangle())
        return;
    // crossCircle() fills these even when it returns false, and crossSpokes() then reuses the
    // ratio and the area.
    double ratio = 0.0;
    double perimeter = 0.0;
    double area = 0.0;
    if (crossCircle(ratio, perimeter, area))
        return;
    crossSpokes(ratio, area);
}

// Uses the two diagonals of a convex quadrangle. For the corners (0,0), (4,0), (4,4), (0,4) the
// lines are (0,0)-(4,4) and (4,0)-(0,4).
bool PolygonCrossline::crossQuadrangle()
{
    const Geometries::LinearRing* ring = m_polygon->getExteriorRing();
    CartoKernel::QuadrangleIdentify identify;
    identify.setOriginalRing(ring);
    if (identify.process(CartoKernel::QuadrangleIdentify::kConvexOnly) <= 0)
        return false;
    GeoVectorT<LineString*> lines;
    lines.push_back(crosslineLine({ring->getPoint(0), ring->getPoint(2)}));
    lines.push_back(crosslineLine({ring->getPoint(1), ring->getPoint(3)}));
    m_resultCrosslines.push_back(GeometryFactory::createMultiLineString(lines, true));
    return true;
}

// Draws two perpendicular diameters through the centre of a nearly round ring. False means the
// ring is not round enough or the clipping left no line, and the search goes on with spokes.
bool PolygonCrossline::crossCircle(double& ratio, double& perimeter, double& area)
{
    const Geometries::LinearRing* ring = m_polygon->getExteriorRing();
    ratio = RingShapeIdentify::cacRingRadiusRatio(ring, m_geographic, perimeter, area);
    // Written as a negated comparison so that a NaN ratio is turned away too. A ratio of 1.03 is
    // accepted, and 1.08 is not.
    if (!(std::fabs(ratio - 1.0) <= kCrosslineCircleEpsilon))
        return false;
    Point centre;
    RingShapeIdentify::cacRingCenter(ring, centre);
    // Perimeter over pi is a full diameter, measured here from the centre, so the ends fall well
    // outside the ring and the clipping sets the true length. For a radius of 10 the perimeter is
    // about 62.8 and the reach about 20.
    const double reach = perimeter / M_PI;
    Point ends[4];
    for (int i = 0; i < 4; ++i) {
        // The angles are 45, 135, 225 and 315 degrees, so ends i and i + 2 are opposite each
        // other.
        const double angle = M_PI / 4.0 + M_PI / 2.0 * i;
        ends[i] = Point(centre.getX() + reach * std::cos(angle), centre.getY() + reach * std::sin(angle));
    }
    // Each diameter is clipped on its own: clipping both at once would
    // node them at the centre and give four half lines.
    CrosslineGeometryPtr shape(GeometryFactory::createPolygon(ring->clone(), true));
    GeoVectorT<LineString*> lines;
    for (int i = 0; i < 2; ++i) {
        CrosslineGeometryPtr diameter(crosslineLine({ends[i], ends[i + 2]}));
        CrosslineGeometryPtr clipped(GeometryAlgo::intersection(shape.get(), diameter.get()));
        GeoVectorT<const Geometry*> pieces;
        if (clipped != nullptr)
            Algorithm::GeometryUtil::getPureGeometry(clipped.get(), Geometries::GeometryType_LineString, pieces);
        // The pieces point into the clipped geometry, which is freed at the end of this round, so
        // the result needs clones. A dented outline can give more than one piece per diameter.
        for (const Geometry* piece : pieces)
            lines.push_back(static_cast<LineString*>(piece->clone()));
    }
    if (lines.empty())
        return false;
    m_resultCrosslines.push_back(GeometryFactory::createMultiLineString(lines, true));
    return true;
}

// Triangulates the polygon together with its centre and picks four of the edges that join the
// centre to the outline: a start, the one most nearly opposite, the one most nearly at a right
// angle, and that one's opposite. Each opposite pair becomes a line. False means that nothing was
// added.
bool PolygonCrossline::crossSpokes(double ratio, double area)
{
    const Geometries::LinearRing* ring = m_polygon->getExteriorRing();
    // Built from the exterior ring alone, so holes play no part in the checks against this shape.
    CrosslineGeometryPtr shape(GeometryFactory::createPolygon(ring->clone(), true));

    // The centre point.
    Point centre;
    // A ring close to a rectangle, or with a ratio below 1, takes its plain centre; other shapes
    // need a searched point, as their mean may lie outside.
    if (ratio < 1.0 || RingShapeIdentify::cacRingRectangleRatio(ring, area, kCrosslineRectangleFill)) {
        RingShapeIdentify::cacRingCenter(ring, centre);
    } else {
        double clearance = -1.0;
        CrosslineGeometryPtr inside(Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(
            static_cast<const Geometries::Polygon*>(shape.get()), clearance, kCrosslineBalance, kCrosslineConvexity));
        if (inside == nullptr)
            return false;
        centre = *static_cast<const Point*>(inside.get());
    }

    // The polygon is source 0, the centre source 1.
    CrosslineGeometryPtr centrePoint(GeometryFactory::createPoint(centre));
    // The order matters: crosslineOuterEnd() recognises the outline by attribute 0, which the
    // polygon gets by being added first.
    m_triangleGenerate->addSourceGeometry(m_polygon, TriangleGenerate::kNoAttribute);
    m_triangleGenerate->addSourceGeometry(centrePoint.get(), TriangleGenerate::kNoAttribute);
    m_triangleGenerate->buildDelaunayTopo(false, true, false, 2, true, false);
    Algorithm::DelaunayTopology* triangulation = m_triangleGenerate->getDelaunayTopology();
    if (triangulation == nullptr || triangulation->getTriTopoPolygons().empty())
        return false;

    // Spokes: edges at the centre between two inside triangles.
    std::vector<CrosslineSpoke> spokes;
    // The search goes by bounding box and may return arcs that merely pass near the centre, hence
    // the tests that follow.
    for (TriTopoArc* arc : triangulation->searchTriTopoArcs(centrePoint->getEnvelope())) {
        const TriTopoPolygon* left = arc->getLeftPolygon();
        const TriTopoPolygon* right = arc->getRightPolygon();
        // A flagged triangle on both sides means the edge runs through the interior, so a path
        // along it stays inside the polygon.
        if (left == nullptr || right == nullptr || !left->getFlag() || !right->getFlag())
            continue;
        // Equal attributes mean both ends come from the same source, so the arc does not link
        // centre and outline.
        if (arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
            arc->getStartNode()->getAttribute() == arc->getEndNode()->getAttribute())
            continue;
        const TriTopoNode* outer = crosslineOuterEnd(arc);
        if (outer == nullptr)
            continue;
        const TriTopoNode* inner = outer == arc->getStartNode() ? arc->getEndNode() : arc->getStartNode();
        if (!(inner->getPoint() == centre))
            continue;
        const double dx = outer->getPoint().getX() - centre.getX();
        const double dy = outer->getPoint().getY() - centre.getY();
        spokes.push_back({arc, outer, std::sqrt(dx * dx + dy * dy)});
    }
    // Two lines need four different spokes.
    if (spokes.size() < 4)
        return false;

    // Restricted arcs: the edges of the triangles outside (or flat).
    TriArcList restricted;
    // An edge shared by two such triangles is listed twice, which only repeats a test later on.
    for (TriTopoPolygon* triangle : triangulation->getTriTopoPolygons()) {
        if (triangle == nullptr || triangle->getFlag())
            continue;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
            if (triangle->getArc(i) != nullptr)
                restricted.push_back(triangle->getArc(i));
    }

    // The start spoke.
    std::size_t start = spokes.size();
    // The ring's first point may have no spoke, for instance when a bend hides it from the centre.
    // The longest spoke then takes over, and among equal lengths the earliest wins.
    if (m_isBeginByFirstPoint) {
        const Point& first = ring->getPoint(0);
        for (std::size_t i = 0; i < spokes.size() && start == spokes.size(); ++i)
            if (spokes[i].outer->getPoint() == first)
                start = i;
    }
    if (start == spokes.size()) {
        start = 0;
        for (std::size_t i = 1; i < spokes.size(); ++i)
            if (spokes[i].length > spokes[start].length)
                start = i;
    }

    std::set<std::size_t> used = {start};
    // Returns the unused spoke whose angle to the given one is closest to the wanted angle, and
    // marks it as used. For spokes at 0, 80, 170 and 250 degrees with the start at 0, the opposite
    // is 170, the right angle goes to 80, and the opposite of 80 is 250.
    auto pick = [&](std::size_t given, double angle) -> std::size_t {
        std::size_t best = spokes.size();
        double bestOff = 0.0;
        const TriTopoArc* arc = spokes[given].arc;
        for (std::size_t i = 0; i < spokes.size(); ++i) {
            if (used.count(i) != 0)
                continue;
            // Spokes sharing a triangle with the given one are its direct neighbours and are no
            // use as an opposite. For the right angle they must stay allowed: with just four
            // spokes the perpendicular ones are those neighbours. The exact comparison works
            // because the caller passes the same expression.
            if (angle != M_PI / 2.0 &&
                (crosslineIsEdgeOf(arc->getLeftPolygon(), spokes[i].arc) ||
                 crosslineIsEdgeOf(arc->getRightPolygon(), spokes[i].arc)))
                continue;
            const double between = GeometryAlgorithm::cacAngle(spokes[given].outer->getPoint(), centre,
                                                               spokes[i].outer->getPoint(), centre,
                                                               GeometryAlgorithm::GeoALG_ZERO);
            const double off = std::fabs(between - angle);
            // On a tie the spoke found first is kept.
            if (best == spokes.size() || off < bestOff) {
                best = i;
                bestOff = off;
            }
        }
        if (best != spokes.size())
            used.insert(best);
        return best;
    };
    // The opposite is picked before the right angle, so the later search cannot take the spoke
    // that continues the start.
    const std::size_t second = pick(start, M_PI);
    if (second == spokes.size())
        return false;
    const std::size_t third = pick(start, M_PI / 2.0);
    if (third == spokes.size())
        return false;
    const std::size_t fourth = pick(third, M_PI);
    if (fourth == spokes.size())
        return false;

    // The index is filled once; both chords are tested against it.
    m_restrictArcs.clear();
    m_restrictArcTree.removeAll();
    buildRestrictArcTree(restricted, m_restrictArcTree, m_restrictArcs);
    GeoVectorT<LineString*> lines;
    for (const auto& pair : {std::make_pair(start, second), std::make_pair(third, fourth)}) {
        const CrosslineSpoke& a = spokes[pair.first];
        const CrosslineSpoke& b = spokes[pair.second];
        // The straight chord is preferred, and is allowed only if it crosses no restricted edge.
        bool straight = !isIntersectRestrictArc(a.arc, b.arc, m_restrictArcTree, m_restrictArcs);
        if (straight) {
            const Point& p = a.outer->getPoint();
            const Point& q = b.outer->getPoint();
            CrosslineGeometryPtr middle(
                GeometryFactory::createPoint((p.getX() + q.getX()) * 0.5, (p.getY() + q.getY()) * 0.5));
            // The crossing test skips edges that meet the chord's ends. A chord spanning a notch
            // filled by one outside triangle would therefore pass it, and the midpoint check
            // catches that case. A midpoint on the outline is not contained either.
            straight = GeometryAlgo::contains(shape.get(), middle.get());
        }
        // The fallback bends at the centre and follows the two spokes, which run inside the
        // polygon.
        if (straight)
            lines.push_back(crosslineLine({a.outer->getPoint(), b.outer->getPoint()}));
        else
            lines.push_back(crosslineLine({a.outer->getPoint(), centre, b.outer->getPoint()}));
    }
    m_resultCrosslines.push_back(GeometryFactory::createMultiLineString(lines, true));
    return true;
}

// Each rectangle carries the position its arc is about to take in the list, so the insert has to
// come before the push. Tree and list must match on entry, which is why the caller empties both.
void PolygonCrossline::buildRestrictArcTree(const TriArcList& arcs, ArcTree& tree, TriArcList& list)
{
    for (TriTopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        double low[2], high[2];
        crosslineEnvelopeOf(arc->getEnvelope(), low, high);
        tree.insertRect(low, high, static_cast<std::uint64_t>(list.size()));
        list.push_back(arc);
    }
}

// Tells whether the straight line between the outer ends of two spokes meets a restricted edge. A
// missing arc or outer end counts as no crossing.
bool PolygonCrossline::isIntersectRestrictArc(const TriTopoArc* a, const TriTopoArc* b, const ArcTree& tree,
                                              const TriArcList& list)
{
    if (a == nullptr || b == nullptr)
        return false;
    const TriTopoNode* p = crosslineOuterEnd(a);
    const TriTopoNode* q = crosslineOuterEnd(b);
    if (p == nullptr || q == nullptr)
        return false;
    // The edges at the chord's ends touch it there and do not count.
    std::set<const TriTopoArc*> atEnds;
    for (const TriTopoNode* node : {p, q})
        for (unsigned long long i = 0; i < node->getArcSpokeSize(); ++i)
            atEnds.insert(node->getSpoke(i));

    // First a coarse step: only arcs whose box meets the chord's box go further, minus those
    // attached to its ends.
    const Geometries::LineSegment chord(p->getPoint(), q->getPoint());
    double low[2], high[2];
    crosslineEnvelopeOf(chord.getEnvelope(), low, high);
    std::vector<std::uint64_t> found;
    tree.searchRect(low, high, found);
    std::vector<const TriTopoArc*> candidates;
    for (std::uint64_t index : found)
        if (index < list.size() && atEnds.count(list[index]) == 0)
            candidates.push_back(list[index]);
    if (candidates.empty())
        return false;

    // The second index holds the straight edges between the end nodes, numbered by candidate and
    // not by place in the full list.
    ArcTree local;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Geometries::LineSegment edge(candidates[i]->getStartNode()->getPoint(),
                                           candidates[i]->getEndNode()->getPoint());
        double edgeLow[2], edgeHigh[2];
        crosslineEnvelopeOf(edge.getEnvelope(), edgeLow, edgeHigh);
        local.insertRect(edgeLow, edgeHigh, static_cast<std::uint64_t>(i));
    }
    std::vector<std::uint64_t> near;
    local.searchRect(low, high, near);
    for (std::uint64_t index : near) {
        const Geometries::LineSegment edge(candidates[index]->getStartNode()->getPoint(),
                                           candidates[index]->getEndNode()->getPoint());
        // Boxes can overlap while the segments stay apart, so the exact test decides, and one hit
        // is enough.
        if (Geometries::LineSegment::Intersection(chord, edge, kCrosslineChordTolerance).first)
            return true;
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
