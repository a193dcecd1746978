// The walk along a pair of parallel arcs, the jumps across same-name gaps,
// and the chains a group of paired arcs is put in.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include "DoubleLineGeometry.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kWalkPi = 3.14159265358979323846;
// Continuations bent below this share of chord over length are not taken.
const double kWalkStraightness = 0.95;

// A square search window round the node: a reach of 5 about (10,20) covers 5 to 15 and 15 to 25.
Geometries::Envelope walkNodeBox(const TopoNode* node, double reach)
{
    const Point& p = node->getPoint();
    Geometries::Envelope box(p.getX(), p.getY(), p.getX(), p.getY());
    box.expandBy(reach, reach);
    return box;
}

// The direction of the chord from start to end; bends between them do not count.
double walkArcDirection(const TopoArc* arc)
{
    return GeometryAlgorithm::cacOrientationAngle(arc->getStartPoint(), arc->getEndPoint(),
                                                  GeometryAlgorithm::GeoALG_ZERO);
}

// An exact comparison with no tolerance, made against both ends of the line.
bool walkIsEndVertex(const LineString* line, const Point& p)
{
    return p == line->getPoint(0) || p == line->getPoint(line->getPointsCount() - 1);
}

bool walkUsable(const TopoArc* arc)
{
    return arc != nullptr && arc->getLineString() != nullptr && arc->getPointsCount() >= 2;
}

} // namespace

// ---- The pairing record ---------------------------------------------------------------

bool DoubleLineRecognize::searchProcessAssit1(TopoArc* a, TopoArc* b)
{
    // Records one direction only, so searchProcess calls it for both orders. The arc is put in its
    // own set as well, which keeps a walk from stepping back onto it.
    ArcSet& set = m_searchedArcs[a];
    set.insert(a);
    set.insert(b);
    return true;
}

bool DoubleLineRecognize::isArcSearched(TopoArc* a, TopoArc* b) const
{
    const auto atA = m_searchedArcs.find(a);
    const auto atB = m_searchedArcs.find(b);
    const bool hasA = atA != m_searchedArcs.end();
    const bool hasB = atB != m_searchedArcs.end();
    // Two arcs that each have a record count as searched, even if they were not paired with each
    // other. When just one has a record, the other must be in it.
    if (hasA && hasB)
        return true;
    if (hasA)
        return atA->second.count(b) != 0;
    if (hasB)
        return atB->second.count(a) != 0;
    return false;
}

// ---- The walk -------------------------------------------------------------------------------

bool DoubleLineRecognize::findLineToSearch(TopoArc* a, TopoArc* b, bool sameDirection)
{
    // Pairs the ends that face each other: start with start when both run the same way, start with
    // end otherwise. The second call begins again from the original pair, since the walk moves its
    // own copies of the pointers, while the record keeps growing.
    if (sameDirection) {
        searchProcess(a, b, a->getStartNode(), b->getStartNode());
        searchProcess(a, b, a->getEndNode(), b->getEndNode());
    } else {
        searchProcess(a, b, a->getStartNode(), b->getEndNode());
        searchProcess(a, b, a->getEndNode(), b->getStartNode());
    }
    return true;
}

// Walks both sides outward from one pair of facing ends. The arcs gathered go into the sets of the
// two arcs the walk began with, not into those of the arcs it has reached.
bool DoubleLineRecognize::searchProcess(TopoArc* a, TopoArc* b, TopoNode* nodeA, TopoNode* nodeB)
{
    searchProcessAssit1(a, b);
    searchProcessAssit1(b, a);
    // References into the map stay valid while it grows.
    ArcSet& ownA = m_searchedArcs[a];
    ArcSet& ownB = m_searchedArcs[b];
    if (nodeA == nullptr || nodeB == nullptr)
        return true;

    // Each pass moves a side on while the other side's node lies beyond
    // it; a side only moves onto arcs not yet in its set, so the walk ends.
    bool extended = true;
    while (extended) {
        extended = false;
        Point pA;
        Point pB;
        // A foot on an end vertex means the other side's node lies at or past the end. If a runs
        // from 0 to 100 and b beside it from 0 to 130, the foot of nodeB falls on the end at 100
        // and a moves on, while the foot of nodeA lies inside b.
        if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(nodeB->getPoint(), a->getLineString(), pA, true))
            break;
        if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(nodeA->getPoint(), b->getLineString(), pB, true))
            break;
        if (walkIsEndVertex(a->getLineString(), pA))
            extended = isArcExtend(nodeA, a, ownA, -1);
        if (walkIsEndVertex(b->getLineString(), pB))
            extended = isArcExtend(nodeB, b, ownB, -1);
    }
    // Once the paired walk stops, each side goes on alone by name. The second call already sees
    // the arcs the first one took.
    searchProcessByNameID(a, nodeA, ownA, ownB);
    searchProcessByNameID(b, nodeB, ownB, ownA);
    return true;
}

// Tests whether a carries on straight from b through the node. Arc a must itself be nearly
// straight, while b is judged just by the direction of its far end.
bool DoubleLineRecognize::isAngleMarch(const TopoNode* node, const TopoArc* a, const TopoArc* b) const
{
    if (node == nullptr || !walkUsable(a) || !walkUsable(b))
        return false;
    const Point& pa = farEndPoint(a, node);
    const Point& pb = farEndPoint(b, node);
    // Two arcs that meet again at their far ends form a loop, not a continuation.
    if (pa == pb)
        return false;
    const double length = arcLength(a);
    // Written as a negation so that a length that is not a number is turned away too, before the
    // division.
    if (!(length > 0.0))
        return false;
    if (GeometryAlgorithm::cacPtDist(pa, node->getPoint(), true) / length < kWalkStraightness)
        return false;
    const double angle = GeometryAlgorithm::cacAngle(node->getPoint(), pa, pb, GeometryAlgorithm::GeoALG_ZERO);
    // Far ends opposite each other give an angle of half a turn: at node (0,0), far ends (10,0)
    // and (-10,1) miss it by about 0.1.
    return std::fabs(angle - kWalkPi) <= m_angleEpsilon;
}

// Takes the first spoke that fits, in spoke order, and moves node and arc on to it. When none
// fits, both stay as they were. A nameId of -1 accepts any name.
bool DoubleLineRecognize::isArcExtend(TopoNode*& node, TopoArc*& arc, ArcSet& arcs, int nameId)
{
    if (node == nullptr || node->getArcSpokeSize() < 2)
        return false;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc || arcs.count(spoke) != 0)
            continue;
        if (nameId != -1 && spoke->getNameID() != nameId)
            continue;
        if (spoke->getStartNode() != node && spoke->getEndNode() != node)
            continue;
        if (!isAngleMarch(node, spoke, arc))
            continue;
        node = farEndNode(spoke, node);
        arc = spoke;
        arcs.insert(spoke);
        return node != nullptr;
    }
    return false;
}

// Follows one side by name, first through the node and then across a gap. An arc with name id -1
// ends the walk. Each move adds an arc to own, and arcs in own are not taken again.
void DoubleLineRecognize::searchProcessByNameID(TopoArc*& arc, TopoNode*& node, ArcSet& own, const ArcSet& other)
{
    std::vector<TopoArc*> found;
    while (arc != nullptr && node != nullptr && arc->getNameID() != -1) {
        if (isArcExtend(node, arc, own, arc->getNameID()))
            continue;
        found.clear();
        m_topology->searchTopoArcs(walkNodeBox(node, m_connectEpsilon), found);
        const double theta = walkArcDirection(arc);
        const Point& at = node->getPoint();
        TopoArc* next = nullptr;
        double d1 = 0.0;
        double d2 = 0.0;
        for (TopoArc* c : found) {
            // Arcs of the other side are left out, so the two sides do not run onto the same arc.
            if (!walkUsable(c) || c == arc || own.count(c) != 0 || other.count(c) != 0)
                continue;
            if (c->getNameID() != arc->getNameID() || !isParallel(theta, walkArcDirection(c)))
                continue;
            d1 = GeometryAlgorithm::cacPtDist(at, c->getStartPoint(), true);
            d2 = GeometryAlgorithm::cacPtDist(at, c->getEndPoint(), true);
            // An end exactly on the node is no gap; joining there is the part of isArcExtend.
            if (d1 == 0.0 || d2 == 0.0)
                continue;
            if (d1 > m_distanceEpsilon && d2 > m_distanceEpsilon)
                continue;
            // The distances are declared outside the loop, so after this break they still belong
            // to the arc chosen.
            next = c;
            break;
        }
        if (next == nullptr)
            return;
        // Goes on from the end away from the gap: with d1 = 2 and d2 = 80 the walk continues at
        // the end node.
        node = d1 < d2 ? next->getEndNode() : next->getStartNode();
        arc = next;
        own.insert(next);
    }
}

// ---- Chains ---------------------------------------------------------------------------------

void DoubleLineRecognize::findOneArcInGroup(const ArcSetList& groups, GroupList& output)
{
    // Splits each group into chains until no arc is left, so an arc of the group lands in exactly
    // one chain. It works on a copy, and the input groups stay whole.
    for (const ArcSet& group : groups) {
        ArcSet left = group;
        std::map<int, double> nameLengths;
        // Totals are taken once over the whole group and do not shrink as chains take arcs out.
        cacNameIDLength(group, nameLengths);
        ChainList chains;
        while (!left.empty()) {
            TopoArc* seed = *left.begin();
            double bestTotal = 0.0;
            double bestLength = 0.0;
            // The seed is the longest arc of the name with the greatest total. Name A with arcs of
            // 60 and 50 totals 110 and beats name B with one arc of 90, so the arc of 60 starts
            // the chain.
            for (TopoArc* arc : left) {
                const double total = nameLengths[arc->getNameID()];
                const double length = arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
                if (total > bestTotal) {
                    seed = arc;
                    bestTotal = total;
                    bestLength = length;
                } else if (total == bestTotal && length > bestLength) {
                    seed = arc;
                    bestLength = length;
                }
            }
            Chain chain;
            chain.push_back(seed);
            left.erase(seed);
            // Grows from both ends of the seed. The chain holds the seed, then the arcs on the
            // start side, then those on the end side, so its order is not the order along the
            // line.
            findOneArc(seed->getStartNode(), left, chain, seed);
            findOneArc(seed->getEndNode(), left, chain, seed);
            chains.push_back(std::move(chain));
        }
        output.push_back(std::move(chains));
    }
}

// At each node an arc that runs straight on is preferred, and a jump across a gap by name is tried
// when there is none. The walk ends when neither is found.
void DoubleLineRecognize::findOneArc(TopoNode* node, ArcSet& arcs, Chain& chain, TopoArc* previous)
{
    std::vector<TopoArc*> candidates;
    std::vector<TopoArc*> sameName;
    // One step per arc taken: each step takes arcs out of the set, so the
    // walk ends.
    while (previous != nullptr && node != nullptr) {
        bool taken = false;
        if (node->getArcSpokeSize() > 1) {
            candidates.clear();
            // The search in candidates keeps a spoke that is listed twice from counting as two
            // choices.
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke != previous && arcs.count(spoke) != 0
                    && std::find(candidates.begin(), candidates.end(), spoke) == candidates.end()
                    && isAngleMarch(node, spoke, previous))
                    candidates.push_back(spoke);
            // The name matters when there is a choice. A single straight continuation is taken
            // whatever its name.
            if (candidates.size() > 1) {
                sameName.clear();
                for (TopoArc* c : candidates)
                    if (c->getNameID() == previous->getNameID())
                        sameName.push_back(c);
                if (!sameName.empty()) {
                    for (TopoArc* c : sameName) {
                        chain.push_back(c);
                        arcs.erase(c);
                        node = farEndNode(c, node);
                        previous = c;
                        if (node == nullptr)
                            break;
                    }
                    taken = true;
                }
            }
            if (!taken && !candidates.empty()) {
                TopoArc* c = candidates.front();
                chain.push_back(c);
                arcs.erase(c);
                node = farEndNode(c, node);
                previous = c;
                taken = true;
            }
        }
        if (taken)
            continue;
        // The jump moves node itself through the reference, so just previous is left to update
        // here.
        TopoArc* next = nullptr;
        if (!findOneArcByNameId(node, arcs, chain, previous, next))
            return;
        previous = next;
    }
}

// Finds the same-name arc with the nearest end across a gap. On success it moves node, fills out
// and shifts the arc from the set to the chain; on failure all four stay untouched.
bool DoubleLineRecognize::findOneArcByNameId(TopoNode*& node, ArcSet& arcs, Chain& chain, TopoArc* previous,
                                             TopoArc*& out)
{
    if (previous == nullptr || node == nullptr || previous->getNameID() == -1)
        return false;
    std::vector<TopoArc*> found;
    m_topology->searchTopoArcs(walkNodeBox(node, m_connectDistance), found);
    const LineString* previousLine = previous->getLineString();
    const double previousLength = arcLength(previous);
    const Point& at = node->getPoint();
    const Point& p0 = previous->getStartPoint();
    const Point& p1 = previous->getEndPoint();

    TopoArc* chosen = nullptr;
    TopoNode* chosenNode = nullptr;
    double best = 1e10;
    for (TopoArc* c : found) {
        // Every arc of the chain has left the set.
        if (!walkUsable(c) || c == previous || arcs.count(c) == 0)
            continue;
        if (c->getNameID() != previous->getNameID())
            continue;
        double r1 = 0.0;
        double r2 = 0.0;
        pointHitRatio(previousLine, c->getLineString(), r1, r2);
        const double lengthC = arcLength(c);
        // An arc shorter than m_distanceEpsilon is allowed more overlap. With 20 as that distance,
        // a previous arc of 15 may have a ratio of 0.35, but one of 50 may not.
        const double limit1 = m_distanceEpsilon > previousLength ? 0.4 : 0.3;
        const double limit2 = lengthC < m_distanceEpsilon ? 0.4 : 0.3;
        // The two lie end to end, not side by side.
        if (r1 > limit1 || r2 > limit2)
            continue;
        if (straightness(c) < kWalkStraightness)
            continue;
        const Point& c0 = c->getStartPoint();
        const Point& c1 = c->getEndPoint();
        const double d1 = GeometryAlgorithm::cacPtDist(at, c0, true);
        const double d2 = GeometryAlgorithm::cacPtDist(at, c1, true);
        if (d1 == 0.0 || d2 == 0.0)
            continue;
        if (d1 > m_distanceEpsilon && d2 > m_distanceEpsilon)
            continue;
        // An arc touching either end of the previous one is already joined to it, so there is no
        // gap to cross.
        if (c0 == p0 || c0 == p1 || c1 == p0 || c1 == p1)
            continue;
        // The nearer end faces the gap and the walk goes on from the other. Distances of 3 and 60
        // choose the end node and set best to 3, so a later arc at 5 loses. Equal distances point
        // to neither end and are passed over.
        if (d1 < d2 && d1 < best) {
            chosen = c;
            chosenNode = c->getEndNode();
            best = d1;
        } else if (d1 > d2 && d2 < best) {
            chosen = c;
            chosenNode = c->getStartNode();
            best = d2;
        }
    }
    if (chosen == nullptr)
        return false;
    node = chosenNode;
    out = chosen;
    chain.push_back(chosen);
    arcs.erase(chosen);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
