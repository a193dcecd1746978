// Cutting the tips of acute corners across by a segment of the cut length.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairSteps.h"

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <cmath>

namespace Vel {
namespace SpatialCalc {

namespace {

using Repair::Point;
using Repair::PointVector;
typedef GeoSpatialCaculation G;

constexpr int kMaxHalvings = 100;

// The cut of squared length cut2 across the tip at cur between the legs to
// next and prev: the points that replace the tip, in line order (the
// prev-side point first); one point when the equal-length base is short.
PointVector cutTip(const Point& prev, const Point& cur, const Point& next, double cut2)
{
    const double d1 = G::PtDist(cur, next, true);
    const double d2 = G::PtDist(cur, prev, true);
    // Make the legs equally long by shortening the longer one.
    const bool prevLonger = d2 > d1;
    Point farNext = prevLonger ? next : G::PointExtend(next, cur, -d2);
    Point farPrev = prevLonger ? G::PointExtend(prev, cur, -d1) : prev;
    PointVector out;
    if (G::PtDist(farNext, farPrev, false) <= cut2) {
        out.push_back(prevLonger ? farPrev : farNext);
        return out;
    }
    // Bisection between the tip and the equal-length base.
    Point nearNext = cur;
    Point nearPrev = cur;
    Point p1 = cur;
    Point p2 = cur;
    for (int k = 0; k < kMaxHalvings; ++k) {
        p1 = G::PointCenter(farNext, nearNext);
        p2 = G::PointCenter(farPrev, nearPrev);
        const double dd = G::PtDist(p1, p2, false);
        if (std::fabs(dd - cut2) <= ConstValue::ZERO)
            break;
        if (dd < cut2) {
            nearNext = p1;
            nearPrev = p2;
        } else {
            farNext = p1;
            farPrev = p2;
        }
    }
    out.push_back(p2);
    out.push_back(p1);
    return out;
}

} // namespace

bool LineStringRepairClass::DealAcute(LineString*& line) const
{
    if (line == nullptr || line->getPointsCount() < 3 || acuteAngleLimit <= 0 || acuteCutLenLimit <= 0)
        return false;
    Repair::CopyOnWrite points(static_cast<const LineString*>(line)->getPoints());
    const int first = line->getGeometryType() == Geometries::GeometryType_LineString ? 1 : 0;
    const double cut2 = acuteCutLenLimit * acuteCutLenLimit;
    const int count = static_cast<int>(points.read().size());
    bool met = false;
    // Downwards: a change at k shifts only the vertices above it.
    for (int k = count - 2; k >= first; --k) {
        const PointVector& r = points.read();
        const Point cur = r[k];
        const Point next = r[k + 1];
        const Point prev = k == 0 ? r[r.size() - 2] : r[k - 1];
        const double angle = G::LinesAngle(cur, next, prev);
        if (!(angle > ConstValue::ZERO && angle < acuteAngleLimit))
            continue;
        met = true;
        PointVector& v = points.write();
        if (G::PtDist(next, prev, false) <= cut2) {
            v.erase(v.begin() + k);
        } else {
            const PointVector cut = cutTip(prev, cur, next, cut2);
            v[k] = cut.back();
            if (cut.size() == 2)
                v.insert(v.begin() + k, cut.front());
        }
        // Vertex 0 of a ring is also its closing vertex.
        if (k == 0)
            v.back() = v.front();
    }
    return met && Repair::writeBackKeepingShape(line, points.read());
}

} // namespace SpatialCalc
} // namespace Vel
