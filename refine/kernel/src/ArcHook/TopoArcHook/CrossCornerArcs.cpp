// The crossing and corner passes of the arc hook (0x20, 0x40): a crossing
// captured as two T-junctions joined by a short arc becomes one four-way
// node, and a short right-angle leg at an arc's end is cut off.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Both passes walk the topology's arcs, record their edits in an ArcWorkingLines and hand them
// over in one applyWorkingLines call after the walk. The crossing pass collects short arcs between
// two three-arc nodes, takes them shortest first, asks hasTcrossArcs at both nodes which neighbour
// is the stem and which the continuation, and moves those four arc ends onto one midpoint. The
// corner pass judges each arc by itself and erases its second or second-last vertex. Angle tests
// are strict comparisons in radians, so a zero tolerance accepts no crossing and no corner.
const double kCrossPi = Mathematics::MathT<double>::PI;
const double kCrossHalfPi = Mathematics::MathT<double>::PI_HALF;

// The arc's end at the node moved onto the point in its working line.
void moveEndTo(ArcWorkingLines& working, TopoArc* arc, const TopoNode* node, const Point& point)
{
    LineString* line = working.lineOf(arc);
    // The node is taken to be one of the arc's two: if it is not the end node, the first vertex
    // moves without a check.
    if (arc->getEndNode() == node)
        line->getPoint(line->getPointsCount() - 1) = point;
    else
        line->getPoint(0) = point;
}

// Whether another arc joins the arc's two nodes (a small loop of two arcs).
bool sharesBothNodes(const TopoArc* arc)
{
    const TopoNode* end = arc->getEndNode();
    // The arc is itself a spoke of both nodes, so it must be left out or the answer would be true
    // for it alone.
    for (const TopoArc* spoke : arc->getStartNode()->getArcSpokes())
        if (spoke != nullptr && spoke != arc && ArcHookGeometry::isSpokeOf(spoke, end))
            return true;
    return false;
}

} // namespace

// Measures the angle at the node between the arc and each of the two other spokes. With a
// tolerance of 0.1, a spoke at 3.10 is the continuation (0.04 off straight) and one at 1.60 the
// stem. One at 2.5 is a stem only while kTStemRightAngle is unset; with it set, the node is
// refused. The two outputs are written only on success.
bool TopoArcHook::hasTcrossArcs(TopoArc* arc, TopoNode* node, double tolerance, TopoArc*& first, TopoArc*& second)
{
    if (tolerance < 0.0 || arc == nullptr || node == nullptr || node->getArcSpokeSize() != 3)
        return false;
    const Point& p = node->getPoint();
    const Point& own = innerVertexAt(arc, node);
    TopoArc* stem = nullptr;
    TopoArc* continuation = nullptr;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc)
            continue;
        const double angle =
            GeometryAlgorithm::cacAngle(p, own, innerVertexAt(spoke, node), GeometryAlgorithm::GeoALG_ZERO);
        const bool straight = std::fabs(angle - kCrossPi) < tolerance;
        const bool isStem = (m_tCrossStyle & kTStemRightAngle) != 0 ? std::fabs(angle - kCrossHalfPi) < tolerance
                                                                    : !straight;
        if (isStem)
            stem = spoke;
        else if (straight)
            continuation = spoke;
    }
    // Two stems or two continuations also end here, since one of the roles then stays empty.
    if (stem == nullptr || continuation == nullptr)
        return false;
    first = stem;
    second = continuation;
    return true;
}

void TopoArcHook::dealCrossArc(double distance)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    const double squaredDistance = distance * distance;
    struct ShortArc {
        TopoArc* arc;
        double length;
    };
    std::vector<ShortArc> candidates;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        // The squared distance between the nodes is a cheap first test: an arc is never shorter
        // than its chord, so the length is computed only for arcs that can still pass.
        if (start == nullptr || end == nullptr || start == end || start->getArcSpokeSize() != 3 ||
            end->getArcSpokeSize() != 3 ||
            Point::Distance(start->getPoint(), end->getPoint(), false) > squaredDistance)
            continue;
        const double length = arc->getLineString()->getLength();
        if (length <= distance)
            candidates.push_back(ShortArc{arc, length});
    }
    const Algorithm::TopoSerialLess bySerial;
    // Shortest first decides which of two neighbouring candidates is merged; the serial settles
    // equal lengths, so the result does not hang on the order of the arc list.
    std::sort(candidates.begin(), candidates.end(), [&bySerial](const ShortArc& a, const ShortArc& b) {
        if (a.length != b.length)
            return a.length < b.length;
        return bySerial(a.arc, b.arc);
    });

    const double t = m_angleEpsilon;
    ArcWorkingLines working;
    std::vector<TopoArc*> removed;
    std::unordered_set<const TopoArc*> removedSet;
    auto gone = [&removedSet](const TopoArc* arc) { return removedSet.count(arc) != 0; };
    for (const ShortArc& candidate : candidates) {
        TopoArc* arc = candidate.arc;
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        TopoArc* startStem = nullptr;
        TopoArc* startThrough = nullptr;
        TopoArc* endStem = nullptr;
        TopoArc* endThrough = nullptr;
        // A candidate sharing a node with an arc already removed finds that arc among its stem and
        // continuation and is skipped. So a node is merged at most once: of two candidates 2 and 3
        // long that meet at a node, merging the first rules out the second.
        if (!hasTcrossArcs(arc, start, t, startStem, startThrough) || gone(startStem) || gone(startThrough))
            continue;
        if (!hasTcrossArcs(arc, end, t, endStem, endThrough) || gone(endStem) || gone(endThrough))
            continue;
        // Four distinct arcs only: an arc that were two of them (one that
        // also joins the two nodes, or a loop) would have both its ends
        // moved onto the new node and collapse.
        const TopoArc* moved[] = {startStem, startThrough, endStem, endThrough};
        bool distinct = true;
        for (std::size_t i = 0; i < 4 && distinct; ++i)
            for (std::size_t j = i + 1; j < 4 && distinct; ++j)
                distinct = moved[i] != moved[j];
        if (!distinct || !isSidesofCommonArc(start, startStem, end, endStem))
            continue;
        // The midpoint lies on the straight between the nodes, not on the short arc, which may be
        // bent.
        const Point middle = GeometryAlgorithm::cacPointOnLine(start->getPoint(), end->getPoint(), 0.5);
        const Point& startStemInner = innerVertexAt(startStem, start);
        const Point& endStemInner = innerVertexAt(endStem, end);
        // The negated comparison also refuses an angle that is not a number.
        if ((m_tCrossStyle & kStemsContinue) != 0 &&
            !(std::fabs(GeometryAlgorithm::cacAngle(middle, startStemInner, endStemInner,
                                                    GeometryAlgorithm::GeoALG_ZERO) -
                        kCrossPi) < t))
            continue;
        // The angles are taken from the midpoint, as the stems will run after the move. With nodes
        // at (0,0) and (2,0) and a stem vertex at (0,10), the stem is square at its node but
        // 0.0997 off square seen from (1,0), so a tolerance of 0.05 refuses it.
        if ((m_tCrossStyle & kStemsRightAngle) != 0) {
            const double startAngle = GeometryAlgorithm::cacAngle(middle, startStemInner, end->getPoint(),
                                                                  GeometryAlgorithm::GeoALG_ZERO);
            const double endAngle = GeometryAlgorithm::cacAngle(middle, endStemInner, start->getPoint(),
                                                                GeometryAlgorithm::GeoALG_ZERO);
            if (!(std::fabs(startAngle - kCrossHalfPi) < t) || !(std::fabs(endAngle - kCrossHalfPi) < t))
                continue;
        }
        moveEndTo(working, startStem, start, middle);
        moveEndTo(working, startThrough, start, middle);
        moveEndTo(working, endStem, end, middle);
        moveEndTo(working, endThrough, end, middle);
        removed.push_back(arc);
        removedSet.insert(arc);
    }
    if (working.empty())
        return;
    // The short arcs go without replacement: an emptied line makes no arc.
    for (TopoArc* arc : removed)
        working.lineOf(arc)->clear(true);
    applyWorkingLines(working, m_entityIndexHeld);
}

void TopoArcHook::dealCornerArc(double distance)
{
    // The rate must stay below one half: on a three-point arc both ends share one corner, and two
    // legs that make up the whole length cannot both be under half of it. That vertex is therefore
    // never erased twice.
    if (m_topology == nullptr || distance <= 0.0 || !(m_cornerArcDistRate > 0.0 && m_cornerArcDistRate < 0.5))
        return;
    ArcWorkingLines working;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getPointsCount() <= 2)
            continue;
        const double length = arc->getLineString()->getLength();
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        // The length is above a positive distance from here on, so the corner test can divide by
        // it. sharesBothNodes comes last because it reads both nodes without a null check.
        if (!(length > distance) || start == nullptr || end == nullptr || start == end || sharesBothNodes(arc))
            continue;
        // A corner: a leg shorter than the distance and than the rate of the
        // arc, turning at a right angle into the rest of the arc.
        auto isCorner = [&](const Point& endPoint, const Point& corner, const Point& next) {
            const double leg = Point::Distance(endPoint, corner, true);
            const double angle = GeometryAlgorithm::cacAngle(corner, endPoint, next, GeometryAlgorithm::GeoALG_ZERO);
            return leg < distance && leg / length < m_cornerArcDistRate &&
                std::fabs(angle - kCrossHalfPi) < m_angleEpsilon;
        };
        const std::size_t n = arc->getPointsCount();
        // With distance 2 and rate 0.2, the arc (0,0), (0,1), (10,1) has a leg of 1 in a length of
        // 11, a share of 0.09, and a right angle at (0,1). That vertex goes, leaving (0,0), (10,1)
        // with both ends still on their nodes.
        const bool startCorner = isCorner(arc->getPoint(0), arc->getPoint(1), arc->getPoint(2));
        const bool endCorner = isCorner(arc->getPoint(n - 1), arc->getPoint(n - 2), arc->getPoint(n - 3));
        if (!startCorner && !endCorner)
            continue;
        LineString* line = working.lineOf(arc);
        // The end goes first because n counts the untouched line. With five points, erasing index
        // 1 first would shift the rest down, and index 3 would then be the arc's last point
        // instead of its corner.
        if (endCorner)
            line->erase(line->begin() + static_cast<std::ptrdiff_t>(n - 2));
        if (startCorner)
            line->erase(line->begin() + 1);
    }
    applyWorkingLines(working, m_entityIndexHeld);
}

} // namespace RefineKernel
} // namespace Vel
