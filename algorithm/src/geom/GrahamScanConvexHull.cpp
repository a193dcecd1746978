#include <Algorithm/geom/GrahamScanConvexHull.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::Point;

namespace {

// Turns and near-duplicates below this are treated as zero.
const double HULL_TOLERANCE = 1e-12;
const double DEGREES_PER_RADIAN = 57.29577951308232;

struct HullRecord {
    double x;
    double y;
    double angle;
};

// Polar angle of (dx, dy) in degrees, 0 <= angle < 360, quadrant by
// quadrant so that the axes get exact values; 0 for the pivot itself.
double polarAngle(double dx, double dy)
{
    if (dx > 0.0 && dy > 0.0)
        return std::atan(dy / dx) * DEGREES_PER_RADIAN;
    if (dx < 0.0 && dy > 0.0)
        return 90.0 + std::atan(-dx / dy) * DEGREES_PER_RADIAN;
    if (dx < 0.0 && dy < 0.0)
        return 180.0 + std::atan(dy / dx) * DEGREES_PER_RADIAN;
    if (dx > 0.0 && dy < 0.0)
        return 270.0 + std::atan(-dx / dy) * DEGREES_PER_RADIAN;
    if (dx == 0.0 && dy > 0.0)
        return 90.0;
    if (dx < 0.0 && dy == 0.0)
        return 180.0;
    if (dx == 0.0 && dy < 0.0)
        return 270.0;
    return 0.0;
}

// Lowest y, then lowest x; the first of exact duplicates.
std::size_t findPivot(const std::vector<HullRecord>& records)
{
    std::size_t pivot = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const HullRecord& r = records[i];
        const HullRecord& p = records[pivot];
        if (r.y < p.y || (r.y == p.y && r.x < p.x))
            pivot = i;
    }
    return pivot;
}

// Orders the records after the pivot by angle, then by distance from the
// pivot. Points that coincide within the tolerance may come in any order
// (the scan drops all but one of them); ordering them by distance keeps
// the comparison a strict weak order.
void sortByAngle(std::vector<HullRecord>& records)
{
    const HullRecord pivot = records.front();
    for (std::size_t i = 1; i < records.size(); ++i)
        records[i].angle = polarAngle(records[i].x - pivot.x, records[i].y - pivot.y);
    std::sort(records.begin() + 1, records.end(), [&pivot](const HullRecord& a, const HullRecord& b) {
        if (a.angle != b.angle)
            return a.angle < b.angle;
        const double da = (a.x - pivot.x) * (a.x - pivot.x) + (a.y - pivot.y) * (a.y - pivot.y);
        const double db = (b.x - pivot.x) * (b.x - pivot.x) + (b.y - pivot.y) * (b.y - pivot.y);
        return da < db;
    });
}

// Keeps only left turns; right turns and turns within the tolerance pop.
void scan(const std::vector<HullRecord>& records, GeoVectorT<Point>& hull)
{
    std::vector<HullRecord> stack;
    stack.reserve(records.size());
    stack.push_back(records[0]);
    stack.push_back(records[1]);
    for (std::size_t i = 2; i < records.size(); ++i) {
        const HullRecord& p = records[i];
        while (stack.size() >= 2) {
            const HullRecord& t = stack[stack.size() - 1];
            const HullRecord& b = stack[stack.size() - 2];
            const double cross = (t.x - b.x) * (p.y - b.y) - (p.x - b.x) * (t.y - b.y);
            if (cross < 0.0 || std::fabs(cross) <= HULL_TOLERANCE)
                stack.pop_back();
            else
                break;
        }
        stack.push_back(p);
    }
    hull.reserve(stack.size());
    for (const HullRecord& r : stack)
        hull.push_back(Point(r.x, r.y));
}

void grahamScan(std::vector<HullRecord>& records, GeoVectorT<Point>& hull)
{
    const std::size_t pivot = findPivot(records);
    std::swap(records[0], records[pivot]);
    sortByAngle(records);
    scan(records, hull);
}

} // namespace

bool GrahamScanConvexHull::operator()(const GeoVectorT<Point>& points, GeoVectorT<Point>& hull) const
{
    hull.clear();
    if (points.size() <= 3) {
        for (std::size_t i = 0; i < points.size(); ++i)
            hull.push_back(points[i]);
        return true;
    }
    std::vector<HullRecord> records;
    records.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        records.push_back({points[i].getX(), points[i].getY(), 0.0});
    grahamScan(records, hull);
    return true;
}

bool GrahamScanConvexHull::operator()(GeoVectorT<const Point*>& points, GeoVectorT<Point>& hull) const
{
    hull.clear();
    if (points.size() <= 3) {
        for (std::size_t i = 0; i < points.size(); ++i)
            hull.push_back(*points[i]);
        return true;
    }
    std::vector<HullRecord> records;
    records.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        records.push_back({points[i]->getX(), points[i]->getY(), 0.0});
    grahamScan(records, hull);
    return true;
}

} // namespace Algorithm
} // namespace Vel
