#pragma once

// Shared steps of the line repair passes: the point clean-up, vertex
// convexity on a working copy of the points, writing a copy back, and the
// guard that ends a pass whose replacements stop making progress.

#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/LineStringRepairClass.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace SpatialCalc {
namespace Repair {

typedef Geometries::Point Point;
typedef Geometries::GeoVectorT<Geometries::Point> PointVector;
typedef Geometries::LineString LineString;

inline bool isRing(const LineString* line)
{
    return line->getGeometryType() == Geometries::GeometryType_LinearRing;
}

inline bool samePoints(const PointVector& a, const PointVector& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}

inline void writeBack(LineString* line, const PointVector& points)
{
    line->clear(true);
    line->appendPoints(points);
}

// Whether the points still make the line what it is: any points an open
// line, three distinct corners or more a ring (fewer hold no area).
inline bool keepsShape(const LineString* line, const PointVector& points)
{
    return !isRing(line) || Algorithm::GeometryUtil::countRingVertices(points) >= 3;
}

// Writes the points of a pass back, unless they would leave a ring fewer
// than three distinct corners: the ring then stays as it was. True when
// written.
inline bool writeBackKeepingShape(LineString* line, const PointVector& points)
{
    if (!keepsShape(line, points))
        return false;
    writeBack(line, points);
    return true;
}

// The larger of two lengths over the smaller; +inf when the smaller is 0.
double lengthRatio(double a, double b);

// Near points (near >= 0), spikes (deflection 3.0 or more) and, for an angle
// of 0 or more, smooth corners. Negative length and area limits mean none.
// A ring is closed first and emptied when two points or fewer remain; an
// open line keeps at least its two end points. True when the line changed.
bool cleanLinePoints(LineString* line, double near, double angle, double length, double area);

enum class BendKind { USunken, VSunken, UConvax, VConvax };

// One bend pass. cleaned, when given, carries between passes whether the
// line is known to be left as it is by the clean-up (it was cleaned without
// change and not touched since), so that the clean-up is not repeated.
void dealBends(const LineStringRepairClass& repair, LineString* line, BendKind kind, bool isInnerRing,
               bool* cleaned);

// GeoSpatialCaculation::PointConvexity of a vertex of a point list, with the
// ring orientation taken once instead of at every call.
class VertexConvexity {
public:
    VertexConvexity(const PointVector& points, bool ring)
        : m_points(points), m_ring(ring), m_clockwise(!ring || !Geometries::LinearRing::isCounterclockwise(points))
    {
    }
    int operator()(int i) const
    {
        const int n = static_cast<int>(m_points.size());
        if (m_ring) {
            if (n < 3)
                return 0;
            if (i == 0 || i == n - 1)
                return GeoSpatialCaculation::PointConvexity(m_points[0], m_points[n - 2], m_points[1], m_clockwise);
        } else if (i <= 0 || i >= n - 1) {
            return 0;
        }
        return GeoSpatialCaculation::PointConvexity(m_points[i], m_points[i - 1], m_points[i + 1], m_clockwise);
    }

private:
    const PointVector& m_points;
    bool m_ring;
    bool m_clockwise;
};

// The points of a line, read in place and copied on the first change.
class CopyOnWrite {
public:
    explicit CopyOnWrite(const PointVector& original) : m_read(&original) {}
    CopyOnWrite(const CopyOnWrite&) = delete;
    CopyOnWrite& operator=(const CopyOnWrite&) = delete;

    const PointVector& read() const { return *m_read; }
    PointVector& write()
    {
        if (!m_copied) {
            m_copy = *m_read;
            m_read = &m_copy;
            m_copied = true;
        }
        return m_copy;
    }
    bool copied() const { return m_copied; }

private:
    const PointVector* m_read;
    PointVector m_copy;
    bool m_copied = false;
};

// Ends a pass whose replacements stop shortening the line: a replacement
// that changes nothing would be found again at once, and replacements that
// keep or grow the point count (a moved apex, an arc turned into a
// rectangle) are allowed only as many times in a row as the line has points.
class ProgressGuard {
public:
    explicit ProgressGuard(std::size_t points) : m_allowance(points) {}
    // Whether the pass may go on after a replacement from before to after.
    bool goOn(const PointVector& before, const PointVector& after)
    {
        if (after.size() >= before.size() && samePoints(before, after))
            return false;
        return goOn(before.size(), after.size());
    }
    // The same for a replacement known to have changed the line.
    bool goOn(std::size_t before, std::size_t after)
    {
        if (after < before) {
            m_unshortened = 0;
            return true;
        }
        return ++m_unshortened <= m_allowance;
    }

private:
    std::size_t m_allowance;
    std::size_t m_unshortened = 0;
};

} // namespace Repair
} // namespace SpatialCalc
} // namespace Vel
