// Parallel (offset) lines at a constant or linearly changing distance, and
// line buffers built from the two parallel lines with square ends. One corner
// construction over the vertex list does all the work.

#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include "LineComparisonPoints.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace SpatialCalc {

using Geometries::GeometryFactory;

namespace {

// The sharp-angle limit the buffer joins use (about ten degrees).
const double kBufferSharpLimit = 0.17453;

typedef GeoSpatialCaculation GSC;

GSC::Point offsetPoint(const GSC::Point& p, const GSC::Point& a, const GSC::Point& b, double d)
{
    GSC::Point out;
    GSC::PPLDN(p, a, b, out, d);
    return out;
}

// Offset distance at every vertex: constant, or running by length from the
// start to the end distance.
std::vector<double> vertexDistances(const GSC::PointVector& p, double startD, double endD)
{
    std::vector<double> d(p.size(), startD);
    if (startD == endD)
        return d;
    const double rate = std::fabs(endD - startD) / GSC::LineLength(p, 0, -1);
    for (std::size_t k = 0; k + 1 < p.size(); ++k) {
        const double step = rate * GSC::PtDist(p[k], p[k + 1], true);
        d[k + 1] = endD > startD ? d[k] + step : d[k] - step;
    }
    return d;
}

} // namespace

void GeoSpatialCaculation::ParrallLine(const Point& p1, const Point& p2, Point& out1, Point& out2, double d)
{
    GradientParrallLine(p1, p2, out1, out2, d, d);
}

void GeoSpatialCaculation::GradientParrallLine(const Point& p1, const Point& p2, Point& out1, Point& out2,
                                               double d1, double d2)
{
    PPLDN(p1, p1, p2, out1, d1);
    PPLDN(p2, p1, p2, out2, d2);
}

GeoSpatialCaculation::PointVector GeoSpatialCaculation::GradientParrallLine_P(const PointVector& points,
                                                                              double startD, double endD,
                                                                              double limit)
{
    PointVector result;
    if (points.size() < 2)
        return result;
    const PointVector p = GeoSpatialEdit::RemoveEqualPoint_P(points);
    const std::size_t n = p.size();
    if (n < 2)
        return result;
    if (n == 2) {
        result.push_back(offsetPoint(p[0], p[0], p[1], startD));
        result.push_back(offsetPoint(p[1], p[0], p[1], endD));
        return result;
    }
    const std::vector<double> d = vertexDistances(p, startD, endD);
    PointVector corner;
    PointVector cut;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Point& prev = p[i - 1];
        const Point& cur = p[i];
        const Point& next = p[i + 1];
        Point a1, a2;
        if (result.empty()) {
            a1 = offsetPoint(prev, prev, cur, d[i - 1]);
            a2 = offsetPoint(cur, prev, cur, d[i]);
        } else {
            a1 = result[result.size() - 2];
            a2 = result.back();
        }
        const Point b1 = offsetPoint(cur, cur, next, d[i]);
        const Point b2 = offsetPoint(next, cur, next, d[i + 1]);
        const Point e1 = PointExtend(a1, a2, std::fabs(d[i]));
        const Point e2 = PointExtend(b2, b1, std::fabs(d[i + 1]));

        corner.clear();
        if (GetIntersectPoint(a1, a2, b1, b2, cut)) {
            corner.push_back(cut[0]);
        } else if (limit > LinesAngle(cur, prev, next)) {
            // Sharp corner: cut it where the extended pieces meet, or by the
            // two extension ends.
            if (GetIntersectPoint(a2, e1, b1, e2, cut)) {
                corner.push_back(cut[0]);
            } else {
                corner.push_back(e1);
                corner.push_back(e2);
            }
        } else if (IsLinesParallel(a1, a2, b1, b2)) {
            corner.push_back(e1);
            corner.push_back(e2);
        } else {
            Point mitre;
            BeelinesIntersectPoint(a1, a2, b1, b2, mitre);
            corner.push_back(mitre);
        }

        if (result.empty()) {
            result.push_back(a1);
            for (const Point& c : corner)
                result.push_back(c);
        } else {
            result.back() = corner[0];
            if (corner.size() > 1)
                result.push_back(corner[1]);
        }
        result.push_back(b2);
    }
    return result;
}

GeoSpatialCaculation::PointVector GeoSpatialCaculation::GradientParrallLine_P(const LineString* line,
                                                                              double startD, double endD,
                                                                              double limit)
{
    if (!line)
        return PointVector();
    return GradientParrallLine_P(line->getPoints(), startD, endD, limit);
}

GeoSpatialCaculation::LineString* GeoSpatialCaculation::GradientParrallLine_L(const PointVector& points,
                                                                              double startD, double endD,
                                                                              double limit)
{
    PointVector result = GradientParrallLine_P(points, startD, endD, limit);
    if (result.size() < 2)
        return nullptr;
    return GeometryFactory::createLineString(std::move(result));
}

GeoSpatialCaculation::LineString* GeoSpatialCaculation::GradientParrallLine_L(const LineString* line,
                                                                              double startD, double endD,
                                                                              double limit)
{
    if (!line)
        return nullptr;
    return GradientParrallLine_L(line->getPoints(), startD, endD, limit);
}

GeoSpatialCaculation::PointVector GeoSpatialCaculation::ParrallLine_P(const PointVector& points, double d,
                                                                      double limit)
{
    return GradientParrallLine_P(points, d, d, limit);
}

GeoSpatialCaculation::PointVector GeoSpatialCaculation::ParrallLine_P(const LineString* line, double d,
                                                                      double limit)
{
    return GradientParrallLine_P(line, d, d, limit);
}

GeoSpatialCaculation::LineString* GeoSpatialCaculation::ParrallLine_L(const PointVector& points, double d,
                                                                      double limit)
{
    return GradientParrallLine_L(points, d, d, limit);
}

GeoSpatialCaculation::LineString* GeoSpatialCaculation::ParrallLine_L(const LineString* line, double d,
                                                                      double limit)
{
    return GradientParrallLine_L(line, d, d, limit);
}

namespace {

// The first vertex from an end inward that differs from it (the end itself
// when none does).
GSC::Point neighbourOfEnd(const GSC::PointVector& side, bool fromStart)
{
    const GSC::Point& end = fromStart ? side.front() : side.back();
    for (std::size_t k = 1; k < side.size(); ++k) {
        const GSC::Point& p = fromStart ? side[k] : side[side.size() - 1 - k];
        if (!(p == end))
            return p;
    }
    return end;
}

// Square ends: each end moved on by d along the direction from the vertex
// next to it, taken from the list before capping. (The nearest vertex of the
// whole list would turn the cap of a line that comes back past its own
// end sideways or into the line.)
GSC::PointVector capEnds(const GSC::PointVector& side, double d)
{
    const GSC::Point first = side.front();
    const GSC::Point last = side.back();
    const GSC::Point startCap = GSC::PointExtend(neighbourOfEnd(side, true), first, d);
    const GSC::Point endCap = GSC::PointExtend(neighbourOfEnd(side, false), last, d);
    GSC::PointVector capped;
    capped.reserve(side.size() + 2);
    capped.push_back(startCap);
    for (const GSC::Point& p : side)
        capped.push_back(p);
    capped.push_back(endCap);
    return capped;
}

} // namespace

namespace {

// GEOS's buffer of the line with the same square ends and mitred joins,
// cut back where the parallel lines' corners turn to bevels (inner angles
// below the sharp limit, whose mitre reaches d / sin(limit / 2)): the
// outline of a line whose two parallel lines overlap in a tight bend or a
// loop, where the ring of the two crosses itself or misses the line. Null
// when GEOS gives no single polygon.
GSC::Polygon* squareEndedBuffer(const GSC::LineString* line, double d)
{
    const int kQuadrantSegments = 8;
    const int kSquareEnds = 3;
    const int kMitreJoins = 2;
    Geometries::Geometry* buffer = GeosBridge::GeometryAlgo::buffer(line, d, kQuadrantSegments, kSquareEnds,
        kMitreJoins, 1.0 / std::sin(kBufferSharpLimit / 2.0));
    if (buffer != nullptr && buffer->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<GSC::Polygon*>(buffer);
    GeometryFactory::destoryGeometry(buffer);
    return nullptr;
}

} // namespace

GeoSpatialCaculation::Polygon* GeoSpatialCaculation::BufferLineString(const LineString* line, double d)
{
    if (!line)
        return nullptr;
    const PointVector left = GradientParrallLine_P(line->getPoints(), d, d, kBufferSharpLimit);
    if (left.size() < 2)
        return nullptr;
    const PointVector right = GradientParrallLine_P(line->getPoints(), -d, -d, kBufferSharpLimit);
    if (right.size() < 2)
        return nullptr;
    const PointVector leftCapped = capEnds(left, d);
    const PointVector rightCapped = capEnds(right, d);
    PointVector ring;
    ring.reserve(leftCapped.size() + rightCapped.size() + 1);
    for (const Point& p : leftCapped)
        ring.push_back(p);
    for (auto it = rightCapped.rbegin(); it != rightCapped.rend(); ++it)
        ring.push_back(*it);
    ring.push_back(leftCapped.front());
    Polygon* polygon = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true);
    // A ring that crosses itself, or cuts a sharp bend of the line off its
    // own buffer, is no buffer: GEOS draws that one.
    if (!(d > 0.0)
        || (GeosBridge::GeometryAlgo::isValid(polygon) == 1 && GeosBridge::GeometryAlgo::covers(polygon, line)))
        return polygon;
    Polygon* rebuilt = squareEndedBuffer(line, d);
    if (rebuilt == nullptr)
        return polygon;
    GeometryFactory::destoryGeometry(polygon);
    return rebuilt;
}

} // namespace SpatialCalc
} // namespace Vel
