// The short T-node links of the arc hook (0x10000): a staggered crossing,
// two T-junctions a short arc apart on one through line with their side
// arcs on opposite sides, becomes one four-way node at the short arc's
// middle. The T-cross test of two nodes also serves the break-node links.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"
#include "LinkFrame.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kTCrossPi = Mathematics::MathT<double>::PI;
const double kTCrossHalfPi = Mathematics::MathT<double>::PI_HALF;
// Share of new arcs above which the update rebuilds the faces whole.
const double kTCrossRebuildRatio = 0.2;

double angleAt(const TopoNode* node, const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), a, b, GeometryAlgorithm::GeoALG_ZERO);
}

// The side and through arc at a T node of the short arc: of the node's two
// other arcs, the one nearer a right angle to the short arc is the side
// arc when within the first limit of it, and the other must continue the
// short arc straight within the second (both limits strict).
bool splitSideThrough(const TopoNode* node, const TopoArc* arc, double sideLimit, double throughLimit,
                      TopoArc*& side, TopoArc*& through)
{
    if (throughLimit < 0.0 || arc == nullptr || node == nullptr || node->getArcSpokeSize() != 3)
        return false;
    TopoArc* others[2] = {nullptr, nullptr};
    std::size_t count = 0;
    bool skippedArc = false;
    for (TopoArc* spoke : node->getArcSpokes()) {
        // The short arc once; a second spoke of it (a loop) is another arc
        // of the node.
        if (spoke == arc && !skippedArc) {
            skippedArc = true;
            continue;
        }
        if (count == 2)
            return false;
        others[count++] = spoke;
    }
    return count == 2 &&
        ArcHookLinks::splitRightAngleStraight(node, innerVertexAt(arc, node), others[0], others[1], sideLimit,
                                              throughLimit, side, through);
}

// The place in the list of the arc that leaves the node most nearly
// towards the other point; the first of equal angles.
std::size_t closestDirection(const TopoNode* node, const Algorithm::AlgorithmVectorT<TopoArc*>& arcs,
                             const Point& towards)
{
    std::size_t best = 0;
    double bestAngle = 0.0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const double angle = angleAt(node, innerVertexAt(arcs[i], node), towards);
        if (i == 0 || angle < bestAngle) {
            best = i;
            bestAngle = angle;
        }
    }
    return best;
}

// The reference-layer rule: only arcs outside the reference layers move,
// onto through arcs of those layers.
bool passesReferenceRule(const std::set<int>& references, const TopoArc* side1, const TopoArc* side2,
                         const TopoArc* through1, const TopoArc* through2)
{
    if (references.empty())
        return true;
    for (const TopoArc* side : {side1, side2})
        if (references.count(side->getLayerID()) != 0)
            return false;
    for (const TopoArc* through : {through1, through2})
        if (references.count(through->getLayerID()) == 0)
            return false;
    return true;
}

} // namespace

bool TopoArcHook::cacPossibleTCrossArcs(double distance, Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    if (m_topology == nullptr)
        return false;
    const double squaredDistance = distance * distance;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        // A loop joins no two T nodes.
        if (start == nullptr || end == nullptr || start == end || start->getArcSpokeSize() != 3 ||
            end->getArcSpokeSize() != 3 ||
            Point::Distance(start->getPoint(), end->getPoint(), false) > squaredDistance)
            continue;
        if (arc->getLineString()->getLength() <= distance)
            arcs.push_back(arc);
    }
    return !arcs.empty();
}

bool TopoArcHook::cacTCrossArcs(TopoArc* arc, double tolerance, TopoArc*& startThrough, TopoArc*& endThrough,
                                TopoArc*& startSide, TopoArc*& endSide)
{
    if (arc == nullptr)
        return false;
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    if (start == nullptr || end == nullptr)
        return false;
    Algorithm::AlgorithmVectorT<TopoArc*> startArcs;
    Algorithm::AlgorithmVectorT<TopoArc*> endArcs;
    for (TopoArc* spoke : start->getArcSpokes())
        if (spoke != nullptr && spoke != arc)
            startArcs.push_back(spoke);
    for (TopoArc* spoke : end->getArcSpokes())
        if (spoke != nullptr && spoke != arc)
            endArcs.push_back(spoke);
    return cacTCrossArcs(start, startArcs, end, endArcs, tolerance, startThrough, endThrough, startSide, endSide);
}

bool TopoArcHook::cacTCrossArcs(TopoNode* first, Algorithm::AlgorithmVectorT<TopoArc*>& firstArcs,
                                TopoNode* second, Algorithm::AlgorithmVectorT<TopoArc*>& secondArcs,
                                double tolerance, TopoArc*& firstThrough, TopoArc*& secondThrough,
                                TopoArc*& firstSide, TopoArc*& secondSide)
{
    if (first == nullptr || second == nullptr || firstArcs.size() != 2 || secondArcs.size() != 2)
        return false;
    for (const Algorithm::AlgorithmVectorT<TopoArc*>* arcs : {&firstArcs, &secondArcs})
        for (const TopoArc* arc : *arcs)
            if (arc == nullptr || arc->getPointsCount() < 2)
                return false;
    const Algorithm::AlgorithmVectorT<TopoArc*>& a = firstArcs;
    const Algorithm::AlgorithmVectorT<TopoArc*>& b = secondArcs;
    // A node whose two arcs continue each other is no T.
    const double alpha = angleAt(first, innerVertexAt(a[0], first), innerVertexAt(a[1], first));
    if (std::fabs(alpha - kTCrossPi) < tolerance)
        return false;
    const double beta = angleAt(second, innerVertexAt(b[0], second), innerVertexAt(b[1], second));
    if (std::fabs(beta - kTCrossPi) < tolerance)
        return false;

    // (i, j) where a[i] and b[j] run on one line through both nodes, away
    // from each other, and the other two arcs leave it on opposite sides.
    std::size_t recorded[4][2];
    std::size_t count = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            const double theta = GeometryAlgorithm::cacAngle(first->getPoint(), innerVertexAt(a[i], first),
                                                             second->getPoint(), innerVertexAt(b[j], second),
                                                             GeometryAlgorithm::GeoALG_ZERO);
            if (std::fabs(theta - kTCrossPi) < tolerance && isSidesofCommonArc(first, a[1 - i], second, b[1 - j])) {
                recorded[count][0] = i;
                recorded[count][1] = j;
                ++count;
            }
        }
    }
    if (count == 0)
        return false;

    const std::size_t c = closestDirection(first, a, second->getPoint());
    std::size_t d = 0;
    if (count == 2 && std::fabs(alpha - kTCrossHalfPi) < tolerance && std::fabs(beta - kTCrossHalfPi) < tolerance)
        d = recorded[0][0] == c ? recorded[0][1] : recorded[1][1];
    else
        d = closestDirection(second, b, first->getPoint());
    firstSide = a[c];
    secondSide = b[d];
    firstThrough = a[1 - c];
    secondThrough = b[1 - d];
    return true;
}

void TopoArcHook::dealShortTNodeLink(double distance)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> candidates;
    if (!cacPossibleTCrossArcs(distance, candidates))
        return;
    // Two side arcs that are one arc (an arc joining both T nodes) or a
    // loop would have both their ends moved onto the middle and collapse.
    auto movable = [](const TopoArc* side1, const TopoArc* side2) {
        return side1 != side2 && !ArcHookGeometry::isClosed(side1) && !ArcHookGeometry::isClosed(side2);
    };

    TCrossArcMap crossArcs;
    if (m_tCrossAngleEpsilon >= 0.0) {
        for (TopoArc* arc : candidates) {
            TopoNode* start = arc->getStartNode();
            TopoNode* end = arc->getEndNode();
            TopoArc* side1 = nullptr;
            TopoArc* through1 = nullptr;
            TopoArc* side2 = nullptr;
            TopoArc* through2 = nullptr;
            if (!splitSideThrough(start, arc, m_tCrossAngleEpsilon, m_tCrossAngleEpsilon, side1, through1) ||
                !splitSideThrough(end, arc, m_tCrossAngleEpsilon, m_tCrossAngleEpsilon, side2, through2))
                continue;
            if (!movable(side1, side2) || !isSidesofCommonArc(start, side1, end, side2) ||
                !passesReferenceRule(m_refLayerIDs, side1, side2, through1, through2))
                continue;
            crossArcs.emplace(arc, std::vector<TopoArc*>{side1, side2});
        }
    }
    if ((m_tCrossStyle & kTCrossAnyAngle) != 0) {
        for (TopoArc* arc : candidates) {
            if (crossArcs.count(arc) != 0)
                continue;
            TopoArc* through1 = nullptr;
            TopoArc* through2 = nullptr;
            TopoArc* side1 = nullptr;
            TopoArc* side2 = nullptr;
            if (!cacTCrossArcs(arc, m_angleEpsilon, through1, through2, side1, side2) || !movable(side1, side2) ||
                !passesReferenceRule(m_refLayerIDs, side1, side2, through1, through2))
                continue;
            crossArcs.emplace(arc, std::vector<TopoArc*>{side1, side2});
        }
    }
    processTCrossArcs(crossArcs);
}

void TopoArcHook::processTCrossArcs(TCrossArcMap& crossArcs)
{
    if (crossArcs.empty())
        return;
    ArcWorkingLines working;
    ArcHookLinks::BreakNodeIndex formerTNodes;
    for (const auto& entry : crossArcs) {
        TopoArc* arc = entry.first;
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        // Neighbouring T-cross arcs are left alone: the middles of both
        // would claim the node between them.
        bool neighboured = false;
        for (const TopoNode* node : {start, end})
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke != arc && crossArcs.count(spoke) != 0)
                    neighboured = true;
        if (neighboured)
            continue;
        const LineString* line = arc->getLineString();
        const Point middle = line->getPointsCount() == 2
            ? GeometryAlgorithm::cacPointOnLine(start->getPoint(), end->getPoint(), 0.5)
            : GeometryAlgorithm::cacPointOnLineString(line, 0.5, GeometryAlgorithm::GeoALG_ZERO);
        // Each side arc moves its end at its own T node (the first at the
        // start node, the second at the end node).
        const TopoNode* tNodes[2] = {start, end};
        for (std::size_t k = 0; k < 2; ++k) {
            TopoArc* side = entry.second[k];
            LineString* moved = working.lineOf(side);
            if (side->getStartNode() == tNodes[k])
                moved->getPoint(0) = middle;
            else
                moved->getPoint(moved->getPointsCount() - 1) = middle;
        }
        formerTNodes.insert(start->getPoint());
        formerTNodes.insert(end->getPoint());
    }
    if (working.empty())
        return;
    dropEntityIndex();
    Algorithm::TopoUpdateInfo info =
        m_topology->updateModifyArc(working.arcs(), working.lines(), true, true, kTCrossRebuildRatio);
    working.handedOver();
    m_topology->updateArcPostProcess(info);

    // A former T node still left with two arcs (the short arc's piece and
    // the through arc): the shorter takes the longer's identity, so that
    // the joined arc is the through arc's.
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 2 || !formerTNodes.hits(node->getPoint()))
            continue;
        TopoArc* first = node->getSpoke(0);
        TopoArc* second = node->getSpoke(1);
        if (first == nullptr || second == nullptr || first == second)
            continue;
        TopoArc* shorter = first;
        TopoArc* longer = second;
        if (!(second->getLineString()->getLength() > first->getLineString()->getLength())) {
            shorter = second;
            longer = first;
        }
        shorter->setLayerID(longer->getLayerID());
        shorter->setID(longer->getID());
        shorter->setNameID(longer->getNameID());
    }
    m_topology->dealPsudoNode();
}

} // namespace RefineKernel
} // namespace Vel
