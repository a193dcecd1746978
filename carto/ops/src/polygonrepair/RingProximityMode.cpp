/*
 * Decides from two rings and a line connecting them whether the stretch where the outlines run
 * close together agrees in length with the outlines' main lines, reporting 0 when it does and 1
 * when it does not. The three inputs become a topology, its arcs are triangulated, and a strip of
 * triangles is grown outward from the connecting line. The strip is widened a little and cut with
 * the first two faces, which measures how much of each outline it touches. Ratios of those lengths
 * choose which outlines are then compared with their main lines.
 */
#include <CartoOps/polygonrepair/RingProximityMode.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using ProximityGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;
using Algorithm::GeometryAlgorithm;

// A ratio the test reads as far beyond any rate.
constexpr double kProximityNoRatio = 1000000.0;

// Kept squared because the callers set it against squared values: the edge in the 0.2 ratio and
// limit * limit.
double proximitySquared(const Geometries::Point& a, const Geometries::Point& b)
{
    return Geometries::Point::Distance(a, b, false);
}

std::set<double> proximityValuesOf(const Algorithm::TriTopoPolygon& triangle)
{
    // Exact comparison of doubles works here because process hands out whole numbers counted up
    // from 0.
    std::set<double> values;
    for (unsigned long long k = 0; k < triangle.getNodesSize(); ++k)
        if (const Algorithm::TriTopoNode* node = triangle.getNode(k))
            values.insert(node->getAttribute());
    return values;
}

// The distance from the lone node to the edge of the two others, split by
// source value 0 and the rest; -1 when a group is empty or the foot lies
// well outside the edge with the node far from both its ends.
double proximityTriangleWidth(const Algorithm::TriTopoPolygon& triangle, double limit)
{
    std::vector<const Algorithm::TriTopoNode*> zero, other;
    for (unsigned long long k = 0; k < triangle.getNodesSize(); ++k)
        if (const Algorithm::TriTopoNode* node = triangle.getNode(k))
            (node->getAttribute() == 0.0 ? zero : other).push_back(node);
    if (zero.empty() || other.empty() || zero.size() + other.size() != 3)
        return -1.0;
    const std::vector<const Algorithm::TriTopoNode*>& lone = zero.size() == 1 ? zero : other;
    const std::vector<const Algorithm::TriTopoNode*>& pair = zero.size() == 1 ? other : zero;
    const Geometries::Point& p = lone.front()->getPoint();
    const Geometries::Point& e1 = pair[0]->getPoint();
    const Geometries::Point& e2 = pair[1]->getPoint();
    Geometries::Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(e1, e2, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    const double width = Geometries::Point::Distance(p, foot, true);
    const double edge = proximitySquared(e1, e2);
    // The 0.2 applies to squared lengths, so the foot may pass the nearer end by about 0.447 of
    // the edge. With an edge of 10, a foot 4 beyond gives 16 / 100 = 0.16 and the width stands; 5
    // beyond gives 0.25, and the mean squared distance to the ends then decides. Testing edge
    // first avoids dividing by zero.
    if (GeometryAlgorithm::cacPointLeftRightOnLine(e1, e2, foot, GeometryAlgorithm::GeoALG_ZERO) != 3 && edge > 0.0 &&
        std::min(proximitySquared(foot, e1), proximitySquared(foot, e2)) / edge > 0.2 &&
        (proximitySquared(p, e1) + proximitySquared(p, e2)) * 0.5 > limit * limit)
        return -1.0;
    return width;
}

bool proximityBridges(const Algorithm::TriTopoPolygon& triangle, double buffer)
{
    const std::size_t distinct = proximityValuesOf(triangle).size();
    // With all nodes on one source the triangle links nothing across the gap.
    if (distinct <= 1)
        return false;
    if (distinct == 2) {
        const double width = proximityTriangleWidth(triangle, buffer);
        // The -1 has to be ruled out by itself, since it would pass as a width below the buffer.
        return width != -1.0 && width <= buffer;
    }
    double perimeter = 0.0;
    for (unsigned long long k = 0; k < 3; ++k) {
        const Algorithm::TriTopoNode* a = triangle.getNode(k);
        const Algorithm::TriTopoNode* b = triangle.getNode((k + 1) % 3);
        if (a == nullptr || b == nullptr)
            return false;
        perimeter += Geometries::Point::Distance(a->getPoint(), b->getPoint(), true);
    }
    // Three sources leave no pair to measure against, so the mean side is used: sides 3, 4 and 5
    // average 4 and pass a buffer of 4.
    return perimeter / 3.0 <= buffer;
}

double proximityMainLineLength(const Geometries::Geometry* polygon)
{
    const auto* shape = dynamic_cast<const Geometries::Polygon*>(polygon);
    // Simplifying can yield something other than a single polygon; the negative length then reads
    // as no match.
    if (shape == nullptr)
        return -1.0;
    ProximityGeometry line(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine2(shape));
    if (line == nullptr)
        return -1.0;
    return GeometryAlgorithm::cacGeometryLength(line.get());
}

// One outline's stretch against its main line: no match when the rest is
// more than twice the main line or the main line's rest is more than twice
// the stretch.
bool proximityStretchMatches(const Geometries::Geometry* simplified, double half, double stretch)
{
    const double main = proximityMainLineLength(simplified);
    if (main < 0.0)
        return false;
    // With half 100, stretch 40 and main 45, 60 is under 90 and 55 under 80, so they match. With
    // stretch 20, the 55 exceeds 40 and they do not.
    return !((half - stretch) > 2.0 * main || (half - main) > 2.0 * stretch);
}

} // namespace

RingProximityMode* RingProximityMode::create()
{
    return new (std::nothrow) RingProximityMode();
}

void RingProximityMode::destroy(RingProximityMode*& mode)
{
    delete mode;
    mode = nullptr;
}

// False means no decision could be made, and mode is then left as the caller had it; it is written
// only on the two paths that return true.
bool RingProximityMode::process(int& mode) const
{
    if (m_ringA == nullptr || m_ringB == nullptr || m_line == nullptr)
        return false;
    Algorithm::Topology topology;
    topology.setFuzzyTolerance(m_fuzzyTolerance);
    topology.setIntersectionEpsilon(m_intersectionEpsilon);
    topology.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    topology.addGeometry(m_ringA, 0, 0, 0, -1);
    topology.addGeometry(m_ringB, 1, 0, 0, -1);
    topology.addGeometry(m_line, 2, 0, 0, -1);
    topology.dealNodeArcTopology(511);
    const Algorithm::TopoArc* connection = nullptr;
    std::vector<const Algorithm::TopoArc*> others;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        // The line was added with ID 2. If it was split, its first arc is the connection and later
        // pieces are numbered among the others.
        if (arc->getID() == 2 && connection == nullptr)
            connection = arc;
        else
            others.push_back(arc);
    }
    if (connection == nullptr)
        return false;
    std::vector<const Algorithm::NetPolygon*> faces;
    for (const Algorithm::NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr && face->getPolygon() != nullptr)
            faces.push_back(face);
    if (faces.size() < 2)
        return false;
    const Geometries::Polygon* p0 = faces[0]->getPolygon();
    const Geometries::Polygon* p1 = faces[1]->getPolygon();

    TriangleGenerate generate;
    // Every arc gets its own source value, the connection last: two outline arcs take 0 and 1, the
    // connection 2. The triangle tests tell sources apart by these values.
    double value = 0.0;
    for (const Algorithm::TopoArc* arc : others)
        generate.addSourceGeometry(arc->getLineString(), value++);
    generate.addSourceGeometry(connection->getLineString(), value);
    generate.setDensityScale(-1);
    generate.setDensityThreshold(m_bufferDis);
    generate.buildDelaunayTopo(false, false, false, 2, true, false);
    Algorithm::DelaunayTopology* triangles = generate.getDelaunayTopology();
    if (triangles == nullptr)
        return false;
    const Geometries::LineString* link = connection->getLineString();
    const Geometries::Point& start = link->getStart();
    const Geometries::Point& end = link->getEnd();
    const Algorithm::TriTopoArc* seed = nullptr;
    // Growth needs a triangle edge that joins both ends of the connection exactly, in either
    // direction; without one there is nowhere to start.
    for (const Algorithm::TriTopoArc* edge : triangles->searchTriTopoArcs(link->getEnvelope())) {
        if (edge == nullptr || edge->getStartNode() == nullptr || edge->getEndNode() == nullptr)
            continue;
        const Geometries::Point& a = edge->getStartNode()->getPoint();
        const Geometries::Point& b = edge->getEndNode()->getPoint();
        if ((a == start && b == end) || (a == end && b == start)) {
            seed = edge;
            break;
        }
    }
    if (seed == nullptr)
        return false;
    // The region of triangles touching more than one source, grown from
    // both sides of the connecting edge.
    std::vector<const Algorithm::TriTopoPolygon*> region;
    std::set<const Algorithm::TriTopoPolygon*> collected;
    for (const Algorithm::TriTopoPolygon* side : {seed->getLeftPolygon(), seed->getRightPolygon()})
        if (side != nullptr && collected.insert(side).second)
            region.push_back(side);
    // The region doubles as the work list and grows while it is read, so the loop goes by index:
    // an iterator would be invalidated by push_back.
    for (std::size_t at = 0; at < region.size(); ++at) {
        const Algorithm::TriTopoPolygon* triangle = region[at];
        for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k) {
            const Algorithm::TriTopoPolygon* next = triangle->getNeighborPolygon(k);
            if (next != nullptr && collected.count(next) == 0 && proximityValuesOf(*next).size() > 1) {
                collected.insert(next);
                region.push_back(next);
            }
        }
    }
    std::unique_ptr<Geometries::GeometryCollection, Geometries::GeometryDestroyer> kept(
        Geometries::GeometryFactory::createGeometryCollection());
    for (const Algorithm::TriTopoPolygon* triangle : region) {
        // Width is tested after growing, so a triangle too wide to keep still lets the region
        // spread past it.
        if (!proximityBridges(*triangle, m_bufferDis))
            continue;
        Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing();
        // The fourth step wraps to node 0 and closes the ring.
        for (unsigned long long k = 0; k <= 3; ++k)
            ring->appendPoint(triangle->getNode(k % 3)->getPoint());
        kept->addGeometry(Geometries::GeometryFactory::createPolygon(ring, true), true);
    }
    if (kept->getCount() == 0)
        return false;
    ProximityGeometry strip(GeosBridge::GeometryAlgo::unaryUnion(kept.get()));
    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(m_geographic);
    // The strip runs between the faces and may merely touch them. The small widening makes it
    // overlap each along the shared stretch, so the intersections have something to measure.
    ProximityGeometry widened(strip != nullptr ? buffer.getBuffer(strip.get(), m_geographic ? 1e-7 : 0.01) : nullptr);
    if (widened == nullptr)
        return false;
    ProximityGeometry i0(GeosBridge::GeometryAlgo::intersection(widened.get(), p0));
    ProximityGeometry i1(GeosBridge::GeometryAlgo::intersection(widened.get(), p1));
    // Half the outline of a thin sliver is nearly its length: 40 long and 0.01 wide gives 80.02 /
    // 2 = 40.01.
    const double d = i0 != nullptr ? GeometryAlgorithm::cacGeometryLength(i0.get()) * 0.5 : 0.0;
    const double e = i1 != nullptr ? GeometryAlgorithm::cacGeometryLength(i1.get()) * 0.5 : 0.0;
    const double f = GeometryAlgorithm::cacGeometryLength(p0->getExteriorRing()) * 0.5;
    const double h = GeometryAlgorithm::cacGeometryLength(p1->getExteriorRing()) * 0.5;
    // Touched stretch against the rest of the half outline: 20 of 100 gives 20 / 80 = 0.25. The
    // negated tests below catch a negative rest and also 0 / 0, since NaN fails every comparison.
    double g = d / (f - d);
    double m = e / (h - e);
    if (!(g >= 0.0))
        g = kProximityNoRatio;
    if (!(m >= 0.0))
        m = kProximityNoRatio;
    const bool both = (m_processMode & 1) != 0;
    const bool either = (m_processMode & 2) != 0;
    // Bit 1 takes precedence over bit 2. At a rate of 0.5, ratios 0.25 and 0.6 fail when both are
    // required but pass when either will do; with neither bit set the answer is 1.
    const bool candidate = both ? (m_rate > g && m_rate > m) : either && (m_rate > g || m_rate > m);
    if (!candidate) {
        mode = 1;
        return true;
    }
    const auto simplified = [this](const Geometries::Polygon* polygon) {
        ProximityGeometry made(LineStringSimplifier::simplifyGeometryGeneral(
            polygon, 0.5 * m_bufferDis, 3, true, false, false, 1e-9, 1e-10));
        // A copy of the face stands in when simplifying yields nothing, so the main line is still
        // sought.
        return made != nullptr ? std::move(made) : ProximityGeometry(polygon->clone());
    };
    const ProximityGeometry s0 = simplified(p0);
    const ProximityGeometry s1 = simplified(p1);
    bool match = false;
    // When either will do, a single outline is compared: p0 if its ratio is under the rate, p1
    // otherwise.
    if (both)
        match = proximityStretchMatches(s0.get(), f, d) && proximityStretchMatches(s1.get(), h, e);
    else if (m_rate > g)
        match = proximityStretchMatches(s0.get(), f, d);
    else
        match = proximityStretchMatches(s1.get(), h, e);
    mode = match ? 0 : 1;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
