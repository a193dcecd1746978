/*
 * Computes a line midway between two others by walking both in the same number of steps and
 * averaging the paired points. The second line is first turned, if needed, to run the same way as
 * the first. The caller owns the result, and null means that the input was unusable.
 */
#include <OrnamentKernel/geom/CentreLine.h>

#include "geom/IntervalCount.h"
#include "geom/LineWalker.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstdint>

namespace Vel {
namespace OrnamentKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

Point midpoint(const Point& p, const Point& q)
{
    return Point((p.getX() + q.getX()) / 2.0, (p.getY() + q.getY()) / 2.0);
}

} // namespace

Geometries::LineString* cacCentreLine(const LineString* a, const LineString* b, double interval)
{
    // The negated comparison also turns away an interval that is not a number.
    if (a == nullptr || b == nullptr || a->getPointsCount() < 2 || b->getPointsCount() < 2 || !(interval > 0.0))
        return nullptr;
    Algorithm::OwnedGeometry<LineString> reversedB;
    const LineString* bb = b;
    if (GeometryAlgorithm::cacPtDist(a->getStart(), b->getStart(), true) >
        GeometryAlgorithm::cacPtDist(a->getStart(), b->getEnd(), true)) {
        // A copy is reversed, so the caller's line stays as it was; reversedB frees it on every
        // return.
        reversedB.reset(static_cast<LineString*>(b->clone()));
        reversedB->reverse();
        bb = reversedB.get();
    }
    const double lengthA = a->getLength();
    const double lengthB = bb->getLength();
    std::int32_t nA = 0;
    std::int32_t nB = 0;
    // Checked before the centre line is created, so this early return leaves nothing to free.
    if (!truncatedCount(lengthA / interval, nA) || !truncatedCount(lengthB / interval, nB))
        return nullptr;
    const std::int32_t n = std::min(nA, nB);
    LineString* centre = Geometries::GeometryFactory::createLineString();
    // A line shorter than one interval gives no whole step; the midpoints of the two ends then
    // make a two-point line.
    if (n <= 0) {
        centre->appendPoint(midpoint(a->getStart(), bb->getStart()));
        centre->appendPoint(midpoint(a->getEnd(), bb->getEnd()));
        return centre;
    }
    // The part beyond the last whole interval is left out on each line. With lengths 10 and 7 and
    // interval 3, nA is 3, nB is 2 and n is 2: the steps are 9 / 2 = 4.5 and 6 / 2 = 3, so points
    // at 0, 4.5, 9 pair with points at 0, 3, 6.
    const double remA = (lengthA / interval - nA) * interval;
    const double remB = (lengthB / interval - nB) * interval;
    const double stepA = (lengthA - remA) / n;
    const double stepB = (lengthB - remB) / n;
    LineWalker walkA(a);
    LineWalker walkB(bb);
    for (std::int32_t i = 0; i <= n; ++i) {
        const Point pa = walkA.pointAtRatio(i * stepA / lengthA);
        const Point pb = walkB.pointAtRatio(i * stepB / lengthB);
        centre->appendPoint(midpoint(pa, pb));
    }
    return centre;
}

} // namespace OrnamentKernel
} // namespace Vel
