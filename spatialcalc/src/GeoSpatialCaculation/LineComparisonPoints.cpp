// Point helpers of the line-to-line measures.

#include "LineComparisonPoints.h"

#include "NearestSearch.h"

namespace Vel {
namespace SpatialCalc {

void LineComparisonPoints::InsertFootPoints(const PointVector& source, PointVector& target)
{
    for (std::uint64_t i = 0; i < source.size(); ++i) {
        Point foot;
        int segment = -1;
        GeoSpatialCaculation::PtDistToLineStringP_SegIndex(source[i], target, foot, segment, false);
        if (segment < 0)
            continue;
        bool present = false;
        for (std::uint64_t j = 0; j < target.size() && !present; ++j)
            present = target[j] == foot;
        if (!present)
            target.insert(target.begin() + (segment + 1), foot);
    }
}

double LineComparisonPoints::MutualNearestDistance(const Point& p, const PointVector& line, const PointVector& target)
{
    Point nearest;
    int segment = 0;
    const double d = GeoSpatialCaculation::PtDistToLineStringP_SegIndex(p, target, nearest, segment, true);
    if (target.size() < 2 || (nearest != target.front() && nearest != target.back()))
        return d;
    // Measured onto an end of target: it counts only when p is the point of
    // line nearest to that end, so overhanging parts give no distance.
    Point back;
    GeoSpatialCaculation::PtDistToLineStringP_SegIndex(nearest, line, back, segment, true);
    return back == p ? d : -1;
}

LineComparisonPoints::Point LineComparisonPoints::NearestDistinctPoint(const Point& p, const PointVector& points)
{
    double best = NearestSearch::kNone;
    Point nearest(ConstValue::MAXVALUE, ConstValue::MAXVALUE);
    for (std::uint64_t i = 0; i < points.size(); ++i) {
        if (points[i] == p)
            continue;
        const double d = GeoSpatialCaculation::PtDist(p, points[i], true);
        if (best > d) {
            best = d;
            nearest = Point(points[i].getX(), points[i].getY());
        }
    }
    return nearest;
}

} // namespace SpatialCalc
} // namespace Vel
