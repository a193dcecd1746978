// Comparison of lines and geometries: whether one line runs along another,
// whether two lines or geometries duplicate each other.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include "index/SegmentRect.h"
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

using IdTree = RTree<std::uint64_t>;

// Lines of more vertices than this are simplified before they are tested.
const std::uint64_t kSimplifyAbove = 20;

void indexSegmentEnvelopes(const LineString* line, IdTree& tree)
{
    indexSegmentRects(line, tree);
}

// A vertex passes when the infinite line of some nearby reference segment
// lies within tol of it.
bool vertexNearReference(const LineString* reference, IdTree& tree, const Point& v, double tol, double zeroTol)
{
    // The tree search narrows the reference to segments around a window reaching tol to each side
    // of the vertex. Each id it yields is the index of a segment's first vertex, so k and k + 1
    // are its ends. Distances are compared squared: a tol of 0.5 gives a limit of 0.25.
    const double lo[2] = { v.getX() - tol, v.getY() - tol };
    const double hi[2] = { v.getX() + tol, v.getY() + tol };
    const double limit = tol * tol;
    for (std::uint64_t k : tree.searchRect(lo, hi)) {
        if (limit >= GeometryAlgorithm::cacPtDistToLine(reference->getPoint(k), reference->getPoint(k + 1), v, true,
                         false, zeroTol))
            return true;
    }
    return false;
}

// The middle and the last vertex first, so that lines that differ fail early.
std::vector<std::uint64_t> testOrder(std::uint64_t n)
{
    std::vector<std::uint64_t> order;
    order.reserve(n);
    // Five vertices are tested in the order 2, 4, 0, 1, 3. Below three vertices the middle and the
    // last are the same index, and for none n - 1 would wrap around, so short lines are listed
    // plainly.
    if (n >= 3) {
        order.push_back(n / 2);
        order.push_back(n - 1);
        for (std::uint64_t i = 0; i < n; ++i) {
            if (i != n / 2 && i != n - 1)
                order.push_back(i);
        }
    } else {
        for (std::uint64_t i = 0; i < n; ++i)
            order.push_back(i);
    }
    return order;
}

// The line whose vertices are tested: a simplified clone of a long tested
// line (tol > 0, more than kSimplifyAbove vertices), else the line itself.
class TestedLine
{
public:
    TestedLine(const LineString* tested, double tol, double zeroTol) : m_line(tested)
    {
        if (tol > 0.0 && tested->getPointsCount() > kSimplifyAbove) {
            LineString* clone = tested->clone();
            // The clone gets its owner before it is simplified, so it is released even if the
            // simplification throws. The caller's line is never altered.
            m_simplified.reset(clone);
            // Simplified by less than the test's own tolerance, 0.8 for a tol of 1, which keeps
            // part of that tolerance for the comparison itself.
            GeometryAlgorithm::simplifyLines(0.8 * tol, static_cast<Geometry*>(clone), false, zeroTol);
            m_line = clone;
        }
    }
    const LineString& operator*() const { return *m_line; }
    const LineString* operator->() const { return m_line; }

private:
    // Points either at the caller's line, which must outlive this object, or at the clone held by
    // m_simplified.
    const LineString* m_line;
    OwnedGeometry<LineString> m_simplified;
};

bool pointDuplicate(const Point& a, const Point& b, double tol)
{
    // The test is by box and not by distance, so the x and y offsets are judged separately.
    Envelope box(a, a);
    box.expandBy(tol);
    return box.contain(b);
}

bool endsMatch(const LineString& a, const LineString& b, double tol)
{
    const Point& startA = a.getStart();
    const Point& endA = a.getEnd();
    const Point& startB = b.getStart();
    const Point& endB = b.getEnd();
    // Same direction first, then opposite direction, so a reversed copy of a line still matches.
    if (Point::Equal(startA, startB, tol) && Point::Equal(endA, endB, tol))
        return true;
    if (Point::Equal(startA, endB, tol) && Point::Equal(endA, startB, tol))
        return true;
    // Two closed lines starting at the same place.
    return Point::Equal(startA, endA, tol) && Point::Equal(startB, endB, tol) && Point::Equal(startA, startB, tol);
}

bool linesDuplicate(const GeoVectorT<const LineString*>& a, const GeoVectorT<const LineString*>& b, double tol,
    double zeroTol)
{
    // Lines are paired by position, so equal lines listed in another order do not match. Two empty
    // lists are not duplicates.
    if (a.size() != b.size() || a.empty())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] && b[i] && !GeometryAlgorithm::polylineDuplicate(a[i], b[i], tol, zeroTol))
            return false;
    }
    return true;
}

} // namespace

bool GeometryAlgorithm::polylineCollinear(const LineString* reference, const LineString* tested, double tol,
    double zeroTol)
{
    if (!reference || !tested)
        return false;
    const TestedLine line(tested, tol, zeroTol);
    IdTree tree;
    indexSegmentEnvelopes(reference, tree);
    // Every tested vertex must pass, but the reference may run on beyond the tested line. The
    // relation is therefore one-sided, and swapping the arguments can change the answer.
    for (std::uint64_t i : testOrder(line->getPointsCount())) {
        if (!vertexNearReference(reference, tree, line->getPoint(i), tol, zeroTol))
            return false;
    }
    return true;
}

bool GeometryAlgorithm::polylinePartCollinear(const LineString* reference, const LineString* tested, double tol,
    double zeroTol)
{
    if (!reference || !tested)
        return false;
    const TestedLine line(tested, tol, zeroTol);
    IdTree tree;
    indexSegmentEnvelopes(reference, tree);
    int passed = 0;
    for (const Point& v : line->getPoints()) {
        // Two vertices near the reference are enough, and they need not be neighbours. The counter
        // moves only after the distance test succeeds, and the scan stops at the second hit.
        if (vertexNearReference(reference, tree, v, tol, zeroTol) && ++passed == 2)
            return true;
    }
    return false;
}

bool GeometryAlgorithm::polylineDuplicate(const LineString* a, const LineString* b, double tol, double zeroTol)
{
    if (!a || !b || a->isEmpty() || b->isEmpty())
        return false;
    // The checks go from cheap to costly: ends, then envelopes, and the tree-based vertex test
    // only for pairs that survive both.
    if (!endsMatch(*a, *b, tol))
        return false;
    const Envelope ea = a->getEnvelope();
    const Envelope eb = b->getEnvelope();
    // The comparisons are strict, so tol has to be above zero for a pair to pass. Written as a
    // negated conjunction, the test also rejects NaN bounds.
    if (!(std::fabs(ea.getMinX() - eb.getMinX()) < tol && std::fabs(ea.getMinY() - eb.getMinY()) < tol
            && std::fabs(ea.getMaxX() - eb.getMaxX()) < tol && std::fabs(ea.getMaxY() - eb.getMaxY()) < tol))
        return false;
    // With only two vertices each, the matched ends already settle the whole line.
    if (a->getPointsCount() == 2 && b->getPointsCount() == 2)
        return true;
    // The line of more vertices is the reference (the second on a tie).
    if (a->getPointsCount() > b->getPointsCount())
        return polylineCollinear(a, b, tol, zeroTol);
    return polylineCollinear(b, a, tol, zeroTol);
}

bool GeometryAlgorithm::geometryDuplicate(const Geometry* a, const Geometry* b, double tol, double zeroTol)
{
    // The types must be identical, so a LineString and a LinearRing over the same points are not
    // duplicates.
    if (!a || !b || a->getGeometryType() != b->getGeometryType())
        return false;
    switch (a->getGeometryType()) {
    case GeometryType_Point:
        return pointDuplicate(*static_cast<const Point*>(a), *static_cast<const Point*>(b), tol);
    case GeometryType_LineString:
    case GeometryType_LinearRing:
    case GeometryType_MultiLineString: {
        GeoVectorT<const LineString*> linesA, linesB;
        // A single line and a multi-line share this path by being taken apart into lists of lines.
        GeometryUtil::getLineString(a, linesA);
        GeometryUtil::getLineString(b, linesB);
        return linesDuplicate(linesA, linesB, tol, zeroTol);
    }
    case GeometryType_Polygon:
    case GeometryType_MultiPolygon: {
        GeoVectorT<const Geometry*> partsA, partsB;
        GeometryUtil::getSingleGeometry(a, partsA);
        GeometryUtil::getSingleGeometry(b, partsB);
        if (partsA.size() != partsB.size() || partsA.empty())
            return false;
        // Rings are compared within each part and not as one long list. Two polygons with two
        // holes and none therefore differ from two with one hole each, although the ring totals
        // agree.
        for (std::size_t i = 0; i < partsA.size(); ++i) {
            GeoVectorT<const LineString*> ringsA, ringsB;
            GeometryUtil::getLineString(partsA[i], ringsA);
            GeometryUtil::getLineString(partsB[i], ringsB);
            if (!linesDuplicate(ringsA, ringsB, tol, zeroTol))
                return false;
        }
        return true;
    }
    case GeometryType_MultiPoint: {
        GeoVectorT<const Point*> pointsA, pointsB;
        GeometryUtil::getPoint(a, pointsA, false);
        GeometryUtil::getPoint(b, pointsB, false);
        if (pointsA.size() != pointsB.size() || pointsA.empty())
            return false;
        // Points are paired by position too; the same set in another order is not a duplicate.
        for (std::size_t i = 0; i < pointsA.size(); ++i) {
            if (pointsA[i] && pointsB[i] && !pointDuplicate(*pointsA[i], *pointsB[i], tol))
                return false;
        }
        return true;
    }
    case GeometryType_GeometryCollection: {
        const GeometryCollection* membersA = static_cast<const GeometryCollection*>(a);
        const GeometryCollection* membersB = static_cast<const GeometryCollection*>(b);
        // Only the counts are compared before the walk, so two empty collections are duplicates,
        // unlike two empty multi-geometries above. Members are compared recursively in order, and
        // a null member makes the answer false.
        if (membersA->getCount() != membersB->getCount())
            return false;
        for (std::uint64_t i = 0; i < membersA->getCount(); ++i) {
            if (!geometryDuplicate(membersA->getGeometry(i), membersB->getGeometry(i), tol, zeroTol))
                return false;
        }
        return true;
    }
    default:
        // The Z kinds are not taken apart here: comparing only their types
        // would call any two of them duplicates.
        return false;
    }
}

} // namespace Algorithm
} // namespace Vel
