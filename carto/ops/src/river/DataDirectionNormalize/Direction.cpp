/*
 * Decides which way a line runs and turns lines and arcs that run the wrong way. directionClassOf
 * sorts a line by its nearest axis, and agreesWithReference compares it with a reference line and
 * reverses it on the spot when they disagree. propagateDirection then carries the direction of
 * arcs already settled to their neighbours, node by node, using reverseTopoArc so that line and
 * nodes stay in step.
 */
#include "Direction.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <limits>

namespace Vel {
namespace CartoKernel {

namespace {

// The geometry library's zero: shorter differences lie on an axis.
constexpr double kDirectionZero = 1e-9;
constexpr double kDirectionPi = 3.14159265358979323846;

// Gives an angle from 0 up to a full turn, counted from east towards north. Differences close to
// zero are flattened first: (5, -1e-12) gives 0 rather than a value just below 2 pi. A zero vector
// also gives 0.
double directionAngle(double dx, double dy)
{
    if (std::fabs(dx) <= kDirectionZero)
        dx = 0.0;
    if (std::fabs(dy) <= kDirectionZero)
        dy = 0.0;
    double angle = std::atan2(dy, dx);
    if (angle < 0.0)
        angle += 2.0 * kDirectionPi;
    return angle;
}

// The first segment nearest to the point.
std::size_t nearestSegment(const Geometries::LineString& line, const Geometries::Point& point, double hitTolerance)
{
    std::vector<double> distances;
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i + 1 < line.getPointsCount(); ++i) {
        const Geometries::Point& a = line.getPoint(i);
        const Geometries::Point& b = line.getPoint(i + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double squared = dx * dx + dy * dy;
        // The position along the segment is cut to the range 0 to 1, so the distance is to the
        // segment and not to its endless line. For (0,0) to (10,0) and the point (13,4), t is 1.3,
        // becomes 1, and the distance is 5. A segment without length is measured from its first
        // point.
        double t = squared > 0.0 ? ((point.getX() - a.getX()) * dx + (point.getY() - a.getY()) * dy) / squared : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double distance = std::hypot(a.getX() + t * dx - point.getX(), a.getY() + t * dy - point.getY());
        distances.push_back(distance);
        if (distance < best)
            best = distance;
    }
    // Segments as near as the nearest within the hit tolerance count as
    // hit; the first of them is taken.
    for (std::size_t i = 0; i < distances.size(); ++i)
        if (distances[i] <= best + hitTolerance)
            return i;
    // A line without segments ends up here; agreesWithReference turns such lines away beforehand.
    return 0;
}

} // namespace

DirectionClass directionClassOf(const Geometries::LineString& line, double tolerance)
{
    DirectionClass result;
    if (line.getPointsCount() < 2)
        return result;
    const Geometries::Point& first = line.getPoint(0);
    const Geometries::Point& last = line.getPoint(line.getPointsCount() - 1);
    // Only the end points count, not the bends between them. The vector (10,3) has the angle 0.291
    // and gives axis 1 with deviation 0.291; (10,-3) has 5.992 and reaches the same result through
    // the second test, from the other side of the full turn.
    const double a = directionAngle(last.getX() - first.getX(), last.getY() - first.getY());
    const double twoPi = 2.0 * kDirectionPi;
    if (a <= tolerance)
        result = {1, a};
    else if (twoPi - a <= tolerance)
        result = {1, twoPi - a};
    else if (std::fabs(1.5 * kDirectionPi - a) <= tolerance)
        result = {2, std::fabs(1.5 * kDirectionPi - a)};
    else if (std::fabs(kDirectionPi - a) <= tolerance)
        result = {3, std::fabs(kDirectionPi - a)};
    else if (std::fabs(0.5 * kDirectionPi - a) <= tolerance)
        result = {4, std::fabs(0.5 * kDirectionPi - a)};
    return result;
}

bool agreesWithReference(Geometries::Geometry* geometry, const Geometries::LineString& reference,
    double hitTolerance)
{
    auto* line = dynamic_cast<Geometries::LineString*>(geometry);
    // Answering true leaves the geometry untouched, so whatever cannot be compared keeps its
    // direction.
    if (line == nullptr || line->getPointsCount() < 2 || reference.getPointsCount() < 2)
        return true;
    const Geometries::Point& first = reference.getPoint(0);
    const Geometries::Point& last = reference.getPoint(reference.getPointsCount() - 1);
    const std::size_t firstSegment = nearestSegment(*line, first, hitTolerance);
    const std::size_t lastSegment = nearestSegment(*line, last, hitTolerance);
    // If the reference starts near segment 3 of the line and ends near segment 1, the line runs
    // against it. Different segments settle the matter by their order alone.
    bool disagrees = lastSegment < firstSegment;
    if (!disagrees && lastSegment == firstSegment) {
        const double rx = last.getX() - first.getX();
        const double ry = last.getY() - first.getY();
        const Geometries::Point& a = line->getPoint(firstSegment);
        const Geometries::Point& b = line->getPoint(firstSegment + 1);
        const double sx = b.getX() - a.getX();
        const double sy = b.getY() - a.getY();
        // A reference too short to give a direction counts as opposite.
        const bool vanishing = std::hypot(rx, ry) <= kDirectionZero;
        // The angle between reference and segment lies between 0 and pi, and only more than a
        // right angle disagrees. Reference (-3,1) against segment (10,0) gives about 2.82, so the
        // line is turned; an exactly perpendicular reference leaves it alone.
        disagrees = vanishing || std::atan2(std::fabs(rx * sy - ry * sx), rx * sx + ry * sy) > 0.5 * kDirectionPi;
    }
    if (disagrees)
        line->reverse();
    return !disagrees;
}

// Start node and first point must change together, because propagateDirection judges the flow by
// the nodes alone.
void reverseTopoArc(Algorithm::TopoArc* arc)
{
    arc->getLineString()->reverse();
    Algorithm::TopoNode* start = arc->getStartNode();
    Algorithm::TopoNode* end = arc->getEndNode();
    arc->setStartNode(end);
    arc->setEndNode(start);
}

// The caller puts at least one settled arc into oriented, which then grows with each arc reached.
// If the settled arc runs from n1 to n2 and the next from n3 to n2, both end at n2, so the next is
// reversed to run from n2 to n3. An arc at n3 is then judged against that new direction.
bool propagateDirection(const std::vector<Algorithm::TopoArc*>& arcs, OrientedArcs& oriented)
{
    bool reversedAny = false;
    // Every round orients one arc, so the rounds are bounded by the list.
    for (std::size_t round = 0; round < arcs.size(); ++round) {
        Algorithm::TopoArc* found = nullptr;
        const Algorithm::TopoArc* neighbour = nullptr;
        Algorithm::TopoNode* shared = nullptr;
        for (Algorithm::TopoArc* arc : arcs) {
            if (arc == nullptr || oriented.count(arc) != 0)
                continue;
            for (Algorithm::TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                if (node == nullptr)
                    continue;
                for (std::size_t i = 0; i < node->getArcSpokeSize() && neighbour == nullptr; ++i) {
                    const Algorithm::TopoArc* spoke = node->getSpoke(i);
                    // The neighbour may be an arc outside the list as long as it is in oriented.
                    // The first such spoke of the node decides, even if others there run
                    // differently.
                    if (spoke != nullptr && spoke != arc && oriented.count(spoke) != 0)
                        neighbour = spoke;
                }
                if (neighbour != nullptr) {
                    shared = node;
                    break;
                }
            }
            if (neighbour != nullptr) {
                found = arc;
                break;
            }
        }
        // None of the remaining arcs touches a settled one. They keep their direction and stay out
        // of oriented, which tells the caller that they were not reached.
        if (found == nullptr)
            break;
        const bool bothEnd = found->getEndNode() == shared && neighbour->getEndNode() == shared;
        const bool bothStart = found->getStartNode() == shared && neighbour->getStartNode() == shared;
        if (bothEnd || bothStart) {
            reverseTopoArc(found);
            reversedAny = true;
        }
        // Arcs that already ran the right way are added as well, since their own neighbours are
        // judged by them in later rounds.
        oriented.insert(found);
    }
    return reversedAny;
}

} // namespace CartoKernel
} // namespace Vel
