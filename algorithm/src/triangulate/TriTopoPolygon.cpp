/*
 * Builds a triangle from up to three arcs and answers geometric and topological questions about
 * it. Arcs are added one at a time and bring their end nodes with them; the third arc completes
 * the triangle and fixes its area. Most geometric queries need three nodes, some also three arcs,
 * and fall back to a null, zero or empty result before that. Neighbours are kept apart from arcs
 * and nodes, and the flag and type bits let callers mark triangles and pick neighbours by mark.
 * Storage comes from TriTopoSlotPool.
 */
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "TriTopoSlotPool.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace Vel {
namespace Algorithm {

// A pooled triangle's slot is its header word and the triangle: 96 bytes.
static_assert(sizeof(TriTopoPolygon) <= 88, "a triangle fits a 96-byte slot of its pool");

using Geometries::Point;

void* TriTopoPolygon::operator new(std::size_t size)
{
    static_assert(alignof(TriTopoPolygon) <= alignof(void*), "the storage header keeps objects word aligned");
    // Stricter than the check above: with 8-byte pointers the triangle must be exactly 88 bytes,
    // so a new field has to fit existing padding or the slot size must change.
    static_assert(sizeof(TriTopoPolygon) + sizeof(void*) == 96, "a pooled triangle's slot takes 96 bytes");
    return TriTopoSlotPool::allocateHeap(size);
}

void TriTopoPolygon::operator delete(void* object) noexcept
{
    // Must stay paired with operator new, since the memory belongs to the pool and not to the
    // global heap.
    TriTopoSlotPool::release(object);
}

TriTopoPolygon* TriTopoPolygon::create()
{
    return new TriTopoPolygon();
}

void TriTopoPolygon::destroy(TriTopoPolygon*& polygon)
{
    delete polygon;
    polygon = nullptr;
}

TriTopoPolygon* TriTopoPolygon::clone() const
{
    // Arcs are added again rather than copied, which rebuilds the nodes and the area. The copy
    // shares arcs, nodes and neighbours with the original; only the triangle itself is new.
    TriTopoPolygon* copy = new TriTopoPolygon();
    for (unsigned i = 0; i < m_arcCount; ++i)
        copy->addArc(m_arcs[i]);
    for (unsigned i = 0; i < m_neighborCount; ++i)
        copy->addNeighborPolygon(m_neighbors[i]);
    copy->m_flag = m_flag;
    copy->m_type = m_type;
    return copy;
}

void TriTopoPolygon::reset()
{
    // Clears everything but the neighbours, which is why their count is set separately.
    clearArcAndNodes();
    m_neighborCount = 0;
    m_type = 0;
    m_flag = true;
}

void TriTopoPolygon::appendNode(TriTopoNode* node)
{
    // Successive arcs share ends, so duplicates are expected: arcs A-B, B-C and C-A offer six ends
    // and leave the nodes A, B, C. Nodes stand in order of first appearance, which says nothing
    // about the turning direction.
    if (!node || containNode(node) || m_nodeCount == 3)
        return;
    m_nodes[m_nodeCount++] = node;
}

bool TriTopoPolygon::addArc(TriTopoArc* arc)
{
    if (!arc || m_arcCount == 3)
        return false;
    m_arcs[m_arcCount++] = arc;
    appendNode(arc->getStartNode());
    appendNode(arc->getEndNode());
    // Two arcs can already supply all three nodes, but the area waits for the third arc. Three
    // arcs that do not yield three distinct nodes leave the area untouched.
    if (m_arcCount == 3 && m_nodeCount == 3)
        m_area = getTriArea(m_nodes[0]->getPoint(), m_nodes[1]->getPoint(), m_nodes[2]->getPoint());
    return true;
}

bool TriTopoPolygon::addNeighborPolygon(TriTopoPolygon* polygon)
{
    // A null neighbour is accepted and takes one of the three places, so code reading the list has
    // to test each entry.
    if (m_neighborCount == 3)
        return false;
    m_neighbors[m_neighborCount++] = polygon;
    return true;
}

bool TriTopoPolygon::containArc(const TriTopoArc* arc) const
{
    for (unsigned i = 0; i < m_arcCount; ++i) {
        if (m_arcs[i] == arc)
            return true;
    }
    return false;
}

bool TriTopoPolygon::containPoint(const Point& point) const
{
    return searchTopoNode(point) != nullptr;
}

TriTopoNode* TriTopoPolygon::searchTopoNode(const Point& point) const
{
    // Nodes are matched by coordinates through Point's equality, not by address as containNode's
    // callers and the arc lookups do.
    for (unsigned i = 0; i < m_nodeCount; ++i) {
        if (m_nodes[i]->getPoint() == point)
            return m_nodes[i];
    }
    return nullptr;
}

TriTopoNode* TriTopoPolygon::getNodeNotOnArc(const TriTopoArc* arc) const
{
    if (!arc)
        return nullptr;
    // Compares addresses. For one of the triangle's own sides this is the opposite corner; for a
    // foreign arc it is simply the first node that is not one of its ends.
    for (unsigned i = 0; i < m_nodeCount; ++i) {
        if (m_nodes[i] != arc->getStartNode() && m_nodes[i] != arc->getEndNode())
            return m_nodes[i];
    }
    return nullptr;
}

TriTopoArc* TriTopoPolygon::getArcNotOnNode(const TriTopoNode* node) const
{
    if (!node)
        return nullptr;
    // The mirror of getNodeNotOnArc: for a corner of the triangle, the side facing it.
    for (unsigned i = 0; i < m_arcCount; ++i) {
        if (m_arcs[i]->getStartNode() != node && m_arcs[i]->getEndNode() != node)
            return m_arcs[i];
    }
    return nullptr;
}

TriTopoArc* TriTopoPolygon::searchOtherArc(const TriTopoNode* node, const TriTopoArc* arc) const
{
    // At a corner two sides meet, so passing one of them gives the other. A null arc excludes
    // nothing and gives the first side at the node.
    for (unsigned i = 0; i < m_arcCount; ++i) {
        TriTopoArc* candidate = m_arcs[i];
        if (candidate && candidate != arc &&
            (candidate->getStartNode() == node || candidate->getEndNode() == node))
            return candidate;
    }
    return nullptr;
}

bool TriTopoPolygon::isInteriorPoint(const Point& point) const
{
    if (m_nodeCount != 3)
        return false;
    // Points on a side or corner count as interior too, because the test's limits are inclusive.
    return pointInTriangle(m_nodes[0]->getPoint(), m_nodes[1]->getPoint(), m_nodes[2]->getPoint(), point);
}

Geometries::Envelope TriTopoPolygon::getEnvelope() const
{
    double bounds[4];
    getBounds(bounds);
    return Geometries::Envelope(bounds[0], bounds[1], bounds[2], bounds[3]);
}

void TriTopoPolygon::getBounds(double bounds[4]) const
{
    // Grown corner by corner from the empty envelope, with
    // Envelope::expandToInclude's comparisons.
    bounds[0] = DBL_MAX;
    bounds[1] = DBL_MAX;
    bounds[2] = -DBL_MAX;
    bounds[3] = -DBL_MAX;
    // An incomplete triangle keeps the inverted bounds, minimum above maximum, which mark an empty
    // envelope.
    if (m_nodeCount != 3)
        return;
    for (unsigned i = 0; i < 3; ++i) {
        const Point& p = m_nodes[i]->getPoint();
        // Every comparison with NaN is false, so a NaN coordinate leaves the bound as it was.
        if (bounds[0] > p.getX())
            bounds[0] = p.getX();
        if (bounds[1] > p.getY())
            bounds[1] = p.getY();
        if (p.getX() > bounds[2])
            bounds[2] = p.getX();
        if (p.getY() > bounds[3])
            bounds[3] = p.getY();
    }
}

Point TriTopoPolygon::getCenter() const
{
    if (m_nodeCount != 3)
        return Point();
    const Point& p0 = m_nodes[0]->getPoint();
    const Point& p1 = m_nodes[1]->getPoint();
    const Point& p2 = m_nodes[2]->getPoint();
    return Point((p2.getX() + (p1.getX() + p0.getX())) / 3.0, (p2.getY() + (p1.getY() + p0.getY())) / 3.0);
}

Point TriTopoPolygon::getCenter2() const
{
    if (m_nodeCount != 3 || m_arcCount != 3)
        return Point();
    TriTopoArc* sorted[3] = {m_arcs[0], m_arcs[1], m_arcs[2]};
    std::sort(sorted, sorted + 3,
              [](const TriTopoArc* a, const TriTopoArc* b) { return a->getArcLength() < b->getArcLength(); });
    const TriTopoArc* side = sorted[0];
    // Lengths 3, 4, 5 keep the shortest side, as 3.6 does not exceed 4. Lengths 4, 4.5, 6 switch
    // to the longest, as 4.8 exceeds 4.5: the two shorter sides are then too alike for the
    // shortest to stand out.
    if (side->getArcLength() * 1.2 > sorted[1]->getArcLength())
        side = sorted[2];
    const TriTopoNode* apex = getNodeNotOnArc(side);
    if (!apex || !side->getStartNode() || !side->getEndNode())
        return Point();
    const Point& s = side->getStartNode()->getPoint();
    const Point& e = side->getEndNode()->getPoint();
    const double mx = (s.getX() + e.getX()) * 0.5;
    const double my = (s.getY() + e.getY()) * 0.5;
    const Point& q = apex->getPoint();
    // Halfway between the chosen side's midpoint and the opposite corner, so inside any triangle
    // that has area.
    return Point((q.getX() + mx) * 0.5, (q.getY() + my) * 0.5);
}

double TriTopoPolygon::getMaxAngle() const
{
    if (m_nodeCount != 3 || m_arcCount != 3)
        return 0.0;
    // The largest angle faces the longest side, so only one angle has to be computed. On equal
    // lengths the earlier arc wins.
    const TriTopoArc* longest = m_arcs[0];
    for (unsigned i = 1; i < 3; ++i) {
        if (m_arcs[i]->getArcLength() > longest->getArcLength())
            longest = m_arcs[i];
    }
    const TriTopoNode* apex = getNodeNotOnArc(longest);
    if (!apex || !longest->getStartNode() || !longest->getEndNode())
        return 0.0;
    return GeometryAlgorithm::cacAngle(apex->getPoint(), longest->getStartNode()->getPoint(),
                                       longest->getEndNode()->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
}

double TriTopoPolygon::getAverageLength() const
{
    if (m_arcCount != 3)
        return 0.0;
    return (m_arcs[1]->getArcLength() + m_arcs[0]->getArcLength() + m_arcs[2]->getArcLength()) / 3.0;
}

void TriTopoPolygon::cacNodeAttributeSize()
{
    if (m_nodeCount != 3)
        return;
    const double a = m_nodes[0]->getAttribute();
    const double b = m_nodes[1]->getAttribute();
    const double c = m_nodes[2]->getAttribute();
    // Counts the different attribute values among the corners, 1 to 3: attributes 1, 2, 1 give 2.
    // The third value must differ from both others to count.
    char distinct = 1;
    if (b != a)
        ++distinct;
    if (c != a && c != b)
        ++distinct;
    m_nodeAttributeSize = distinct;
}

TriTopoPolygon* TriTopoPolygon::getFlagedNeighborPolygon(unsigned long long k, bool flag) const
{
    // k counts from 0 over matching neighbours only. With flags true, false, true, asking for k =
    // 1 and true returns the third neighbour; a k past the last match returns null.
    unsigned long long seen = 0;
    for (unsigned i = 0; i < m_neighborCount; ++i) {
        if (m_neighbors[i] && m_neighbors[i]->getFlag() == flag) {
            if (seen == k)
                return m_neighbors[i];
            ++seen;
        }
    }
    return nullptr;
}

unsigned long long TriTopoPolygon::getFlagedNeighborPolygonSize(bool flag) const
{
    unsigned long long count = 0;
    for (unsigned i = 0; i < m_neighborCount; ++i) {
        if (m_neighbors[i] && m_neighbors[i]->getFlag() == flag)
            ++count;
    }
    return count;
}

void TriTopoPolygon::clearArcAndNodes()
{
    // Setting the counts to 0 is enough to empty the lists, since readers stop at the counts. The
    // neighbours stay.
    m_arcCount = 0;
    m_nodeCount = 0;
    m_flag = true;
    m_area = 0.0;
    m_type = 0;
    m_nodeAttributeSize = 0;
}

Geometries::Polygon* TriTopoPolygon::toPolygon() const
{
    if (m_nodeCount != 3)
        return nullptr;
    Geometries::GeoVectorT<Point> corners;
    corners.reserve(4);
    // Four points for three corners: i % 3 brings the first one back at the end, closing the ring.
    for (unsigned i = 0; i < 4; ++i) {
        const Point& p = m_nodes[i % 3]->getPoint();
        corners.push_back(Point(p.getX(), p.getY()));
    }
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(std::move(corners)),
                                                      true);
}

double TriTopoPolygon::getTriArea(const Point& a, const Point& b, const Point& c)
{
    // Offsets from a: products of absolute projected coordinates (millions
    // of metres) would cancel away the area of a small triangle.
    const double cross = (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
    // The sign only tells the turning direction and is dropped. Corners (0,0), (4,0), (0,3) give a
    // cross product of 12 and area 6, and the same area in reverse order.
    return cross > 0.0 ? cross * 0.5 : cross * -0.5;
}

// Writes p as a + u(c - a) + v(b - a) and accepts it when u and v are not negative and sum to at
// most 1. For a (0,0), b (4,0), c (0,4), the point (1,1) has u = v = 0.25 and is inside; (3,3) has
// 0.75 each, sum 1.5, and is outside. Either turning direction works.
bool TriTopoPolygon::pointInTriangle(const Point& a, const Point& b, const Point& c, const Point& p)
{
    const double acx = c.getX() - a.getX();
    const double acy = c.getY() - a.getY();
    const double abx = b.getX() - a.getX();
    const double aby = b.getY() - a.getY();
    const double apx = p.getX() - a.getX();
    const double apy = p.getY() - a.getY();
    const double d00 = acx * acx + acy * acy;
    const double d01 = acx * abx + acy * aby;
    const double d02 = acx * apx + acy * apy;
    const double d11 = abx * abx + aby * aby;
    const double d12 = abx * apx + aby * apy;
    const double denominator = d00 * d11 - d01 * d01;
    // Zero when the corners are collinear or coincide; nothing is inside then, and the division
    // below is avoided.
    if (denominator == 0.0)
        return false;
    const double inverse = 1.0 / denominator;
    const double u = (d11 * d02 - d01 * d12) * inverse;
    if (u < 0.0 || u > 1.0)
        return false;
    const double v = (d00 * d12 - d01 * d02) * inverse;
    if (v < 0.0 || v > 1.0)
        return false;
    return u + v <= 1.0;
}

namespace {

// The mask of a bit number taken modulo 32, negative numbers included.
std::uint32_t bitMask(int bit)
{
    // Going through unsigned keeps the shift within 0 to 31, where it is defined: bit 33 gives the
    // mask of bit 1, and bit -1 that of bit 31.
    return std::uint32_t(1) << (static_cast<std::uint32_t>(bit) & 31u);
}

} // namespace

bool TriTopoPolygon::isBitFlag(const TriTopoPolygon* polygon, int bit)
{
    return polygon && (polygon->m_type & bitMask(bit)) != 0;
}

void TriTopoPolygon::setBitFlag(TriTopoPolygon* polygon, int bit)
{
    // Only the low eight bits are kept, so setting a bit whose number modulo 32 is 8 or more has
    // no effect.
    if (polygon)
        polygon->m_type = static_cast<unsigned char>((polygon->m_type | bitMask(bit)) & 0xFFu);
}

void TriTopoPolygon::clearBitFlag(TriTopoPolygon* polygon, int bit)
{
    if (polygon)
        polygon->m_type = static_cast<unsigned char>(polygon->m_type & ~bitMask(bit) & 0xFFu);
}

} // namespace Algorithm
} // namespace Vel
