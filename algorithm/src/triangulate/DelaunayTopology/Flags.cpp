// Classification of the triangles of a topology by their selection flag.

#include <Algorithm/triangulate/DelaunayTopology.h>

#include "locate/PreparedRing.h"
#include "triangulate/SortThree.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Nearly flat: the largest angle is within the tolerance of a straight one.
bool isFlat(const TriTopoPolygon* triangle, double angleTolerance)
{
    return angleTolerance > std::fabs(GeometryAlgorithm::GeoALG_PI - triangle->getMaxAngle());
}

// True when the sorted edge lengths alone show the largest angle far from a
// straight one, so that isFlat is false: a longest edge shorter than the
// other two together by a ten-thousandth leaves the angle below pi - 0.028,
// and with the shortest edge long against the rounding of the coordinates
// (and far above the zero length of the angle formula) no rounding brings
// it within a tolerance below 0.01.
// The scale is the largest |x| + |y| of the corners: of the points given
// (a triangle as a build made it, its corners in node order, those the
// lengths were measured on), else of its nodes.
bool clearlyBent(const TriTopoPolygon* triangle, const double* sorted, double angleTolerance,
                 const double* const* corners)
{
    if (!(angleTolerance < 0.01) || !(sorted[2] < (sorted[0] + sorted[1]) * (1.0 - 1e-4)))
        return false;
    double scale = 0.0;
    for (unsigned long long i = 0; i < 3; ++i) {
        if (corners != nullptr) {
            scale = std::max(scale, std::fabs(corners[i][0]) + std::fabs(corners[i][1]));
            continue;
        }
        const TriTopoNode* node = triangle->getNode(i);
        if (!node)
            return false;
        scale = std::max(scale, std::fabs(node->getPoint().getX()) + std::fabs(node->getPoint().getY()));
    }
    return sorted[0] > 1e-9 * scale && sorted[0] > 1e3 * GeometryAlgorithm::GeoALG_ZERO && std::isfinite(scale);
}

// A sliver by its three edge lengths (in any order; sorted here): the
// longest is more than flatRatio times the other two together, and the
// largest angle is nearly straight. Corners as for clearlyBent.
bool isSliver(const TriTopoPolygon* triangle, double* lengths, double flatRatio, double angleTolerance,
              const double* const* corners = nullptr)
{
    sortThreeLengths(lengths);
    return lengths[2] * flatRatio > lengths[1] + lengths[0] &&
           !clearlyBent(triangle, lengths, angleTolerance, corners) && isFlat(triangle, angleTolerance);
}

void deselect(TriTopoPolygon* triangle, bool select, bool setType, unsigned char typeBits)
{
    triangle->setFlag(!select);
    if (setType)
        triangle->setType(static_cast<unsigned char>(triangle->getType() | typeBits));
}

// The triangle on the other side of the arc, or null.
TriTopoPolygon* across(TriTopoArc* arc, const TriTopoPolygon* triangle)
{
    return arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
}

std::set<const TriTopoPolygon*> neighbourSet(const TriTopoPolygon* triangle)
{
    std::set<const TriTopoPolygon*> out;
    for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i)
        out.insert(triangle->getNeighborPolygon(i));
    return out;
}

// Rings at least this long are indexed once before the triangles are tested
// against them: walking every edge for every triangle grows with the square
// of the ring. Shorter rings are walked directly, which costs less than the
// index. Both give the answers of LinearRing::containPoint.
constexpr std::uint64_t kPreparedRingMinPoints = 16;

// Point-in-ring test for one ring, prepared when the ring is long. A short
// ring's coordinates and corner box are copied once into a flat array, and
// each test makes LinearRing::containPoint's comparisons and crossings on
// them, in its order: the same answers without reading the ring's points
// and growing its box again for every triangle.
class RingTest {
public:
    // envelope: the ring's own, when the caller has it at hand.
    explicit RingTest(const LinearRing* ring, const Envelope* envelope = nullptr) { assign(ring, envelope); }

    // Tests another ring from here on; a long one is prepared in the room
    // of the last long one.
    void assign(const LinearRing* ring, const Envelope* envelope = nullptr)
    {
        const std::uint64_t count = ring->getPointsCount();
        m_long = count >= kPreparedRingMinPoints;
        if (m_long) {
            if (m_prepared)
                m_prepared->assign(ring, envelope);
            else
                m_prepared = std::make_unique<PreparedRing>(ring, envelope);
            return;
        }
        m_count = static_cast<std::size_t>(count);
        for (std::size_t i = 0; i < m_count; ++i) {
            const Point& p = ring->getPoint(i);
            m_xy[2 * i] = p.getX();
            m_xy[2 * i + 1] = p.getY();
        }
        // The corner box containPoint grows over the vertices.
        const Envelope box = envelope ? *envelope : ring->getEnvelope();
        m_minX = box.getMin().getX();
        m_minY = box.getMin().getY();
        m_maxX = box.getMax().getX();
        m_maxY = box.getMax().getY();
    }
    bool containPoint(const Point& p) { return m_long ? m_prepared->containPoint(p) : containShort(p); }

private:
    bool containShort(const Point& p) const
    {
        const double x = p.getX();
        const double y = p.getY();
        if (!(m_minX <= x && x <= m_maxX && m_minY <= y && y <= m_maxY))
            return false;
        const std::size_t n = m_count;
        const double* xy = m_xy;
        bool inside = false;
        std::size_t j = n - 1;
        for (std::size_t i = 0; i < n; ++i) {
            const double xi = xy[2 * i];
            const double yi = xy[2 * i + 1];
            // A point on a vertex is inside, whatever the crossings say.
            if (xi == x && yi == y)
                return true;
            const double xj = xy[2 * j];
            const double yj = xy[2 * j + 1];
            if ((yi < y && y <= yj) || (yj < y && y <= yi)) {
                const double xc = (y - yi) / (yj - yi) * (xj - xi) + xi;
                if (x > xc)
                    inside = !inside;
            }
            j = i;
        }
        if (n < 3)
            return false;
        return inside;
    }

    // Whether the ring tested is prepared; the prepared room may stay from
    // a long ring before.
    bool m_long = false;
    std::unique_ptr<PreparedRing> m_prepared;
    // In place: a short ring has fewer vertices than the prepared ones.
    std::size_t m_count = 0;
    double m_xy[2 * kPreparedRingMinPoints];
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
};

} // namespace

// ---- In geometry -------------------------------------------------------------

void DelaunayTopology::flagTrianglesWithCenterIn(const LinearRing* ring, const Envelope& envelope, bool flag)
{
    // Every triangle found is tested alike: the order does not matter.
    std::vector<CentredTriangle>& candidates = m_centreHits;
    searchTrianglesByCenter(envelope, candidates);
    if (candidates.empty())
        return;
    // Every caller searches by the ring's own envelope.
    RingTest test(ring, &envelope);
    for (const CentredTriangle& candidate : candidates) {
        if (test.containPoint(Point(candidate.x, candidate.y)))
            candidate.triangle->setFlag(flag);
    }
}

void DelaunayTopology::setTriangleFlagInGeometry(const LinearRing* ring, bool flag)
{
    if (ring)
        flagTrianglesWithCenterIn(ring, ring->getEnvelope(), flag);
}

void DelaunayTopology::setTriangleFlagInGeometry(const Polygon* polygon, bool flag, bool exteriorOnly)
{
    if (!polygon)
        return;
    if (exteriorOnly) {
        if (polygon->getExteriorRing())
            flagTrianglesWithCenterIn(polygon->getExteriorRing(), polygon->getEnvelope(), flag);
        return;
    }
    // As Polygon::containPoint: inside the exterior ring and in no hole.
    if (!polygon->getExteriorRing())
        return;
    std::vector<CentredTriangle>& candidates = m_centreHits;
    // The polygon's envelope is its exterior ring's.
    const Envelope envelope = polygon->getEnvelope();
    searchTrianglesByCenter(envelope, candidates);
    std::vector<const CentredTriangle*> inside;
    centresInPolygon(polygon, envelope, candidates, inside);
    for (const CentredTriangle* hit : inside)
        hit->triangle->setFlag(flag);
}

// The ring tests of a polygon: the exterior ring's and the holes', the
// room of each kept for the rings of the next polygon.
class DelaunayTopology::RingTests {
public:
    // Tests the polygon's rings from here on; it has an exterior ring.
    void assign(const Polygon* polygon, const Envelope& envelope)
    {
        if (m_outer)
            m_outer->assign(polygon->getExteriorRing(), &envelope);
        else
            m_outer = std::make_unique<RingTest>(polygon->getExteriorRing(), &envelope);
        m_holeCount = 0;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
            const LinearRing* hole = polygon->getInteriorRing(i);
            if (!hole)
                continue;
            if (m_holeCount < m_holes.size())
                m_holes[m_holeCount]->assign(hole);
            else
                m_holes.push_back(std::make_unique<RingTest>(hole));
            ++m_holeCount;
        }
    }

    // Inside the exterior ring and in no hole, as Polygon::containPoint.
    bool containPoint(const Point& p)
    {
        if (!m_outer->containPoint(p))
            return false;
        for (std::size_t i = 0; i < m_holeCount; ++i) {
            if (m_holes[i]->containPoint(p))
                return false;
        }
        return true;
    }

private:
    std::unique_ptr<RingTest> m_outer;
    // The first m_holeCount test the holes of the polygon.
    std::vector<std::unique_ptr<RingTest> > m_holes;
    std::size_t m_holeCount = 0;
};

void DelaunayTopology::RingTestsDeleter::operator()(RingTests* tests) const
{
    delete tests;
}

std::unique_ptr<DelaunayTopology::RingTests, DelaunayTopology::RingTestsDeleter> DelaunayTopology::newRingTests()
{
    return std::unique_ptr<RingTests, RingTestsDeleter>(new RingTests());
}

void DelaunayTopology::centresInPolygon(const Polygon* polygon, const Envelope& envelope,
                                         const std::vector<CentredTriangle>& candidates,
                                         std::vector<const CentredTriangle*>& inside)
{
    RingTests tests;
    centresInPolygon(polygon, envelope, candidates, inside, tests);
}

void DelaunayTopology::centresInPolygon(const Polygon* polygon, const Envelope& envelope,
                                         const std::vector<CentredTriangle>& candidates,
                                         std::vector<const CentredTriangle*>& inside, RingTests& tests)
{
    const LinearRing* exterior = polygon ? polygon->getExteriorRing() : nullptr;
    if (!exterior || candidates.empty())
        return;
    tests.assign(polygon, envelope);
    for (const CentredTriangle& candidate : candidates) {
        if (tests.containPoint(Point(candidate.x, candidate.y)))
            inside.push_back(&candidate);
    }
}

void DelaunayTopology::setTriangleFlagInGeometry(const Geometry* geometry, bool flag, bool exteriorOnly)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        setTriangleFlagInGeometry(static_cast<const LinearRing*>(geometry), flag);
        break;
    case Geometries::GeometryType_Polygon:
        setTriangleFlagInGeometry(static_cast<const Polygon*>(geometry), flag, exteriorOnly);
        break;
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            setTriangleFlagInGeometry(polygons->getPolygon(i), flag, exteriorOnly);
        break;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            setTriangleFlagInGeometry(members->getGeometry(i), flag, exteriorOnly);
        break;
    }
    default:
        break;
    }
}

void DelaunayTopology::setTriangleFlagInGeometry(TriTopoPolygon* seed, bool flag)
{
    if (!seed)
        return;
    seed->setFlag(flag);
    std::vector<TriTopoPolygon*> stack(1, seed);
    std::unordered_set<const TriTopoPolygon*> visited;
    while (!stack.empty()) {
        TriTopoPolygon* triangle = stack.back();
        stack.pop_back();
        if (!triangle || !visited.insert(triangle).second)
            continue;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            TriTopoArc* arc = triangle->getArc(i);
            // Constrained edges stop the fill.
            if (!arc || (arc->getType() & 1) != 0)
                continue;
            TriTopoPolygon* other = across(arc, triangle);
            if (other) {
                other->setFlag(flag);
                stack.push_back(other);
            }
        }
    }
}

// ---- In holes --------------------------------------------------------------

void DelaunayTopology::setTriangleFlagInHole(const Polygon* polygon, bool flag)
{
    if (!polygon)
        return;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (hole)
            flagTrianglesWithCenterIn(hole, hole->getEnvelope(), flag);
    }
}

void DelaunayTopology::setTriangleFlagInHole(const Geometry* geometry, bool flag)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        setTriangleFlagInHole(static_cast<const Polygon*>(geometry), flag);
        break;
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            setTriangleFlagInHole(polygons->getPolygon(i), flag);
        break;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            setTriangleFlagInHole(members->getGeometry(i), flag);
        break;
    }
    default:
        break;
    }
}

// ---- By measure ----------------------------------------------------------------

void DelaunayTopology::setTriangleFlagMore(double lengthLimit, bool select, bool newFlag, double areaLimit,
                                           bool greater)
{
    if (lengthLimit == 0.0 && areaLimit == 0.0)
        return;
    for (TriTopoPolygon* triangle : m_triangles) {
        if (!triangle || triangle->getFlag() != select)
            continue;
        const double length = triangle->getAverageLength();
        const double area = triangle->getArea();
        if (lengthLimit > 0.0 && (greater ? length > lengthLimit : length < lengthLimit))
            triangle->setFlag(newFlag);
        if (areaLimit > 0.0 && (greater ? area > areaLimit : area < areaLimit))
            triangle->setFlag(newFlag);
    }
}

void DelaunayTopology::setTriangleFlagBridge(bool strict, bool select, bool newFlag)
{
    for (TriTopoPolygon* triangle : m_triangles) {
        if (!triangle || triangle->getFlag() != select)
            continue;
        std::set<int> ids;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            if (triangle->getArc(i))
                ids.insert(triangle->getArc(i)->getID());
        }
        if (ids.size() != 1)
            continue;
        if (strict || triangle->getFlagedNeighborPolygonSize(true) == 0)
            triangle->setFlag(newFlag);
    }
}

bool DelaunayTopology::setTinyTriangleFlag(bool select, bool setType, unsigned char typeBits, double angleTolerance)
{
    const TriTopoPolygonList selected = getFlagedTriTopoPolygons(select);
    if (selected.empty())
        return false;
    double sum = 0.0;
    for (const TriTopoPolygon* triangle : selected)
        sum += triangle->getArea();
    const double mean = sum / static_cast<double>(selected.size());
    // Without a mean area no ratio is defined and nothing is tiny.
    if (!(mean > 0.0))
        return false;
    bool changed = false;
    for (TriTopoPolygon* triangle : selected) {
        if (!(m_tinyAreaScale > triangle->getArea() / mean))
            continue;
        if (angleTolerance > 0.0 &&
            (triangle->getFlagedNeighborPolygonSize(select) != 1 || !isFlat(triangle, angleTolerance)))
            continue;
        deselect(triangle, select, setType, typeBits);
        changed = true;
    }
    return changed;
}

bool DelaunayTopology::setTinyFlatTriangleFlag(bool select, bool setType, unsigned char typeBits,
                                               double angleTolerance, double flatRatio, bool asBuilt)
{
    if (asBuilt && flatRatio != 0.0)
        enterWaitingEntries();
    if (asBuilt && flatRatio != 0.0 && m_builtEntries < m_triangleEntries.size() &&
        m_builtTriangles < m_triangles.size())
        return setTinyFlatAsBuilt(select, setType, typeBits, angleTolerance, flatRatio);
    // The triangles are visited in list order, those flagged select when
    // visited: a triangle's flag changes only on its own visit, so this is
    // the selection taken up front.
    bool changed = false;
    // The triangles lie in the list's order in memory, their arcs and
    // nodes do not: the arcs whose lengths are read, and the nodes whose
    // points the bend test reads, are fetched a few triangles ahead.
    constexpr std::size_t kAhead = 8;
    const std::size_t count = m_triangles.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (flatRatio != 0.0 && i + kAhead < count) {
            const TriTopoPolygon* ahead = m_triangles[i + kAhead];
            if (ahead && ahead->m_flag == select) {
                for (unsigned char e = 0; e < ahead->m_arcCount; ++e)
                    __builtin_prefetch(&ahead->m_arcs[e]->m_arcLength);
                for (unsigned char k = 0; k < ahead->m_nodeCount; ++k)
                    __builtin_prefetch(ahead->m_nodes[k]);
            }
        }
        TriTopoPolygon* triangle = m_triangles[i];
        if (!triangle || triangle->getFlag() != select || triangle->getArcsSize() != 3)
            continue;
        bool sliver = false;
        if (flatRatio != 0.0) {
            double s[3] = {triangle->getArc(0)->getArcLength(), triangle->getArc(1)->getArcLength(),
                           triangle->getArc(2)->getArcLength()};
            sliver = isSliver(triangle, s, flatRatio, angleTolerance);
        } else {
            sliver = triangle->getFlagedNeighborPolygonSize(select) == 1 && isFlat(triangle, angleTolerance);
        }
        if (sliver) {
            deselect(triangle, select, setType, typeBits);
            changed = true;
        }
    }
    return changed;
}

bool DelaunayTopology::setTinyFlatAsBuilt(bool select, bool setType, unsigned char typeBits, double angleTolerance,
                                          double flatRatio)
{
    // The index entries list the triangles with three corners in the
    // order of the list, each naming its noted corners: from the last
    // build's first triangle and entry on, a triangle is matched with the
    // next entry as the two lists are walked side by side; one without an
    // entry, or from before the build, reads its arcs. An edge's length is
    // the arc's as the build computed it, from the same points (the
    // difference of either sign gives the same square), and the three
    // lengths are sorted, so that the order the corners come in does not
    // matter.
    const double* const points = m_notedPoints.data();
    const TriangleEntry* entry = m_triangleEntries.data() + m_builtEntries;
    const TriangleEntry* const entriesEnd = m_triangleEntries.data() + m_triangleEntries.size();
    const auto length = [points](std::uint32_t a, std::uint32_t b) {
        const double dx = points[2 * static_cast<std::size_t>(a)] - points[2 * static_cast<std::size_t>(b)];
        const double dy = points[2 * static_cast<std::size_t>(a) + 1] - points[2 * static_cast<std::size_t>(b) + 1];
        return std::sqrt(dy * dy + dx * dx);
    };
    const SliverTest test{select, setType, typeBits, angleTolerance, flatRatio};
    bool changed = false;
    // The entries and the triangles lie in memory as they are walked, the
    // noted corners do not (the points are numbered along the sources'
    // rings, the triangles come as the triangulation lists its faces):
    // those of an entry some way on are fetched ahead.
    constexpr std::ptrdiff_t kCornersAhead = 16;
    for (std::size_t i = 0; i < m_triangles.size(); ++i) {
        if (entriesEnd - entry > kCornersAhead) {
            for (int k = 0; k < 3; ++k)
                __builtin_prefetch(points + 2 * static_cast<std::size_t>(entry[kCornersAhead].corners[k]));
        }
        TriTopoPolygon* const triangle = m_triangles[i];
        const TriangleEntry* noted = nullptr;
        if (i >= m_builtTriangles && entry != entriesEnd && triangle && entry->item == triangle)
            noted = entry++;
        if (!triangle || triangle->getFlag() != select || triangle->getArcsSize() != 3)
            continue;
        double s[3];
        if (noted) {
            s[0] = length(noted->corners[0], noted->corners[1]);
            s[1] = length(noted->corners[1], noted->corners[2]);
            s[2] = length(noted->corners[2], noted->corners[0]);
            // The noted corners are the triangle's nodes in their order.
            const double* const corners[3] = {points + 2 * static_cast<std::size_t>(noted->corners[0]),
                                              points + 2 * static_cast<std::size_t>(noted->corners[1]),
                                              points + 2 * static_cast<std::size_t>(noted->corners[2])};
            changed |= deselectSliver(triangle, s, corners, test);
        } else {
            s[0] = triangle->getArc(0)->getArcLength();
            s[1] = triangle->getArc(1)->getArcLength();
            s[2] = triangle->getArc(2)->getArcLength();
            changed |= deselectSliver(triangle, s, nullptr, test);
        }
    }
    return changed;
}

bool DelaunayTopology::deselectSliver(TriTopoPolygon* triangle, double* lengths, const double* const* corners,
                                      const SliverTest& test)
{
    if (!isSliver(triangle, lengths, test.flatRatio, test.angleTolerance, corners))
        return false;
    deselect(triangle, test.select, test.setType, test.typeBits);
    return true;
}

bool DelaunayTopology::setNeighborSpecialFirstTriangle(bool flag, bool setType, unsigned char endBits,
                                                      unsigned char gapBits)
{
    // 1. Gap triangles (flag other than flag) meeting the selection change
    //    along exactly two arcs; the end triangles beyond them.
    std::vector<TriTopoPolygon*> ends;
    for (TriTopoPolygon* gap : m_triangles) {
        if (!gap || gap->getFlag() == flag)
            continue;
        TriTopoArc* edges[2] = {nullptr, nullptr};
        int count = 0;
        for (unsigned long long i = 0; i < 3; ++i) {
            TriTopoArc* arc = gap->getArc(i);
            if (!arc || !arc->getLeftPolygon() || !arc->getRightPolygon() ||
                arc->getLeftPolygon()->getFlag() == arc->getRightPolygon()->getFlag())
                continue;
            if (count < 2)
                edges[count] = arc;
            ++count;
        }
        if (count != 2)
            continue;
        const unsigned char type = gap->getType();
        if (setType)
            gap->setType(static_cast<unsigned char>(type | gapBits));
        TriTopoPolygon* beyond[2] = {nullptr, nullptr};
        for (int k = 0; k < 2; ++k) {
            TriTopoPolygon* candidate = across(edges[k], gap);
            if (candidate && candidate->getFlagedNeighborPolygonSize(true) == 1) {
                beyond[k] = candidate;
                ends.push_back(candidate);
            }
        }
        if (beyond[0] && beyond[1]) {
            const std::set<const TriTopoPolygon*> a = neighbourSet(beyond[0]);
            const std::set<const TriTopoPolygon*> b = neighbourSet(beyond[1]);
            std::vector<const TriTopoPolygon*> common;
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
            if (common.size() >= 2) {
                if (setType)
                    gap->setType(type);
                ends.pop_back();
                ends.pop_back();
            }
        }
    }

    // 2. The end triangles leave the selection.
    for (TriTopoPolygon* end : ends) {
        end->setFlag(!flag);
        if (setType)
            end->setType(static_cast<unsigned char>(end->getType() | endBits));
    }

    // 3. Those next to a selected triangle with three neighbours, two of
    //    them flagged true, are put back.
    std::vector<TriTopoPolygon*> restored;
    std::unordered_set<const TriTopoPolygon*> seen;
    for (TriTopoPolygon* end : ends) {
        for (unsigned long long i = 0; i < end->getNeighborPolygonSize(); ++i) {
            const TriTopoPolygon* r = end->getNeighborPolygon(i);
            if (r && r->getFlag() == flag && r->getNeighborPolygonSize() == 3 &&
                r->getFlagedNeighborPolygonSize(true) == 2) {
                if (seen.insert(end).second)
                    restored.push_back(end);
                break;
            }
        }
    }

    // 4. Back in the selection, marked with the bit of value 16.
    for (TriTopoPolygon* end : restored) {
        end->setFlag(flag);
        end->setType(static_cast<unsigned char>(end->getType() & ~endBits));
        TriTopoPolygon::setBitFlag(end, 4);
    }
    return !ends.empty();
}

void DelaunayTopology::setTriangleFlagInObtuse(double angleLimit, bool select)
{
    for (TriTopoPolygon* triangle : m_triangles) {
        if (triangle && triangle->getFlag() == select && triangle->getMaxAngle() > angleLimit)
            triangle->setFlag(!select);
    }
}

// ---- Flag memory -----------------------------------------------------------

void DelaunayTopology::memoryTriangleFlag()
{
    m_flagMemory.clear();
    for (const TriTopoPolygon* triangle : m_triangles) {
        if (triangle)
            m_flagMemory.push_back(triangle->getFlag());
    }
}

void DelaunayTopology::restoreTriangleFlag()
{
    if (m_triangles.empty() || m_flagMemory.size() != m_triangles.size())
        return;
    for (std::size_t i = 0; i < m_triangles.size(); ++i) {
        if (m_triangles[i])
            m_triangles[i]->setFlag(m_flagMemory[i]);
    }
}

void DelaunayTopology::memoryTriangleFlag(AlgorithmVectorT<char>& memory) const
{
    memory.clear();
    for (const TriTopoPolygon* triangle : m_triangles) {
        if (triangle)
            memory.push_back(triangle->getFlag() ? 1 : 0);
    }
}

void DelaunayTopology::restoreTriangleFlag(const AlgorithmVectorT<char>& memory)
{
    if (m_triangles.empty() || memory.size() != m_triangles.size())
        return;
    for (std::size_t i = 0; i < m_triangles.size(); ++i) {
        if (m_triangles[i])
            m_triangles[i]->setFlag(memory[i] != 0);
    }
}

} // namespace Algorithm
} // namespace Vel
