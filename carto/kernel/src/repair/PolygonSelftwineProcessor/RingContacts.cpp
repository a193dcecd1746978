// Rings that touch rather than cross: crossing points made vertices of every
// ring through them, rings sharing one vertex pulled apart, and holes that
// run along the exterior opened into it.

#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <CartoKernel/repair/RingSelftwineProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include "../OwnedGeometry.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopologyStandardize;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// The tree holds plain numbers whose meaning is set by each use: vertex numbers, vertex entries or
// ring numbers. They are valid only together with the list they count.
typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> NumberTree;

// A touching vertex whose angle lies this close to pi (radians) counts as
// straight: it is moved along the bisector instead of into the ring.
constexpr double kStraightAngle = 0.17;
// A straight touching vertex moves by this many fuzzy tolerances.
constexpr double kStraightShiftFactor = 10.0;
// A corner vertex moves this share of the way towards (or away from) the
// midpoint of its neighbours.
constexpr double kCornerShift = 0.01;
// Link style of the polygon topology: pseudo nodes are joined only between
// arcs of the same layer.
constexpr unsigned char kRingLinkStyle = 1;

// The layer of the exterior ring in the polygon topology; holes are layer 1.
constexpr int kExteriorLayer = 0;
constexpr int kHoleLayer = 1;

// Square box around a point. With a grow of 0.1 its sides are 0.2 long, so a vertex in a corner is
// found although it is about 0.14 away; a grow of 0 gives a box without extent.
void pointBox(const Point& point, double grow, double low[2], double high[2])
{
    low[0] = point.getX() - grow;
    low[1] = point.getY() - grow;
    high[0] = point.getX() + grow;
    high[1] = point.getY() + grow;
}

void envelopeBox(const Envelope& envelope, double low[2], double high[2])
{
    low[0] = envelope.getMinX();
    low[1] = envelope.getMinY();
    high[0] = envelope.getMaxX();
    high[1] = envelope.getMaxY();
}

// Whether a flat (layer id, feature id) list names the exterior layer.
bool namesExterior(const AlgorithmVectorT<int>& pairs)
{
    // Layer ids sit at the even positions, so a feature id of 0 is not mistaken for the exterior:
    // the list 1, 0 gives false, the list 1, 4, 0, 0 gives true. A last value without a partner is
    // not read.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == kExteriorLayer)
            return true;
    return false;
}

// Vertex edits leave a cached envelope stale: mark it for recomputation.
void forgetEnvelope(LineString* ring)
{
    if (static_cast<const LineString*>(ring)->getPreparedEnvelope() != nullptr)
        ring->getPreparedEnvelope()->reset();
}

// The cast is unchecked, so the ring has to be a linear ring, as the outlines of polygons are.
double ringArea(const LineString* ring)
{
    return static_cast<const LinearRing*>(ring)->getAera();
}

} // namespace

// The vertices of one ring (closing vertex included) in an R-tree of vertex
// numbers, with the ring's envelope.
class PolygonSelftwineProcessor::VertexIndex {
public:
    // Records the vertices as they are now. Later edits of the ring do not reach the index, so a
    // user has to compare a found vertex with the ring itself.
    explicit VertexIndex(const LineString* ring)
    {
        for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
            double low[2], high[2];
            pointBox(ring->getPoint(i), 0, low, high);
            m_tree.insertRect(low, high, i);
            m_envelope.expandToInclude(ring->getPoint(i));
        }
    }
    VertexIndex(const VertexIndex&) = delete;
    VertexIndex& operator=(const VertexIndex&) = delete;

    std::vector<std::uint64_t> search(const Point& point) const
    {
        double low[2], high[2];
        pointBox(point, 0, low, high);
        return m_tree.searchRect(low, high);
    }
    const Envelope& envelope() const { return m_envelope; }

private:
    // Mutable so that search() can be const although it calls into the tree.
    mutable NumberTree m_tree;
    Envelope m_envelope;
};

// Loads the rings into m_polygonTopology and builds its nodes and arcs. The exterior is layer 0;
// hole i is layer 1 with feature id i, by which insertPointIntoPolygon() traces an arc back to its
// ring. Each build clears the one before, so nodes and arcs must not be kept across calls.
bool PolygonSelftwineProcessor::buildPolygonTopology(const Polygon* polygon)
{
    if (polygon == nullptr)
        return false;
    if (!m_polygonTopology) {
        m_polygonTopology.reset(new Topology());
        m_polygonTopology->setFuzzyTolerance(getFuzzyTolerance());
        m_polygonTopology->setIntersectionEpsilon(getIntersectionEpsilon());
        m_polygonTopology->setRedundancyVertexTolerance(getRedundancyVertexTolerance());
        m_polygonTopology->setLinkArcStyle(kRingLinkStyle);
    } else {
        m_polygonTopology->clear(false);
    }
    m_polygonTopology->addGeometry(polygon->getExteriorRing(), 0, kExteriorLayer, 0, -1);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        m_polygonTopology->addGeometry(polygon->getInteriorRing(i), static_cast<int>(i), kHoleLayer, 0, -1);
    m_polygonTopology->dealNodeArcTopology(Algorithm::kStepsArcs);
    return true;
}

// Gives each ring that passes through a topology node a vertex there, editing the polygon in
// place. The arcs at a node tell which rings pass through it, and a ring without a vertex near the
// node gets the point inserted into the segment it hits. True means that there were nodes, not
// that a point was inserted.
bool PolygonSelftwineProcessor::insertPointIntoPolygon(Polygon* polygon)
{
    if (!buildPolygonTopology(polygon) || m_polygonTopology->getTopoNodes().empty())
        return false;
    // The exterior is at position 0 and hole i at i + 1; the lookup from arc to ring below depends
    // on this order.
    std::vector<LinearRing*> rings;
    rings.push_back(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        rings.push_back(polygon->getInteriorRing(i));

    // Vertex entries (ring position, vertex number) without closing vertices.
    std::vector<std::size_t> entryRing;
    NumberTree vertexTree;
    // The tree stores entry numbers, and entryRing names the ring of each. A closed exterior of
    // five points takes entries 0 to 3, and the first vertex of the next ring becomes entry 4.
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const LinearRing* ring = rings[r];
        if (ring == nullptr)
            continue;
        for (std::uint64_t v = 0; v + 1 < ring->getPointsCount(); ++v) {
            double low[2], high[2];
            pointBox(ring->getPoint(v), 0, low, high);
            vertexTree.insertRect(low, high, static_cast<std::uint64_t>(entryRing.size()));
            entryRing.push_back(r);
        }
    }

    const double fuzzy = getFuzzyTolerance();
    for (const TopoNode* node : m_polygonTopology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        // Several arcs of one ring can meet at a node; the set keeps the ring once, so it gets at
        // most one new vertex per node.
        std::set<std::size_t> throughRings;
        for (const TopoArc* arc : node->getArcSpokes()) {
            if (arc == nullptr)
                continue;
            // An arc of hole 2 leads to position 3, an exterior arc to position 0 whatever its id.
            const std::size_t position =
                arc->getLayerID() == kExteriorLayer ? 0 : static_cast<std::size_t>(arc->getID()) + 1;
            if (position < rings.size())
                throughRings.insert(position);
        }
        const Point point = node->getPoint();
        double low[2], high[2];
        pointBox(point, fuzzy, low, high);
        // A ring that already has a vertex in the box around the node is left alone; another one
        // would only add a tiny segment.
        std::set<std::size_t> withVertex;
        for (std::uint64_t entry : vertexTree.searchRect(low, high))
            withVertex.insert(entryRing[entry]);
        for (std::size_t r : throughRings) {
            if (withVertex.count(r) != 0 || rings[r] == nullptr)
                continue;
            int segment = -1;
            if (GeometryAlgorithm::hitOutline(rings[r], point, fuzzy, nullptr, &segment, nullptr, false, false, true,
                                              GeometryAlgorithm::GeoALG_ZERO)
                && segment >= 0)
            {
                // The segment is numbered by its start vertex: a hit on segment 2, between
                // vertices 2 and 3, puts the point in as vertex 3. The outline is searched again
                // for each node, so numbers shifted by earlier insertions do not matter.
                rings[r]->insert(static_cast<std::uint64_t>(segment) + 1, point);
                forgetEnvelope(rings[r]);
            }
        }
    }
    return true;
}

// Goes through the pairs of exterior and hole rings and, where two share just one vertex, moves
// that vertex on one of them. The edits reach the pieces themselves, so the unions formed
// afterwards see the moved vertices.
void PolygonSelftwineProcessor::dealOnePointPieces(GeometryList& exteriors, GeometryList& holes)
{
    Geometries::GeoVectorT<LineString*> exteriorRings;
    Geometries::GeoVectorT<LineString*> holeRings;
    Algorithm::GeometryUtil::getLineString(exteriors, exteriorRings);
    Algorithm::GeometryUtil::getLineString(holes, holeRings);
    std::vector<std::unique_ptr<VertexIndex> > exteriorIndex;
    std::vector<std::unique_ptr<VertexIndex> > holeIndex;
    for (LineString* ring : exteriorRings)
        exteriorIndex.emplace_back(new VertexIndex(ring));
    for (LineString* ring : holeRings)
        holeIndex.emplace_back(new VertexIndex(ring));

    // The flag mixed marks an exterior paired with a hole. The hole is then the ring that moves,
    // whatever the areas are.
    auto test = [this](LineString* a, const VertexIndex& ia, LineString* b, const VertexIndex& ib, bool mixed) {
        LineString* ring = nullptr;
        std::uint64_t vertex = 0;
        if (isIntersectOnePoint(a, ia, b, ib, mixed, ring, vertex))
            dealOnePointLinearRing(ring, vertex);
    };

    // The mode switches off only the pairs of exteriors. Starting k behind j takes each pair once.
    if (!(m_modeStyle & kModeSkipExteriorPairs) && exteriorRings.size() >= 2) {
        for (std::size_t j = 0; j < exteriorRings.size(); ++j)
            for (std::size_t k = j + 1; k < exteriorRings.size(); ++k)
                if (exteriorIndex[j]->envelope().intersect(exteriorIndex[k]->envelope()))
                    test(exteriorRings[j], *exteriorIndex[j], exteriorRings[k], *exteriorIndex[k], false);
    }
    if (!holeRings.empty()) {
        // Two rings can share a vertex only where their envelopes meet, so
        // the hole rings are found through an index of their envelopes.
        NumberTree holeTree;
        for (std::size_t k = 0; k < holeRings.size(); ++k) {
            double low[2], high[2];
            envelopeBox(holeIndex[k]->envelope(), low, high);
            holeTree.insertRect(low, high, k);
        }
        for (std::size_t j = 0; j < exteriorRings.size(); ++j) {
            double low[2], high[2];
            envelopeBox(exteriorIndex[j]->envelope(), low, high);
            std::vector<std::uint64_t> found = holeTree.searchRect(low, high);
            // A moved vertex affects the pairs tested after it, so the pairs are taken in ring
            // order and not in the order the tree returns them.
            std::sort(found.begin(), found.end());
            for (std::uint64_t k : found)
                test(exteriorRings[j], *exteriorIndex[j], holeRings[k], *holeIndex[k], true);
        }
        for (std::size_t j = 0; j < holeRings.size(); ++j) {
            double low[2], high[2];
            envelopeBox(holeIndex[j]->envelope(), low, high);
            std::vector<std::uint64_t> found = holeTree.searchRect(low, high);
            std::sort(found.begin(), found.end());
            // A hole finds itself, and a pair is found from both sides. Holes 1 and 3 are tested
            // when j is 1 and passed over when j is 3.
            for (std::uint64_t k : found)
                if (k > j)
                    test(holeRings[j], *holeIndex[j], holeRings[k], *holeIndex[k], false);
        }
    }
}

// Counts the vertices of the smaller ring that coincide exactly with a vertex of the larger one.
// For a single contact it returns true, with ring set to the smaller ring and vertex to the number
// to move; otherwise both are left untouched.
bool PolygonSelftwineProcessor::isIntersectOnePoint(LineString* a, const VertexIndex& indexA, LineString* b,
                                                    const VertexIndex& indexB, bool exteriorAndHole,
                                                    LineString*& ring, std::uint64_t& vertex) const
{
    if (a == nullptr || b == nullptr)
        return false;
    bool aIsLarger = true;
    if (!exteriorAndHole)
        aIsLarger = ringArea(a) > ringArea(b);
    LineString* larger = aIsLarger ? a : b;
    LineString* smaller = aIsLarger ? b : a;
    const VertexIndex& largerIndex = aIsLarger ? indexA : indexB;

    std::vector<std::uint64_t> shared;
    // A single contact gives at most two hits, so the search can end at the third.
    for (std::uint64_t i = 0; i < smaller->getPointsCount() && shared.size() < 3; ++i) {
        const Point& point = smaller->getPoint(i);
        for (std::uint64_t v : largerIndex.search(point)) {
            if (v >= larger->getPointsCount())
                continue;
            // Compares the ring's present coordinates, because the vertex may have been moved for
            // an earlier pair after the index was built.
            const Point& other = larger->getPoint(v);
            if (other.getX() == point.getX() && other.getY() == point.getY()) {
                shared.push_back(i);
                break;
            }
        }
    }
    // For an empty ring this wraps around, but shared is then empty too and the value is not used.
    const std::uint64_t closing = smaller->getPointsCount() - 1;
    if (shared.size() == 1) {
        ring = smaller;
        vertex = shared[0];
        return true;
    }
    // A contact at the start of a closed ring of five points is found as 0 and 4, the same place
    // stored twice. Any other two hits mean two separate contacts, and the rings are left as they
    // are.
    if (shared.size() == 2 && shared[0] == 0 && shared[1] == closing) {
        ring = smaller;
        vertex = 0;
        return true;
    }
    return false;
}

// Moves vertex a slightly to its ring's inner side, so that it no longer coincides with the vertex
// of the other ring. The ring stays unchanged if it has fewer than three points, a neighbour
// number is out of range or no inner side is found.
void PolygonSelftwineProcessor::dealOnePointLinearRing(LineString* ring, std::uint64_t a) const
{
    const std::uint64_t n = ring->getPointsCount();
    if (n < 3 || a > n - 1)
        return;
    // In a closed ring the last point repeats the first, so the vertex before 0 is n - 2. The next
    // number is not wrapped: the closing vertex itself fails the range check, and callers name it
    // as 0.
    const std::uint64_t previous = a == 0 ? n - 2 : a - 1;
    const std::uint64_t next = a + 1;
    if (previous > n - 1 || next > n - 1)
        return;
    const Point p = ring->getPoint(a);
    const Point& q = ring->getPoint(previous);
    const Point& r = ring->getPoint(next);
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const double theta = GeometryAlgorithm::cacAngle(p, q, r, zero);
    auto* linear = static_cast<LinearRing*>(ring);

    Point moved;
    const double pi = Mathematics::MathT<double>::PI;
    const double twoPi = Mathematics::MathT<double>::PI_TWO;
    // At 3.0 radians the angle is 0.14 short of pi and counts as straight; at 2.9 it is 0.24 short
    // and counts as a corner. At a nearly straight vertex the midpoint of the neighbours can
    // almost coincide with it, so a share of that distance would hardly move it.
    if (std::fabs(pi - theta) < kStraightAngle) {
        const double toQ = GeometryAlgorithm::cacOrientationAngle(p, q, zero);
        const double toR = GeometryAlgorithm::cacOrientationAngle(p, r, zero);
        // Brings an angle into the range from 0 to two pi. The remainder keeps the sign of its
        // input, so minus pi / 2 needs the added turn to become 3 pi / 2.
        auto wrap = [twoPi](double angle) {
            angle = std::fmod(angle, twoPi);
            return angle < 0 ? angle + twoPi : angle;
        };
        // Halves the counterclockwise sweep across the ring's inner side, so the starting
        // neighbour depends on the orientation. With the previous vertex to the left and the next
        // to the right, a clockwise ring gives pi + pi / 2, straight down, and a counterclockwise
        // one pi / 2, straight up.
        const double direction = linear->isClockwise() ? toQ + wrap(toR - toQ) / 2 : toR + wrap(toQ - toR) / 2;
        const double shift = kStraightShiftFactor * getFuzzyTolerance();
        moved = Point(p.getX() + shift * std::cos(direction), p.getY() + shift * std::sin(direction));
    } else {
        const Point middle = GeometryAlgorithm::cacPointOnLine(q, r, 0.5);
        const Point towards = GeometryAlgorithm::cacPointOnLine(p, middle, kCornerShift);
        const Point away = GeometryAlgorithm::cacPointOnLine(p, middle, -kCornerShift);
        // At a convex corner the way to the midpoint leads inside; at a reflex corner it leads
        // outside and the opposite way is taken.
        if (linear->containPoint(towards))
            moved = towards;
        else if (linear->containPoint(away))
            moved = away;
        else
            return;
    }
    ring->getPoint(a) = moved;
    // The start vertex is stored twice; moving one copy alone would leave the ring open.
    if (a == 0)
        ring->getPoint(n - 1) = moved;
    forgetEnvelope(ring);
}

// Removes the arcs that holes share with the exterior and rebuilds the faces from the rest, so
// such a hole becomes part of the outside. False means that there was nothing to open and out is
// unchanged. After true the caller uses out in place of the polygon and owns its clones.
bool PolygonSelftwineProcessor::cacExteriorInteriorRingCollinear(const Polygon* polygon, GeometryList& out,
                                                                 bool ringsChanged)
{
    if (polygon == nullptr)
        return false;
    const bool hasHoles = polygon->getInteriorRingsCount() != 0;
    if (!hasHoles && !ringsChanged)
        return false;
    buildPolygonTopology(polygon);
    AlgorithmVectorT<TopoArc*> shared;
    if (hasHoles) {
        for (TopoArc* arc : m_polygonTopology->getTopoArcs()) {
            if (arc == nullptr || arc->getCommonFIDs().empty())
                continue;
            if (arc->getLayerID() == kExteriorLayer || namesExterior(arc->getCommonFIDs())
                || namesExterior(arc->getLinkFIDs()))
                shared.push_back(arc);
        }
        // With holes present but none running along the exterior, the polygon is kept, even if
        // ringsChanged is true.
        if (shared.empty())
            return false;
        // The arcs are collected first and removed together, since removing them inside the loop
        // would change the list being walked.
        Algorithm::TopoUpdateInfo info = m_polygonTopology->updateRemoveArc(shared, true);
        m_polygonTopology->updateArcPostProcess(info);
    }
    // The faces are built after the removal; built earlier, they would still be divided by the
    // shared arcs.
    m_polygonTopology->buildTopoPolygon();
    TopologyStandardize standardizer;
    standardizer.setTopology(m_polygonTopology.get());
    standardizer.findBoundaryIslands();
    standardizer.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> others;
    standardizer.getValidNetPolygons(valid, others);
    for (const NetPolygon* face : valid) {
        const Polygon* rebuilt = face == nullptr ? nullptr : face->getPolygonWithIsland();
        // Faces without a polygon or with zero area are left out. The clone lets the result
        // outlive the topology's content, which the next build clears.
        if (rebuilt != nullptr && rebuilt->getAera() != 0)
            out.push_back(rebuilt->clone());
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
