#pragma once

// Fixtures of the right-angle simplifier's tests: rings built from corner
// lists, outlines with a rectangular bump or notch, regular polygons, and
// access to the simplifier's private edits.

#include <CartoOps/building/RectPolygonSimplify.h>

#include "../../../src/building/RectPolygonSimplify/LineRoutines.h"

#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

class RectPolygonSimplifyTestAccess {
public:
    using Info = RectPolygonSimplify::SimplifyPointInfo;
    static void update(const RectPolygonSimplify& s, Geometries::LineString* line, Info& info)
    {
        s.updateLineString(line, info);
    }
    static unsigned char acute(const RectPolygonSimplify& s, Geometries::LineString* line, Info& info, double limit)
    {
        return s.isAcuteLineString(line, info, limit);
    }
    static void micro(const RectPolygonSimplify& s, Geometries::LineString*& line, int first, int last,
        bool firstCorner, double ring)
    {
        s.dealVShapeMicro(line, first, last, line->getPoint(firstCorner ? first + 1 : last - 1), firstCorner, ring);
    }
    static bool uScan(const RectPolygonSimplify& s, Geometries::LineString*& line, bool enlarge)
    {
        return s.dealUShapeScan(line, enlarge) == RectPolygonSimplify::UScan::Changed;
    }
    // The four-unit record of the unit at vertex i of the line (forward).
    static bool fourUnit(const RectPolygonSimplify& s, Geometries::LineString* line, int i, bool flag, Info& info)
    {
        std::unique_ptr<Geometries::LineString, void (*)(const Geometries::Geometry*)> reversed(
            Geometries::GeometryFactory::createLineString(line->getPoints()), &Geometries::GeometryFactory::destoryGeometry);
        reversed->reverse();
        Geometries::Point p0, p1, p2, p3;
        info.forward = 1;
        RectPolygonSimplify::cacZShapePointUnit(p0, p1, p2, p3, info.index0, info.index1, info.index2, info.index3,
            RectLine::isClosedLine(line), line, i, line->getPointsCount());
        return s.processFourUnit(line, reversed.get(), static_cast<std::uint64_t>(i), flag, info);
    }
    static void window(const Geometries::LineString* line, int i, int idx[4])
    {
        Geometries::Point p0, p1, p2, p3;
        RectPolygonSimplify::cacZShapePointUnit(p0, p1, p2, p3, idx[0], idx[1], idx[2], idx[3],
            RectLine::isClosedLine(line), line, i, line->getPointsCount());
    }
    // The step pass with every line kept as contiguous points.
    static bool contiguousSteps(const RectPolygonSimplify& s, Geometries::LineString*& line)
    {
        return s.dealZShapeRect3(line, true, false);
    }
    static bool concaveSteps(const RectPolygonSimplify& s, Geometries::LineString*& line)
    {
        return s.dealZShapeRectConcave(line);
    }
    static bool legSteps(const RectPolygonSimplify& s, Geometries::LineString*& line) { return s.dealZShapeRect(line); }
    static bool slantedSteps(const RectPolygonSimplify& s, Geometries::LineString*& line)
    {
        return s.dealZShapeNoRect(line);
    }

    // The slide with a tree of the given positions as the old vertices.
    static void slide(const RectPolygonSimplify& s, Geometries::LineString*& line,
        const std::vector<Geometries::Point>& old)
    {
        RectPolygonSimplify::VertexTree tree;
        for (std::size_t i = 0; i < old.size(); ++i) {
            double at[2] = {old[i].getX(), old[i].getY()};
            tree.insertRect(at, at, i);
        }
        s.slideAcuteVertices(line, tree);
    }
};

} // namespace CartoKernel
} // namespace Vel

namespace RectTests {

using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Points = std::vector<Point>;

struct LineDeleter {
    void operator()(LineString* line) const { GeometryFactory::destoryGeometry(line); }
};
using OwnedLine = std::unique_ptr<LineString, LineDeleter>;

// A line through the points; closed by repeating the first one.
inline LineString* makeLine(const Points& points, bool close)
{
    Vel::Geometries::GeoVectorT<Point> list;
    for (const Point& p : points)
        list.push_back(p);
    if (close && !points.empty())
        list.push_back(points.front());
    return GeometryFactory::createLineString(list);
}

inline Points pointsOf(const LineString* line)
{
    Points out;
    if (line != nullptr)
        for (const Point& p : line->getPoints())
            out.push_back(p);
    return out;
}

inline double areaOf(const LineString* line)
{
    return Vel::CartoKernel::RectLine::cacPointsArea(line->getPoints(), line->getPointsCount());
}

// Counter-clockwise w x h rectangle at the origin with, on its top edge, a
// rectangle of bw x bh whose left side stands at x = bx: a bump for bh > 0,
// a notch for bh < 0.
inline Points rectWithBump(double w, double h, double bx, double bw, double bh)
{
    Points p{{0, 0}, {w, 0}, {w, h}};
    if (bw > 0.0) {
        p.push_back({bx + bw, h});
        p.push_back({bx + bw, h + bh});
        p.push_back({bx, h + bh});
        p.push_back({bx, h});
    }
    p.push_back({0, h});
    return p;
}

inline Points regularPolygon(int n, double radius)
{
    Points p;
    for (int k = 0; k < n; ++k)
        p.push_back({radius * std::cos(2 * M_PI * k / n), radius * std::sin(2 * M_PI * k / n)});
    return p;
}

// A staircase of `steps` steps about `step` high and wide (each run and
// rise widened by a repeating share of `jitter`), up to the right and back
// along two long edges; open, its first point not repeated.
inline Points stairSteps(int steps, double step, double jitter)
{
    Points points;
    double x = 0.0, y = 0.0;
    for (int k = 0; k < steps; ++k) {
        points.push_back({x, y});
        x += step * (1.0 + jitter * ((k * 7) % 5) / 4.0);
        points.push_back({x, y});
        y += step * (1.0 + jitter * ((k * 3) % 4) / 3.0);
    }
    points.push_back({x, y});
    points.push_back({0, y});
    return points;
}

inline bool samePoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].getX() - b[i].getX()) > 1e-9 || std::fabs(a[i].getY() - b[i].getY()) > 1e-9)
            return false;
    return true;
}

} // namespace RectTests
