/*
 * Weights the arcs between neighbouring buildings by how far apart their convex parts lie. Each
 * building's outline is first cut along diagonals into convex rings, and an interior point of each
 * part becomes a node of a local Delaunay topology. Local arcs that join parts of two different
 * buildings are then measured by turning a pair of parallel calipers around both parts, and the
 * results are averaged per building pair. The means are finally written to the arcs of the
 * caller's topology, matched through node IDs. Splitting works on counter-clockwise rings and the
 * calipers on clockwise ones, so each stage orients its own copies.
 */
#include <CartoKernel/building/ConvexPartSeparation.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

const double kPi = 3.14159265358979323846;
const double kTwoPi = 2.0 * kPi;
// Interior points: no orientation asked, balance and convexity ratios.
const double kInteriorBalance = 0.65;
const double kInteriorConvexity = 0.85;
const double kMissingWeightOffset = 10.0;

// The helpers below wrap around with a modulo on size(), so a repeated closing point would make a
// zero-length edge and upset the corner tests.
typedef std::vector<Point> Ring; // closing point left out

double zero() { return GeometryAlgorithm::GeoALG_ZERO; }

// Twice the signed area of (a, b, c): positive for a left turn.
double area2(const Point& a, const Point& b, const Point& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (c.getX() - a.getX()) * (b.getY() - a.getY());
}

Ring openRing(const LinearRing* ring)
{
    Ring out;
    // A null ring becomes an empty one, which callers filter out by their size checks.
    if (ring == nullptr)
        return out;
    const std::size_t count = ring->getPointsCount();
    for (std::size_t k = 0; k < count; ++k)
        out.push_back(ring->getPoint(k));
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

// Shoelace sum, positive for counter-clockwise rings: the unit square (0,0), (1,0), (1,1), (0,1)
// gives 0 + 1 + 1 + 0 = 2. An empty ring gives 0.
double signedArea2(const Ring& ring)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const Point& a = ring[k];
        const Point& b = ring[(k + 1) % ring.size()];
        sum += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return sum;
}

// The ring must not be empty, since its front point is repeated to close the outline. The caller
// owns the new polygon.
Polygon* polygonOf(const Ring& ring)
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& p : ring)
        points.push_back(p);
    points.push_back(ring.front());
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
}

// Whether the closed segments a-b and c-d meet (touching included).
bool segmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const double d1 = area2(a, b, c);
    const double d2 = area2(a, b, d);
    const double d3 = area2(c, d, a);
    const double d4 = area2(c, d, b);
    // Strict sign changes on both sides mean a proper crossing; zero areas are left to the
    // collinear tests below.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A bounding box test is enough here because it is combined with a zero area, so r is already
    // on the line p-q. For a = (0,0), b = (4,0), c = (2,0), d = (2,3), d1 is 0 and c lies within
    // the box, so the segments touch.
    auto within = [](const Point& p, const Point& q, const Point& r) {
        return std::min(p.getX(), q.getX()) <= r.getX() && r.getX() <= std::max(p.getX(), q.getX()) &&
               std::min(p.getY(), q.getY()) <= r.getY() && r.getY() <= std::max(p.getY(), q.getY());
    };
    return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) || (d3 == 0 && within(c, d, a)) ||
           (d4 == 0 && within(c, d, b));
}

// Whether the segment from vertex v towards w leaves v into the interior of
// the counter-clockwise ring (strictly inside the corner's angle).
bool inCorner(const Ring& ring, std::size_t v, const Point& w)
{
    const std::size_t n = ring.size();
    const Point& prev = ring[(v + n - 1) % n];
    const Point& next = ring[(v + 1) % n];
    const Point& at = ring[v];
    if (area2(prev, at, next) >= 0) // convex (or straight) corner
        return area2(at, w, prev) > 0 && area2(w, at, next) > 0;
    // At a reflex corner it is easier to rule out the outside angle, which is less than 180
    // degrees. The comparisons include 0, so a direction along either edge counts as outside.
    return !(area2(at, w, next) >= 0 && area2(w, at, prev) >= 0);
}

// A chord between two vertices of a simple ring cuts it into exactly two
// faces when it runs inside the ring and touches the outline only at its
// ends; any other chord (crossing or touching the outline, or outside)
// gives more faces or does not divide the polygon, so it is no cut.
bool isDiagonal(const Ring& ring, std::size_t v, std::size_t w)
{
    const std::size_t n = ring.size();
    // Both ends need the test, as the edges that share an end with the chord are skipped in the
    // loop below; they would touch it at that end in any case.
    if (!inCorner(ring, v, ring[w]) || !inCorner(ring, w, ring[v]))
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t l = (k + 1) % n;
        if (k == v || k == w || l == v || l == w)
            continue;
        if (segmentsMeet(ring[v], ring[w], ring[k], ring[l]))
            return false;
    }
    return true;
}

// The two sides of the chord v-w, each counter-clockwise from its first
// end; the side that runs from v to w comes first.
void cutRing(const Ring& ring, std::size_t v, std::size_t w, Ring& first, Ring& second)
{
    // Both v and w must be below n, or the walks never reach their stop. Each end goes into both
    // sides, so the sizes add up to n + 2: with n = 6, v = 3 and w = 0 the sides are 3, 4, 5, 0
    // and 0, 1, 2, 3.
    const std::size_t n = ring.size();
    first.clear();
    second.clear();
    for (std::size_t k = v;; k = (k + 1) % n) {
        first.push_back(ring[k]);
        if (k == w)
            break;
    }
    for (std::size_t k = w;; k = (k + 1) % n) {
        second.push_back(ring[k]);
        if (k == v)
            break;
    }
}

// Expects a counter-clockwise ring, which the sides made by cutRing from such a ring still are.
// Straight corners have area 0 and pass.
bool isConvexRing(const Ring& ring)
{
    for (std::size_t k = 0; k < ring.size(); ++k)
        if (area2(ring[(k + ring.size() - 1) % ring.size()], ring[k], ring[(k + 1) % ring.size()]) < 0)
            return false;
    return true;
}

// Finds the cut of a non-convex counter-clockwise ring: a diagonal from its
// first reflex corner (the last vertex when none), first among the vertices
// inside the cone between the extensions of the corner's edges, then among
// all others.
bool findCut(const Ring& ring, std::size_t& v, std::size_t& w)
{
    const std::size_t n = ring.size();
    // This default matters for a ring that the polygon's own isConvex() rejected but in which no
    // corner turns right by the exact test here.
    v = n - 1;
    for (std::size_t k = 0; k < n; ++k) {
        if (area2(ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]) < 0) {
            v = k;
            break;
        }
    }
    const Point& prev = ring[(v + n - 1) % n];
    const Point& next = ring[(v + 1) % n];
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < n; ++k) {
            // A chord to a neighbour would be an edge of the ring, and cutting there would leave a
            // side of only two vertices.
            if (k == v || k == (v + 1) % n || k == (v + n - 1) % n)
                continue;
            // A vertex left of both edge lines makes the two new corners at v convex, so one cut
            // removes the reflex corner. In the L shape (0,0), (2,0), (2,1), (1,1), (1,2), (0,2)
            // the reflex corner is index 3; index 0 gives areas 1 and 1, passes, and becomes w.
            if (pass == 0 && !(area2(prev, ring[v], ring[k]) > 0 && area2(ring[k], ring[v], next) > 0))
                continue;
            if (isDiagonal(ring, v, k)) {
                // w is written only on success; after a false return the caller must not use it.
                w = k;
                return true;
            }
        }
    }
    return false;
}

// Lets unique_ptr release a part through GeometryFactory instead of with delete.
struct PolygonRelease {
    void operator()(Polygon* polygon) const { GeometryFactory::destoryGeometry(polygon); }
};

// A new interior point of the polygon, or null.
Geometries::Point* interiorPoint(const Polygon* polygon)
{
    double noAngle = -1.0;
    return Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(polygon, noAngle,
                                                                                   kInteriorBalance,
                                                                                   kInteriorConvexity);
}

// Gives a pair of buildings one map key whichever way an arc runs: (5, 2) and (2, 5) both become
// (2, 5).
std::pair<int, int> orderedPair(int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

// Clockwise copy of a polygon's exterior ring, closing point left out.
Ring clockwiseRing(const Polygon* polygon)
{
    Ring ring = openRing(polygon == nullptr ? nullptr : polygon->getExteriorRing());
    if (ring.size() >= 3 && signedArea2(ring) > 0)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// Among equally low vertices the leftmost wins. On a clockwise convex ring that is the end of the
// bottom edge, so the edge that follows leaves the level line. Returns 0 for an empty ring, so
// callers check the size first.
std::size_t lowestVertex(const Ring& ring)
{
    std::size_t best = 0;
    for (std::size_t k = 1; k < ring.size(); ++k) {
        const Point& p = ring[k];
        const Point& b = ring[best];
        if (p.getY() < b.getY() || (p.getY() == b.getY() && p.getX() < b.getX()))
            best = k;
    }
    return best;
}

// Mirror of lowestVertex: the rightmost of the highest vertices is where a clockwise convex ring
// ends its top edge.
std::size_t highestVertex(const Ring& ring)
{
    std::size_t best = 0;
    for (std::size_t k = 1; k < ring.size(); ++k) {
        const Point& p = ring[k];
        const Point& b = ring[best];
        if (p.getY() > b.getY() || (p.getY() == b.getY() && p.getX() > b.getX()))
            best = k;
    }
    return best;
}

// Compares y exactly, without a tolerance, in line with the tie tests that pick the start
// vertices.
bool hasLevelNeighbour(const Ring& ring, std::size_t k)
{
    const std::size_t n = ring.size();
    return ring[(k + n - 1) % n].getY() == ring[k].getY() || ring[(k + 1) % n].getY() == ring[k].getY();
}

// The first value is the turn that brings a level line onto the edge leaving start; the n values
// after it are the turns at the following vertices, ending with start itself. This makes n + 1
// values, or n with dropLast. Fewer than three vertices give an empty list.
void turningAngles(const Ring& ring, std::size_t start, std::vector<double>& turns, bool dropLast)
{
    turns.clear();
    const std::size_t n = ring.size();
    if (n < 3)
        return;
    start %= n;
    const double theta = GeometryAlgorithm::cacOrientationAngle(ring[start], ring[(start + 1) % n], zero());
    // Folds opposite directions together, so an edge going up on one ring and one going down on
    // the other compare alike: pi/2 gives pi - pi/2 and 3pi/2 gives 2pi - 3pi/2, both pi/2.
    turns.push_back(theta == 0.0 ? 0.0 : (theta < kPi ? kPi - theta : kTwoPi - theta));
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t k = (start + step) % n;
        const double interior = GeometryAlgorithm::cacAngle(ring[k], ring[(k + n - 1) % n], ring[(k + 1) % n], zero());
        turns.push_back(kPi - interior);
    }
    // When a level edge ends at start, the first value is already the whole turn there and the
    // closing one would repeat it. A clockwise square gets five values of pi/2; dropping the last
    // leaves a full turn of 2pi.
    if (dropLast)
        turns.pop_back();
}

double distanceToLine(const Point& a, const Point& b, const Point& p)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, p, true, true, zero());
}

} // namespace

// Appends to parts without clearing it, and the caller owns what is added. Only the exterior ring
// is cut, so holes play no role in the parts of a non-convex polygon.
void splitConvexParts(const Polygon* polygon, std::vector<Polygon*>& parts)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return;
    if (polygon->isConvex()) {
        parts.push_back(static_cast<Polygon*>(polygon->clone()));
        return;
    }
    Ring ring = openRing(polygon->getExteriorRing());
    if (ring.size() < 3)
        return;
    if (signedArea2(ring) < 0)
        std::reverse(ring.begin(), ring.end());
    // Every cut leaves two rings with fewer vertices, so the work list ends;
    // it is walked depth first, the side from v to w before the other.
    std::vector<Ring> pending;
    pending.push_back(ring);
    bool first = true;
    while (!pending.empty()) {
        Ring current = std::move(pending.back());
        pending.pop_back();
        // The first ring skips this test, because isConvex() has already judged the polygon
        // non-convex; the two checks need not agree, and the ring must still go to findCut.
        if (!first && isConvexRing(current)) {
            parts.push_back(polygonOf(current));
            continue;
        }
        first = false;
        std::size_t v = 0, w = 0;
        // A triangle has no diagonal. A ring for which no cut is found ends here and adds no part.
        if (current.size() < 4 || !findCut(current, v, w))
            continue;
        Ring a, b;
        cutRing(current, v, w, a, b);
        pending.push_back(std::move(b));
        pending.push_back(std::move(a));
    }
}

// Takes the ring in the direction it is stored, unlike the caliper code, which turns its copies
// clockwise first. A null ring leaves turns empty.
void cacTurningAngles(const LinearRing* ring, std::uint64_t start, std::vector<double>& turns, bool dropLast)
{
    turningAngles(openRing(ring), static_cast<std::size_t>(start), turns, dropLast);
}

// Starts with a level caliper under a's lowest vertex and another on b's highest, then turns both
// together, adding a record each time one meets an edge. The records stay empty when either
// polygon is null or has fewer than three vertices.
void cacCaliperRecords(const Polygon* a, const Polygon* b, std::vector<CaliperRecord>& records)
{
    records.clear();
    const Ring ringA = clockwiseRing(a);
    const Ring ringB = clockwiseRing(b);
    if (ringA.size() < 3 || ringB.size() < 3)
        return;
    const std::size_t na = ringA.size();
    const std::size_t nb = ringB.size();

    CaliperRecord record;
    record.indexA = lowestVertex(ringA);
    record.indexB = highestVertex(ringB);
    record.pointA = ringA[record.indexA];
    record.pointB = ringB[record.indexB];
    record.gap = record.pointB.getY() - record.pointA.getY();
    // Gives 1 for two plain vertices, plus 1 for a level edge on B and plus 2 for one on A, so 4
    // means both. The numbering has to stay in step with the CaliperRecord constants it is
    // compared with.
    record.kind = 1 + (hasLevelNeighbour(ringB, record.indexB) ? 1 : 0) +
                  (hasLevelNeighbour(ringA, record.indexA) ? 2 : 0);
    records.push_back(record);

    std::vector<double> turnsA, turnsB;
    turningAngles(ringA, record.indexA, turnsA,
                  record.kind == CaliperRecord::kEdgeOnA || record.kind == CaliperRecord::kEdgeOnBoth);
    turningAngles(ringB, record.indexB, turnsB,
                  record.kind == CaliperRecord::kEdgeOnB || record.kind == CaliperRecord::kEdgeOnBoth);

    double rotation = 0.0;
    double sumA = 0.0, sumB = 0.0; // the values up to and including i (j)
    std::size_t i = 0, j = 0;
    std::size_t summedA = 0, summedB = 0;
    // Every pass advances i, j or both, so the loop ends even when turns of 0 leave rotation
    // unchanged.
    while (rotation < kTwoPi && i < turnsA.size() && j < turnsB.size()) {
        // Adds each turn once as i grows, so sumA is the total rotation at which A's next edge is
        // reached.
        while (summedA <= i)
            sumA += turnsA[summedA++];
        while (summedB <= j)
            sumB += turnsB[summedB++];
        double turnA = turnsA[0];
        double turnB = turnsB[0];
        if (i != 0 || j != 0) {
            // What remains to turn is the running sum less the rotation done. With turns 0.4, 1.0
            // on A and 0.7 on B, A goes first; then A has 1.4 - 0.4 = 1.0 left and B has 0.7 - 0.4
            // = 0.3, so B is next.
            turnA = sumA - rotation;
            if (turnA <= 0.0)
                turnA = turnsA[i];
            turnB = sumB - rotation;
            if (turnB <= 0.0)
                turnB = turnsB[j];
        }
        // This reference points into records and is no longer valid once push_back reallocates, so
        // the positions are copied out before the new record is added.
        const CaliperRecord& last = records.back();
        std::size_t posA = static_cast<std::size_t>(last.indexA);
        std::size_t posB = static_cast<std::size_t>(last.indexB);
        // A caliper that rested on an edge moves on to the next vertex; the other ring keeps its
        // vertex.
        if (last.kind == CaliperRecord::kEdgeOnB || last.kind == CaliperRecord::kEdgeOnBoth)
            posB = (posB + 1) % nb;
        if (last.kind == CaliperRecord::kEdgeOnA || last.kind == CaliperRecord::kEdgeOnBoth)
            posA = (posA + 1) % na;
        CaliperRecord next;
        next.indexA = posA;
        next.indexB = posB;
        next.pointA = ringA[posA];
        next.pointB = ringB[posB];
        if (turnB == turnA) {
            next.gap = distanceToLine(next.pointB, ringB[(posB + nb - 1) % nb], next.pointA);
            next.kind = CaliperRecord::kEdgeOnBoth;
            ++i;
            ++j;
        } else if (turnB < turnA) {
            next.gap = distanceToLine(next.pointB, ringB[(posB + 1) % nb], next.pointA);
            next.kind = CaliperRecord::kEdgeOnB;
            ++j;
        } else {
            next.gap = distanceToLine(next.pointA, ringA[(posA + 1) % na], next.pointB);
            next.kind = CaliperRecord::kEdgeOnA;
            ++i;
        }
        records.push_back(next);
        rotation += std::min(turnA, turnB);
    }
}

double cacCaliperSeparation(const Polygon* a, const Polygon* b)
{
    std::vector<CaliperRecord> records;
    cacCaliperRecords(a, b, records);
    // Happens only when a ring had fewer than three vertices, as the start record is otherwise
    // present.
    if (records.empty())
        return 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < records.size(); ++k)
        sum += records[k].gap;
    return sum / static_cast<double>(records.size());
}

// The node IDs of buildingTopology must be positions in buildings, since the pairs measured here
// are looked up by those IDs. Every arc's attribute is overwritten.
void cacConvexPartWeights(DelaunayTopology& buildingTopology, const Geometries::GeoVectorT<Geometry*>& buildings)
{
    std::vector<std::unique_ptr<Polygon, PolygonRelease>> parts;
    // Runs parallel to parts. It keeps the position in buildings, so null entries are skipped
    // without shifting the numbers of later ones.
    std::vector<int> partBuilding;
    for (std::size_t b = 0; b < buildings.size(); ++b) {
        const Geometry* building = buildings[b];
        if (building == nullptr)
            continue;
        // The parts of a multipolygon are those of its members.
        std::vector<Polygon*> split;
        if (building->getGeometryType() == Geometries::GeometryType_Polygon) {
            splitConvexParts(static_cast<const Polygon*>(building), split);
        } else if (building->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* multi = static_cast<const Geometries::MultiPolygon*>(building);
            for (std::uint64_t k = 0; k < multi->getCount(); ++k)
                splitConvexParts(multi->getPolygon(k), split);
        }
        for (Polygon* part : split) {
            parts.emplace_back(part);
            partBuilding.push_back(static_cast<int>(b));
        }
    }

    // A part without an interior point adds no node, so nodes are mapped
    // back to their parts rather than numbered like them.
    DelaunayTopology local;
    std::vector<std::size_t> nodePart;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        Geometries::Point* point = interiorPoint(parts[p].get());
        if (point == nullptr)
            continue;
        local.addGeometry(point, static_cast<double>(p), true, false);
        GeometryFactory::destoryGeometry(point);
        // Entry k belongs to the k-th point added, so this must grow only when a point was really
        // added: if part 1 of 0, 1, 2 has no point, the list is 0, 2.
        nodePart.push_back(p);
    }
    local.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    const std::size_t nodeCount = static_cast<std::size_t>(local.getTriTopoNodeSize());
    // Nodes beyond the added points keep -1, and arcs that touch them are left out below.
    std::vector<long long> nodeToPart(nodeCount, -1);
    for (std::size_t k = 0; k < nodeCount && k < nodePart.size(); ++k) {
        nodeToPart[k] = static_cast<long long>(nodePart[k]);
        local.getTriTopoNode(k)->setID(partBuilding[nodePart[k]]);
    }
    std::map<const TriTopoNode*, std::size_t> nodeIndex;
    for (std::size_t k = 0; k < nodeCount; ++k)
        nodeIndex[local.getTriTopoNode(k)] = k;

    std::map<std::pair<int, int>, std::pair<double, std::size_t>> separations;
    for (std::size_t e = 0; e < local.getTriTopoArcSize(); ++e) {
        const TriTopoArc* arc = local.getTriTopoArc(e);
        const auto start = nodeIndex.find(arc->getStartNode());
        const auto end = nodeIndex.find(arc->getEndNode());
        if (start == nodeIndex.end() || end == nodeIndex.end())
            continue;
        const long long partA = nodeToPart[start->second];
        const long long partB = nodeToPart[end->second];
        // Arcs between parts of one building say nothing about the distance between buildings.
        if (partA < 0 || partB < 0 || partBuilding[partA] == partBuilding[partB])
            continue;
        // A new entry starts as sum 0.0 and count 0, so the first separation needs no special
        // case.
        std::pair<double, std::size_t>& entry = separations[orderedPair(partBuilding[partA], partBuilding[partB])];
        entry.first += cacCaliperSeparation(parts[partA].get(), parts[partB].get());
        ++entry.second;
    }

    // Only edges without a recorded mean take the largest weight plus 10: a
    // mean of exactly 0 (touching parts) is a weight like any other.
    // Unweighted edges count as 0 among the weights, as the largest is taken.
    double largest = 0.0;
    std::vector<char> weighed(buildingTopology.getTriTopoArcSize(), 0);
    for (std::size_t e = 0; e < buildingTopology.getTriTopoArcSize(); ++e) {
        TriTopoArc* arc = buildingTopology.getTriTopoArc(e);
        arc->setAttribute(0.0);
        if (arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
            continue;
        const auto found =
            separations.find(orderedPair(arc->getStartNode()->getID(), arc->getEndNode()->getID()));
        if (found == separations.end())
            continue;
        // The count is at least 1 for any stored pair. Two part arcs with separations 4 and 6 give
        // a weight of 5.
        const double mean = found->second.first / static_cast<double>(found->second.second);
        arc->setAttribute(mean);
        weighed[e] = 1;
        largest = std::max(largest, mean);
    }
    // Needs a second pass because the largest mean is known only after all arcs are seen. With a
    // largest mean of 5 the remaining arcs get 15; if no arc was weighed they all get 10.
    for (std::size_t e = 0; e < buildingTopology.getTriTopoArcSize(); ++e)
        if (weighed[e] == 0)
            buildingTopology.getTriTopoArc(e)->setAttribute(largest + kMissingWeightOffset);
}

} // namespace CartoKernel
} // namespace Vel
