// Line-to-line and line-to-polygon measures.

#include <SpatialCalc/GeoSpatialCaculationComplex.h>

#include "../GeoSpatialCaculation/LineComparisonPoints.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace SpatialCalc {

namespace {

// Measures how lines lie against other lines and polygons, and merges two lines where they run
// close together. The line-pair functions first test their inputs with usable and give a neutral
// result (false, 0 or -1) when a line is null or has fewer than two points. Distances stay squared
// where an order or a limit is enough, and a root is taken where the value itself is averaged or
// returned. Steps that add points to a line work on copies, and the in-place merge writes its
// lines back last, after the point-list merge has succeeded.
typedef GeoSpatialCaculationComplex::PointVector PointVector;
typedef Geometries::Point Point;
typedef GeoSpatialCaculation G;

// Two points are the least the callers need, since they read p[1] and p[n - 2] and walk over
// segments.
bool usable(const Geometries::LineString* line)
{
    return line != nullptr && line->getPointsCount() >= 2;
}

// One axis of IsSunken: true when the travels turn back beyond the ratio.
bool axisSunken(double forward, double backward, double ratio)
{
    // The smaller travel is divided by the larger, so the quotient stays below 1 and the divisor
    // is above zero. Forward 10 and backward 3 give 0.3, which is sunken at ratio 0.25 but not at
    // 0.5.
    if (forward > backward)
        return backward / forward > ratio;
    if (backward > forward)
        return forward / backward > ratio;
    // Equal travels count as sunken whatever the ratio, unless both are zero, meaning no movement
    // on this axis.
    return forward != 0;
}

// Angle at the joint between its neighbours; 0 when a neighbour is the joint.
double jointAngle(const Point& joint, const Point& onA, const Point& onB)
{
    // A zero-length arm has no direction. The 0 returned is the far end from PI, the value of a
    // straight continuation.
    if (onA == joint || onB == joint)
        return 0;
    return Geometries::Vector::Angle(
        Geometries::Vector(onA.getX() - joint.getX(), onA.getY() - joint.getY()),
        Geometries::Vector(onB.getX() - joint.getX(), onB.getY() - joint.getY()));
}

// The points must not be the line's own list, because that list is emptied before they are read.
void replacePoints(Geometries::LineString* line, const PointVector& points)
{
    line->getPoints().clear();
    line->appendPoints(points);
}

} // namespace

// Sums the travel in the plus and minus directions on each axis and compares the two sums. The x
// values 0, 10, 7, 12 give forward 15 and backward 3, a ratio of 0.2. One sunken axis is enough.
bool GeoSpatialCaculationComplex::IsSunken(const PointVector& points, double ratio)
{
    if (points.empty())
        return false;
    double forwardX = 0, backwardX = 0, forwardY = 0, backwardY = 0;
    for (std::uint64_t i = 0; i + 1 < points.size(); ++i) {
        const double dx = points[i + 1].getX() - points[i].getX();
        const double dy = points[i + 1].getY() - points[i].getY();
        if (dx > 0)
            forwardX += dx;
        else
            backwardX -= dx;
        if (dy > 0)
            forwardY += dy;
        else
            backwardY -= dy;
    }
    // At ratio 0 a single step back on an axis that also moves forward is enough.
    if (ratio == 0)
        return (forwardX > 0 && backwardX > 0) || (forwardY > 0 && backwardY > 0);
    if (axisSunken(forwardX, backwardX, ratio))
        return true;
    return axisSunken(forwardY, backwardY, ratio);
}

int GeoSpatialCaculationComplex::LineFirstIndexOfMaxSegment(const LineString* line)
{
    if (!usable(line))
        return -1;
    const PointVector& p = line->getPoints();
    // Starting below zero lets a zero-length segment win, so a line of identical points gives
    // index 0. The strict comparison keeps the first of equals: lengths 2, 5, 5 give 1.
    double best = -1.0;
    int index = -1;
    for (std::uint64_t i = 0; i + 1 < p.size(); ++i) {
        const double s = G::PtDist(p[i], p[i + 1], false);
        if (s > best) {
            best = s;
            index = static_cast<int>(i);
        }
    }
    return index;
}

// Looks for an end of A that coincides with an end of B and where the two lines run nearly
// straight on, within tolerance of PI. The angle is written only where such a joint is found, and
// after a false result it may hold the last angle that failed.
bool GeoSpatialCaculationComplex::IsLineExistExtention(const LineString* a, const LineString* b, double tolerance,
                                                       double& angle)
{
    if (!usable(a) || !usable(b) || a == b)
        return false;
    const PointVector& pa = a->getPoints();
    const PointVector& pb = b->getPoints();
    const std::uint64_t na = pa.size(), nb = pb.size();
    // The joint at A's start, then at A's end.
    const Point* joints[2] = {&pa[0], &pa[na - 1]};
    const Point* neighboursA[2] = {&pa[1], &pa[na - 2]};
    for (int k = 0; k < 2; ++k) {
        const Point& joint = *joints[k];
        const Point* onB = nullptr;
        // If B is closed, both of its ends match the joint and its start is the one used.
        if (joint == pb[0])
            onB = &pb[1];
        else if (joint == pb[nb - 1])
            onB = &pb[nb - 2];
        if (onB == nullptr)
            continue;
        angle = jointAngle(joint, *neighboursA[k], *onB);
        if (angle >= ConstValue::PI - tolerance)
            return true;
    }
    return false;
}

bool GeoSpatialCaculationComplex::IsLineExistExtention(const LineString* a, const LineString* b, double tolerance)
{
    double angle = 0;
    return IsLineExistExtention(a, b, tolerance, angle);
}

// Averages the signed distance from points along the line to the nearest ring, negative inside the
// polygon's area. With start 0, end 1 and count 4 the samples lie at 0, 0.25, 0.5, 0.75 and 1. The
// polygon must not be null.
double GeoSpatialCaculationComplex::AverageDistanceLine2Polygon(const LineString* line, const Polygon* polygon,
                                                                double start, double end, int count, bool insideOnly)
{
    const double step = 1.0 / count;
    if (end < start)
        return 0;
    const std::uint64_t rings = 1 + polygon->getInteriorRingsCount();
    double sum = 0;
    int counted = 0;
    for (double t = start; t <= end; t += step) {
        const Point p = G::PointOnLine(line, t);
        double best = ConstValue::MAXVALUE;
        bool negative = false;
        for (std::uint64_t r = 0; r < rings; ++r) {
            const Geometries::LinearRing* ring =
                r == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(r - 1);
            double s = G::PtDistToLineString(p, ring->getPoints(), false);
            // The sign only carries the inside answer; the size is still the squared distance. A
            // point on the ring skips the containment test.
            const bool inside = s != 0 && ring->containPoint(p);
            if (inside)
                s = -s;
            if (std::fabs(s) < best) {
                best = std::fabs(s);
                // Inside a hole is outside the polygon, so the sign flips for interior rings. A
                // point in a hole, with squared distances 25 to the exterior and 4 to the hole,
                // gives +2.
                negative = r == 0 ? inside : !inside;
            }
            if (s == 0)
                break;
        }
        const double d = negative ? -std::sqrt(best) : std::sqrt(best);
        if (insideOnly && d >= 0)
            continue;
        sum += d;
        ++counted;
        if (step <= 0)
            break;
    }
    return counted == 0 ? 0 : sum / counted;
}

// Samples A's vertices and segment midpoints, so three points give five samples. B's points are
// copied because the foot points are added to the list that is measured against.
double GeoSpatialCaculationComplex::LineAverageDistance(const LineString* a, const LineString* b)
{
    if (!usable(a) || a == b || !usable(b))
        return 0;
    const PointVector& pa = a->getPoints();
    PointVector target = b->getPoints();
    LineComparisonPoints::InsertFootPoints(pa, target);
    double sum = 0;
    int counted = 0;
    auto sample = [&](const Point& p) {
        const double d = LineComparisonPoints::MutualNearestDistance(p, pa, target);
        // A negative distance marks a sample without a usable counterpart, and it stays out of
        // both sum and count.
        if (d >= 0) {
            sum += d;
            ++counted;
        }
    };
    for (std::uint64_t i = 0; i < pa.size(); ++i) {
        sample(pa[i]);
        if (i + 1 < pa.size())
            sample(Point((pa[i].getX() + pa[i + 1].getX()) / 2, (pa[i].getY() + pa[i + 1].getY()) / 2));
    }
    return counted == 0 ? 0 : sum / counted;
}

// Finds the most frequent distance from A to B by grouping samples, and returns the value that
// opened the largest group, not its mean. With count 4 the samples lie at 0, 0.2, 0.4, 0.6 and
// 0.8, so A's end is not sampled.
double GeoSpatialCaculationComplex::LineMainDistance(const LineString* a, const LineString* b, double width,
                                                     int count)
{
    if (!usable(a) || !usable(b))
        return -1;
    std::vector<double> values;
    std::vector<int> counts;
    const int samples = count + 1;
    for (int i = 0; i < samples; ++i) {
        const Point p = G::PointOnLine(a, static_cast<double>(i) / samples);
        const double d = G::PtDistToLineString(p, b->getPoints(), true);
        std::uint64_t k = 0;
        // A value joins the first group whose opening value is within width. With width 1, the
        // distances 5, 5.8, 6.5, 5.2 form groups 5 (three values) and 6.5 (one), so 5 wins; ties
        // go to the earlier group.
        while (k < values.size() && !(std::fabs(values[k] - d) <= width))
            ++k;
        if (k < values.size()) {
            ++counts[k];
        } else {
            values.push_back(d);
            counts.push_back(1);
        }
    }
    double result = -1;
    int most = 0;
    for (std::uint64_t k = 0; k < values.size(); ++k)
        if (counts[k] > most) {
            most = counts[k];
            result = values[k];
        }
    return result;
}

// Returns a fraction of A's length, not a figure out of 100. The walk runs backwards, with farEnd
// holding the high index of the current near run, or -1 between runs.
double GeoSpatialCaculationComplex::LineNearPartPercent(const LineString* a, const LineString* b, double distance)
{
    if (!usable(a) || !usable(b))
        return 0;
    PointVector t = a->getPoints();
    const PointVector& pb = b->getPoints();
    LineComparisonPoints::InsertFootPoints(pb, t);
    const double limit = distance * distance;
    double sum = 0;
    int farEnd = -1;
    for (int i = static_cast<int>(t.size()) - 1; i >= 0; --i) {
        const bool near = G::PtDistToLineString(t[i], pb, false) <= limit;
        if (near && farEnd < 0)
            farEnd = i;
        // The run ended one point higher. If points 1 to 3 of five are near, farEnd is 3 and the
        // stretch from 1 to 3 is added at i = 0.
        if (!near && farEnd >= 0) {
            if (farEnd != i)
                sum += G::LineLength(t, i + 1, farEnd);
            farEnd = -1;
        }
        // A run that reaches the first point meets no far point to end it, so it is added here.
        if (i == 0 && near && farEnd > 0)
            sum += G::LineLength(t, 0, farEnd);
    }
    const double total = G::LineLength(t, 0, -1);
    return total > 0 ? sum / total : 0;
}

bool GeoSpatialCaculationComplex::LineNearPartMerge(const LineString* a, const LineString* b, double distance,
                                                    PointVector& outA, PointVector& outB)
{
    if (!usable(a) || !usable(b))
        return false;
    PointVector ad = a->getPoints();
    PointVector bd = b->getPoints();
    // B is extended first, so the second call already works from the extended list.
    LineComparisonPoints::InsertFootPoints(ad, bd);
    LineComparisonPoints::InsertFootPoints(bd, ad);
    outA = ad;
    outB = bd;
    const double limit = distance * distance;
    bool merged = false;
    // Distances are measured against bd, which stays unmoved while outA and outB change. Earlier
    // moves therefore don't affect later ones, and indices in bd also hold for outB.
    for (int i = static_cast<int>(outA.size()) - 1; i >= 0; --i) {
        const Point p = outA[i];
        Point foot;
        int j = 0;
        const double s = G::PtDistToLineStringP_SegIndex(p, bd, foot, j, false);
        if (!(s < limit))
            continue;
        // Both lines meet halfway: a point at (0,0) with its foot at (0,2) and distance 3 passes
        // as 4 < 9, and both sides move to (0,1).
        const Point middle((p.getX() + foot.getX()) / 2, (p.getY() + foot.getY()) / 2);
        outA[i] = middle;
        // The nearer end of the segment holding the foot is moved, the lower index on a tie.
        const int k = G::PtDist(bd[j], foot, false) > G::PtDist(bd[j + 1], foot, false) ? j + 1 : j;
        outB[k] = middle;
        merged = true;
    }
    return merged;
}

// Without a merge the output pointers and their lines stay as they were. After one, an existing
// output line is refilled and a null pointer receives a new line.
bool GeoSpatialCaculationComplex::LineNearPartMerge(const LineString* a, const LineString* b, double distance,
                                                    LineString*& outA, LineString*& outB)
{
    PointVector ma, mb;
    if (!LineNearPartMerge(a, b, distance, ma, mb))
        return false;
    if (outA != nullptr)
        replacePoints(outA, ma);
    else
        outA = Geometries::GeometryFactory::createLineString(ma);
    if (outB != nullptr)
        replacePoints(outB, mb);
    else
        outB = Geometries::GeometryFactory::createLineString(mb);
    return true;
}

bool GeoSpatialCaculationComplex::LineNearPartMerge(LineString*& a, LineString*& b, double distance)
{
    PointVector ma, mb;
    if (!LineNearPartMerge(static_cast<const LineString*>(a), static_cast<const LineString*>(b), distance, ma, mb))
        return false;
    // Success means both lines passed usable, so neither pointer is null here.
    replacePoints(a, ma);
    replacePoints(b, mb);
    return true;
}

} // namespace SpatialCalc
} // namespace Vel
