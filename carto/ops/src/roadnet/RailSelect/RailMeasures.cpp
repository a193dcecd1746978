/*
 * Measures how close two railway lines run and how the arcs at a topology node line up, as plain
 * numbers that the selection passes compare with their tolerances. The distance functions sample
 * points along one line and hand them to perpendicularDistance against the other, whose negative
 * result means that no perpendicular foot was found. The direction functions read an arc outward
 * from a given node, and passThroughValue combines them to tell whether the remaining arcs still
 * run straight on at both ends of an arc. Nothing is stored between calls and no arc is changed,
 * so results depend only on the current topology.
 */
#include <CartoOps/roadnet/RailSelect/RailMeasures.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {
namespace RailMeasures {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Samples per line. withinDistance divides by one less, giving steps of 0.02 from 0 to 1 with both
// ends included; meanMutualDistance divides by 51 and stops at 50/51, short of the end.
constexpr int kRailSamples = 51;
constexpr double kRailCollinear = 1e-8;
constexpr double kRailPi = 3.14159265358979323846;

Point railSample(const LineString& line, double fraction)
{
    return SpatialCalc::GeoSpatialCaculation::PointOnLine(&line, fraction);
}

// The vertex of the arc `steps` vertices away from the node's end, or its
// far end when the arc is shorter.
const Point& railVertexFrom(const TopoArc& arc, const TopoNode& node, std::size_t steps)
{
    // The arc needs at least one point: the count is unsigned, so count - 1 would wrap on an empty
    // arc.
    const std::size_t count = arc.getPointsCount();
    const std::size_t k = std::min(steps, count - 1);
    return arc.getStartNode() == &node ? arc.getPoint(k) : arc.getPoint(count - 1 - k);
}

double railAngleBetween(const Point& at, const Point& a, const Point& b)
{
    const double first = std::atan2(a.getY() - at.getY(), a.getX() - at.getX());
    const double second = std::atan2(b.getY() - at.getY(), b.getX() - at.getX());
    double difference = std::fabs(first - second);
    // Both angles lie in [-pi, pi], so their gap can reach 2 pi. Folding keeps the result in [0,
    // pi]: 3.0 and -3.0 differ by 6.0, which becomes about 0.28.
    if (difference > kRailPi)
        difference = 2.0 * kRailPi - difference;
    return difference;
}

} // namespace

// Smallest distance from the point to a foot that falls on a segment, or -1 when no segment has
// one; distances to vertices are not used instead. For the segment (0,0)-(10,0), the point (3,4)
// gives t = 0.3, foot (3,0) and distance 4, while (12,4) gives foot (12,0), beyond the end, and so
// -1.
double perpendicularDistance(const Point& point, const LineString& line)
{
    double best = -1.0;
    const std::size_t count = line.getPointsCount();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Point& a = line.getPoint(i);
        const Point& b = line.getPoint(i + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double squared = dx * dx + dy * dy;
        // A repeated vertex makes a segment without direction, and t would divide by zero.
        if (!(squared > 0.0))
            continue;
        const double t = ((point.getX() - a.getX()) * dx + (point.getY() - a.getY()) * dy) / squared;
        const double fx = a.getX() + t * dx;
        const double fy = a.getY() + t * dy;
        const double cross = (fx - a.getX()) * dy - (fy - a.getY()) * dx;
        if (std::fabs(cross) > kRailCollinear)
            continue;
        // t is not clamped, so this box test is what rejects feet beyond the segment's ends; the
        // slack keeps feet that rounding pushes just past a vertex.
        if (fx < std::min(a.getX(), b.getX()) - kRailCollinear || fx > std::max(a.getX(), b.getX()) + kRailCollinear
            || fy < std::min(a.getY(), b.getY()) - kRailCollinear
            || fy > std::max(a.getY(), b.getY()) + kRailCollinear)
            continue;
        const double d = std::hypot(point.getX() - fx, point.getY() - fy);
        if (best < 0.0 || d < best)
            best = d;
    }
    return best;
}

double meanMutualDistance(const LineString& a, const LineString& b)
{
    double sums[2] = {0.0, 0.0};
    int counts[2] = {0, 0};
    const LineString* from[2] = {&a, &b};
    const LineString* to[2] = {&b, &a};
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < kRailSamples; ++i) {
            const double d =
                perpendicularDistance(railSample(*from[side], static_cast<double>(i) / kRailSamples), *to[side]);
            if (d >= 0.0) {
                sums[side] += d;
                ++counts[side];
            }
        }
    // At least one line must have 26 of its 51 samples with a foot on the other. This also
    // guarantees that when one count is zero below, the other is not, so neither division is by
    // zero.
    if (2 * counts[0] < kRailSamples && 2 * counts[1] < kRailSamples)
        return kNoMutualDistance;
    if (counts[0] == 0)
        return sums[1] / counts[1];
    if (counts[1] == 0)
        return sums[0] / counts[0];
    // Each side is averaged first, so both lines weigh the same even when their counts differ.
    return (sums[0] / counts[0] + sums[1] / counts[1]) / 2.0;
}

double midpointDistance(const LineString& a, const LineString& b)
{
    return (perpendicularDistance(railSample(a, 0.5), b) + perpendicularDistance(railSample(b, 0.5), a)) / 2.0;
}

bool withinDistance(const LineString& a, const LineString& b, double distance)
{
    const LineString* from[2] = {&a, &b};
    const LineString* to[2] = {&b, &a};
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < kRailSamples; ++i)
            if (perpendicularDistance(railSample(*from[side], static_cast<double>(i) / (kRailSamples - 1)),
                                      *to[side])
                > distance)
                return false;
    return true;
}

// Angle in radians of the arc at the node: pointing away from it when leaving, otherwise the
// heading of travel arriving along the arc. Gives 0.0 if no vertex differs from the node's point.
double directionAt(const TopoArc& arc, const TopoNode& node, bool leaving)
{
    const std::size_t count = arc.getPointsCount();
    const bool fromStart = arc.getStartNode() == &node;
    const Point& at = node.getPoint();
    for (std::size_t k = 1; k < count; ++k) {
        const Point& p = fromStart ? arc.getPoint(k) : arc.getPoint(count - 1 - k);
        // A vertex lying on the node has no direction from it, so the next one is tried.
        if (p == at)
            continue;
        const double angle = std::atan2(p.getY() - at.getY(), p.getX() - at.getX());
        if (leaving)
            return angle;
        // Turns the angle by pi towards zero, which keeps it within [-pi, pi] as the folding in
        // straightThrough expects. An arc lying due west has angle pi and arrives with heading 0,
        // the same as an arc leaving due east.
        return angle > 0.0 ? angle - kRailPi : angle + kRailPi;
    }
    return 0.0;
}

bool straightThrough(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs, const TopoNode& node, double angleTolerance)
{
    // Takes each pair once, the later arc leaving and the earlier arriving; swapping the roles
    // turns both headings by pi and leaves their difference alone. With fewer than two arcs the
    // loop does not run and the answer is false.
    for (std::size_t last = arcs.size(); last-- > 1;) {
        const double leaving = directionAt(*arcs[last], node, true);
        for (std::size_t i = 0; i < last; ++i) {
            // Directions wrap at pi: the difference is taken round the
            // shorter way.
            double difference = std::fabs(directionAt(*arcs[i], node, false) - leaving);
            if (difference > kRailPi)
                difference = 2.0 * kRailPi - difference;
            if (difference <= angleTolerance)
                return true;
        }
    }
    return false;
}

// Tells at which ends the other arcs continue straight without this one: 0 at both, 1 not at the
// start, 2 not at the end, 3 at neither. The selection passes delete an arc on this test only when
// it is 0.
int passThroughValue(const TopoArc& arc, double angleTolerance)
{
    bool straight[2] = {true, true};
    const TopoNode* ends[2] = {arc.getStartNode(), arc.getEndNode()};
    for (int k = 0; k < 2; ++k) {
        const TopoNode* node = ends[k];
        // A free end has no other arcs to interrupt and keeps its initial true. An end with
        // exactly two spokes goes on to the test and fails it, since one remaining arc forms no
        // pair.
        if (node == nullptr || node->getArcSpokeSize() < 2)
            continue;
        Algorithm::AlgorithmVectorT<TopoArc*> others;
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != &arc)
                others.push_back(spoke);
        straight[k] = straightThrough(others, *node, angleTolerance);
    }
    if (straight[0] && straight[1])
        return 0;
    if (straight[0])
        return 2;
    if (straight[1])
        return 1;
    return 3;
}

// Uses the second vertex from the node where there is one, so the angle reflects the arcs' course
// close to the node.
double nearVertexAngle(const TopoArc& a, const TopoArc& b, const TopoNode& node)
{
    const Point& pa = a.getPointsCount() == 2 ? railVertexFrom(a, node, 1) : railVertexFrom(a, node, 2);
    const Point& pb = b.getPointsCount() == 2 ? railVertexFrom(b, node, 1) : railVertexFrom(b, node, 2);
    return railAngleBetween(node.getPoint(), pa, pb);
}

// Compares the straight directions from the node to the arcs' other ends, whatever bends lie
// between.
double farEndAngle(const TopoArc& a, const TopoArc& b, const TopoNode& node)
{
    const Point& pa = a.getStartNode() == &node ? a.getPoint(a.getPointsCount() - 1) : a.getPoint(0);
    const Point& pb = b.getStartNode() == &node ? b.getPoint(b.getPointsCount() - 1) : b.getPoint(0);
    return railAngleBetween(node.getPoint(), pa, pb);
}

} // namespace RailMeasures
} // namespace CartoKernel
} // namespace Vel
