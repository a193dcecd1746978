// The point helpers of pipe linking: near ends, nearest list points and the
// crossings of pipes.

#include <RefineKernel/LinkBuilding/PipeLinkBuilding.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

using Geometries::Point;

namespace {

double pipeLinkSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

bool PipeLinkBuilding::findNearEnd(const Geometries::LineString* line, const Geometries::Geometry* geometry,
                                   double squaredLimit, Point& end, Point& neighbour, int& whichEnd)
{
    if (line == nullptr || geometry == nullptr || line->getPointsCount() < 2)
        return false;
    const std::size_t n = line->getPointsCount();
    const Point& first = line->getPoint(0);
    const Point& last = line->getPoint(n - 1);
    Point nearFirst;
    Point nearLast;
    if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(first, geometry, nearFirst, false)
        || !CartoKernel::LineStringDistance::cacGeoNearestPoint(last, geometry, nearLast, false))
        return false;
    const double toFirst = pipeLinkSquared(first, nearFirst);
    const double toLast = pipeLinkSquared(last, nearLast);
    if (toFirst < toLast && toFirst <= squaredLimit) {
        end = first;
        neighbour = line->getPoint(1);
        whichEnd = 0;
        return true;
    }
    if (toLast < toFirst && toLast <= squaredLimit) {
        end = last;
        neighbour = line->getPoint(n - 2);
        whichEnd = 1;
        return true;
    }
    return false;
}

bool PipeLinkBuilding::cacNearestListPoint(const Point& point, const PointList& points, Point& nearest)
{
    if (points.empty())
        return false;
    std::size_t best = 0;
    double bestDistance = pipeLinkSquared(point, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = pipeLinkSquared(point, points[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    nearest = points[best];
    return true;
}

bool PipeLinkBuilding::hasEqualPoint(const Point& point, const PointList& points, double squaredTolerance)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (Point::Equal2(point, points[i], squaredTolerance))
            return true;
    return false;
}

bool PipeLinkBuilding::cacCrossPoints(const LineList& lines, PointList& points)
{
    bool added = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (lines[i] == nullptr || lines[j] == nullptr)
                continue;
            Geometries::Geometry* crossing = GeosBridge::GeometryAlgo::intersection(lines[i], lines[j]);
            if (crossing != nullptr && crossing->getGeometryType() == Geometries::GeometryType_Point) {
                points.push_back(*static_cast<const Point*>(crossing));
                added = true;
            }
            Geometries::GeometryFactory::destoryGeometry(crossing);
        }
    return added;
}

} // namespace RefineKernel
} // namespace Vel
