#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

bool LineStringDistance::cacGeoNearestPoint(const Point& point, const Geometry* geometry, Point& nearest,
                                            bool strict)
{
    if (geometry == nullptr)
        return false;
    Geometry* query = GeometryFactory::createPoint(point.getX(), point.getY());
    Geometry* result = GeosBridge::GeometryAlgo::nearestPoints(query, geometry);
    GeometryFactory::destoryGeometry(query);
    if (result == nullptr)
        return false;
    bool found = false;
    if (result->getGeometryType() == Geometries::GeometryType_Point) {
        nearest = *static_cast<const Point*>(result);
        found = true;
    } else if (result->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        // The pair is (query, nearest): the last member away from the query
        // is the answer; none means the point lies on the geometry.
        const auto* points = static_cast<const Geometries::MultiPoint*>(result);
        for (std::uint64_t i = 0; i < points->getCount(); ++i) {
            const Point* member = static_cast<const Point*>(points->getGeometry(i));
            if (!Point::Equal(*member, point, 0)) {
                nearest = *member;
                found = true;
            }
        }
        if (!found && !strict) {
            nearest = point;
            found = true;
        }
    }
    GeometryFactory::destoryGeometry(result);
    return found;
}

bool LineStringDistance::cacNearestPoint(const Point& point, const LineString* line, Point& nearest, bool strict)
{
    return cacGeoNearestPoint(point, line, nearest, strict);
}

bool LineStringDistance::cacNearestPoint(const Point& point, const Geometries::MultiLineString* lines,
                                         Point& nearest, bool strict)
{
    return cacGeoNearestPoint(point, lines, nearest, strict);
}

bool LineStringDistance::cacNearestPoint(const Point& point, Geometries::GeoVectorT<LineString*>& lines,
                                         Point& nearest, LineString*& nearestLine, bool strict)
{
    bool found = false;
    double best = 0;
    for (LineString* line : lines) {
        Point candidate;
        if (!cacGeoNearestPoint(point, line, candidate, strict))
            continue;
        const double d = squaredDistance(point, candidate);
        if (!found || d < best) {
            best = d;
            nearest = candidate;
            nearestLine = line;
            found = true;
        }
    }
    return found;
}

bool LineStringDistance::cacNearestPoint(const Point& point, Geometry* geometry, Point& nearest,
                                         LineString*& nearestLine, bool strict)
{
    if (geometry == nullptr)
        return false;
    Geometries::GeoVectorT<LineString*> lines;
    Algorithm::GeometryUtil::getLineString(geometry, lines);
    return cacNearestPoint(point, lines, nearest, nearestLine, strict);
}

bool LineStringDistance::cacNearestPoint(const Point& point, Geometries::Polygon* polygon, Point& nearest,
                                         LinearRing*& nearestRing, bool strict)
{
    if (polygon == nullptr)
        return false;
    bool found = false;
    double best = 0;
    auto consider = [&](LinearRing* ring) {
        Point candidate;
        if (ring == nullptr || !cacGeoNearestPoint(point, ring, candidate, strict))
            return;
        const double d = squaredDistance(point, candidate);
        if (!found || d < best) {
            best = d;
            nearest = candidate;
            nearestRing = ring;
            found = true;
        }
    };
    consider(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        consider(polygon->getInteriorRing(i));
    return found;
}

bool LineStringDistance::cacNearestPoint(const Point& point, const Geometries::Polygon* polygon, Point& nearest,
                                         bool strict)
{
    LinearRing* ring = nullptr;
    return cacNearestPoint(point, const_cast<Geometries::Polygon*>(polygon), nearest, ring, strict);
}

bool LineStringDistance::sortPointsOnLineString(const LineString* line, Geometries::GeoVectorT<Point>& points,
                                                double tolerance, bool alongLine)
{
    if (line == nullptr || points.empty())
        return false;
    std::vector<std::pair<double, std::size_t> > keys;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double key = 0;
        if (alongLine) {
            int segment = -1;
            if (!Algorithm::GeometryAlgorithm::hitOutline(line, points[i], tolerance, nullptr, &segment, nullptr,
                                                          false, true, true,
                                                          Algorithm::GeometryAlgorithm::GeoALG_ZERO) ||
                segment < 0)
                return false;
            for (int k = 0; k < segment; ++k)
                key += std::sqrt(squaredDistance(line->getPoint(k), line->getPoint(k + 1)));
            key += std::sqrt(squaredDistance(line->getPoint(segment), points[i]));
        } else {
            key = squaredDistance(line->getStart(), points[i]);
        }
        keys.push_back(std::make_pair(key, i));
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    Geometries::GeoVectorT<Point> sorted;
    for (const auto& entry : keys)
        sorted.push_back(points[entry.second]);
    points = sorted;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
