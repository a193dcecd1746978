// The Li-Openshaw walks of the line simplifier: a circle of the given
// radius rolls along the line and every step leaves the midpoint of the
// chord it cuts.

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
typedef Geometries::GeoVectorT<Point> PointList;

namespace {

// Key vertices are those turning between about 70 and 110 degrees.
const double kKeyAngleLow = 1.22173;
const double kKeyAngleHigh = 1.91986;

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

Point midpoint(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPointOnLine(a, b, 0.5);
}

void appendUnlessLast(PointList& points, const Point& point)
{
    if (points.empty() || !(points[points.size() - 1] == point))
        points.push_back(point);
}

// The walk over the line; keys (kept vertices) pin the circle's centre as the
// walk passes them. Null when the walk does not come to an end.
LineString* rollCircle(const LineString* line, double radius, double epsilon, const std::set<std::size_t>& keys)
{
    const std::size_t n = line->getPointsCount();
    if (n < 3 || !(radius > 0))
        return line->clone();
    const double squaredRadius = radius * radius;
    PointList output;
    output.push_back(line->getPoint(0));
    Point centre = line->getPoint(0);
    std::size_t k = 0;
    // Every pass either moves to the next vertex or moves the centre at
    // least a radius along the line, so the passes are bounded by the
    // vertex count and the length in radii.
    double length = 0;
    for (std::size_t i = 1; i < n; ++i)
        length += std::sqrt(squaredDistance(line->getPoint(i - 1), line->getPoint(i)));
    const double limit = 4.0 * (static_cast<double>(n) + length / radius) + 16;
    for (double pass = 0;; ++pass) {
        if (pass > limit)
            return nullptr;
        double jump = 1;
        while (k + 1 < n) {
            const double d = squaredDistance(centre, line->getPoint(k));
            if (d >= squaredRadius) {
                if (d / squaredRadius >= 16)
                    jump = std::sqrt(d);
                break;
            }
            ++k;
            if (keys.count(k) != 0) {
                centre = line->getPoint(k);
                output.push_back(centre);
            }
        }
        if (k + 1 >= n || k == 0)
            break;
        const Point& q = line->getPoint(k - 1);
        const Point& p = line->getPoint(k);
        PointList crossings;
        GeometryAlgorithm::cacLineSegmentToCircle(centre, radius, q, p, crossings, epsilon);
        if (crossings.empty()) {
            centre = p;
            appendUnlessLast(output, q);
            output.push_back(p);
            continue;
        }
        Point next = crossings[0];
        if (crossings.size() > 1 && squaredDistance(crossings[1], q) >= squaredDistance(crossings[0], q))
            next = crossings[1];
        output.push_back(midpoint(centre, next));
        centre = next;
        if (jump > 1) {
            const double d = std::sqrt(squaredDistance(centre, q));
            const double segment = std::sqrt(squaredDistance(q, p));
            if (segment > 0) {
                const double steps = std::trunc((jump - d) / radius);
                const double f = (steps * radius + d) / segment;
                Point back;
                GeometryAlgorithm::cacPointOnLine(q, p, centre, f, true, epsilon);
                GeometryAlgorithm::cacPointOnLine(q, p, back, f - radius / segment, true, epsilon);
                output.push_back(midpoint(centre, back));
            }
        }
    }
    output.push_back(line->getPoint(n - 1));
    return GeometryFactory::createLineString(output);
}

} // namespace

LineString* LineStringSimplifier::simplifyUsingLiOpenShaw(const LineString* line, double radius, double epsilon)
{
    if (line == nullptr)
        return nullptr;
    return rollCircle(line, radius, epsilon, std::set<std::size_t>());
}

LineString* LineStringSimplifier::simplifyUsingDPLiOpenShaw(const LineString* line, double radius, double epsilon)
{
    if (line == nullptr)
        return nullptr;
    const std::size_t n = line->getPointsCount();
    if (n < 3)
        return line->clone();
    GeometryAlgorithm::IndexVector candidates;
    candidates.push_back(0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double angle =
            GeometryAlgorithm::cacAngle(line->getPoint(i), line->getPoint(i - 1), line->getPoint(i + 1), epsilon);
        if (angle > kKeyAngleLow && angle < kKeyAngleHigh)
            candidates.push_back(i);
    }
    candidates.push_back(n - 1);
    std::set<std::size_t> keys;
    if (candidates.size() > 2) {
        GeometryAlgorithm::IndexVector kept;
        GeometryAlgorithm::simplifyLines(radius, line->getPoints(), candidates, kept, epsilon, true);
        for (std::size_t i = 1; i + 1 < kept.size(); ++i)
            keys.insert(kept[i]);
    }
    return rollCircle(line, radius, epsilon, keys);
}

} // namespace CartoKernel
} // namespace Vel
