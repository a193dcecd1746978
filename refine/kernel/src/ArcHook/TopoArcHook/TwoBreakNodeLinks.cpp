// The two-break-node links of the arc hook (0x8000): break nodes of two
// lines that face each other across a small gap are linked so that one arm
// of each continues straight through the link and the other arms branch
// off it on opposite sides. Corner pairs (arms at right angles to the
// link) are linked first in every sweep, then pairs passing the T-cross
// test of the two nodes.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"
#include "LinkFrame.h"

#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

const double kBreakRebuildRatio = 0.2;

// Whether the two nodes share an arc or an arc of one has the id of an arc
// of the other (one feature on both sides).
bool sameFeatureOrArc(const TopoNode* p, const TopoNode* q)
{
    for (const TopoArc* a : p->getArcSpokes())
        for (const TopoArc* b : q->getArcSpokes())
            if (a == nullptr || b == nullptr || a == b || a->getID() == b->getID())
                return true;
    return false;
}

// The corner test of a break node towards the other node: of its two
// arms, the one nearer a right angle to the direction of the other node is
// the perpendicular arm when within the first limit of it, and the other
// must point straight away from the other node within the second (both
// limits strict).
bool cornerArms(const TopoNode* node, const TopoNode* other, double perpendicularLimit, double pointingLimit,
                TopoArc*& perpendicular)
{
    if (pointingLimit < 0.0 || node == nullptr || node->getArcSpokeSize() != 2)
        return false;
    TopoArc* pointing = nullptr;
    return ArcHookLinks::splitRightAngleStraight(node, other->getPoint(), node->getSpoke(0), node->getSpoke(1),
                                                 perpendicularLimit, pointingLimit, perpendicular, pointing);
}

} // namespace

bool TopoArcHook::cacPossibleTwoBreakNodes(double distance, const ArcHookLinks::BreakNodeIndex& breaks,
                                           TopoNodePairMap& pairs)
{
    if (m_topology == nullptr)
        return false;
    const double squaredDistance = distance * distance;
    const Algorithm::TopoSerialLess bySerial;
    for (TopoNode* p : m_topology->getTopoNodes()) {
        if (p == nullptr || pairs.count(p) != 0 || p->getArcSpokeSize() != 2 || !breaks.hits(p->getPoint()))
            continue;
        Algorithm::AlgorithmVectorT<TopoNode*> found =
            m_topology->searchTopoNodes(ArcHookGeometry::squareAround(p->getPoint(), distance));
        if (found.size() <= 1)
            continue;
        // The search's order follows the node index, which the updates
        // reshape: the first pair a node keeps is the first in creation order.
        std::sort(found.begin(), found.end(), bySerial);
        for (TopoNode* q : found) {
            if (q == p || q->getArcSpokeSize() != 2 || !breaks.hits(q->getPoint()) ||
                ArcHookLinks::squaredDistance(p, q) > squaredDistance || sameFeatureOrArc(p, q))
                continue;
            const TopoNodeSet pair{p, q};
            pairs.emplace(p, pair);
            pairs.emplace(q, pair);
        }
    }
    return !pairs.empty();
}

bool TopoArcHook::processTwoBreakNodes(double distance, TopoNodePairMap& pairs, std::vector<TopoNodeSet>& passed,
                                       unsigned char phase)
{
    if (pairs.empty())
        return false;
    std::unique_ptr<ArcHookLinks::LinkCrossingTest> crossing;
    if ((m_extendStyle & kLinkCrossingTest) != 0)
        crossing.reset(new ArcHookLinks::LinkCrossingTest(m_topology));
    const double squaredDistance = distance * distance;
    for (const ArcHookLinks::LinkGroup& group : ArcHookLinks::buildLinkGroups(pairs)) {
        if (group.size() != 2)
            continue;
        TopoNode* p = group[0];
        TopoNode* q = group[1];
        if (!ArcHookLinks::passesFarNodeTestDangleNode(p, q, squaredDistance))
            continue;
        if (crossing && !crossing->passes(p, q))
            continue;
        if (phase == 0) {
            Algorithm::AlgorithmVectorT<TopoArc*> pArcs(p->getArcSpokes());
            Algorithm::AlgorithmVectorT<TopoArc*> qArcs(q->getArcSpokes());
            TopoArc* through1 = nullptr;
            TopoArc* through2 = nullptr;
            TopoArc* side1 = nullptr;
            TopoArc* side2 = nullptr;
            if (!cacTCrossArcs(p, pArcs, q, qArcs, m_angleEpsilon, through1, through2, side1, side2))
                continue;
        } else {
            if (m_tCrossAngleEpsilon < 0.0)
                continue;
            TopoArc* pArm = nullptr;
            TopoArc* qArm = nullptr;
            if (!cornerArms(p, q, m_tCrossAngleEpsilon, m_tCrossAngleEpsilon, pArm) ||
                !cornerArms(q, p, m_tCrossAngleEpsilon, m_tCrossAngleEpsilon, qArm))
                continue;
            if (pArm == qArm || ArcHookGeometry::isClosed(pArm) || ArcHookGeometry::isClosed(qArm) ||
                !isSidesofCommonArc(p, pArm, q, qArm))
                continue;
        }
        passed.push_back(TopoNodeSet{p, q});
    }
    return true;
}

void TopoArcHook::dealTwoBreakNodeLink(double distance)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    // The split may change the topology even when it finds no break node:
    // the index goes first.
    if (m_simplifyEpsilon != 0.0)
        dropEntityIndex();
    Algorithm::AlgorithmVectorT<TopoNode*> breakNodes;
    if (!CartoKernel::SkeletonLineRepairAngle::splitArc(m_topology, m_simplifyEpsilon, m_breakAngleEpsilon,
                                                         breakNodes))
        return;
    // The pass ends joining pseudo nodes, whatever the sweeps did.
    dropEntityIndex();
    const ArcHookLinks::BreakNodeIndex breaks(breakNodes);
    // The ends of every link of the call: a pair both of whose nodes were
    // linked before is not linked again.
    ArcHookLinks::BreakNodeIndex used;

    TopoNodePairMap pairs;
    std::vector<TopoNodeSet> passed;
    // One phase: the pairs that pass, linked in one insertion; the number
    // of links made.
    auto runPhase = [&](unsigned char phase, bool& found) -> std::size_t {
        pairs.clear();
        passed.clear();
        found = cacPossibleTwoBreakNodes(distance, breaks, pairs);
        if (!found)
            return 0;
        processTwoBreakNodes(distance, pairs, passed, phase);
        ArcHookLinks::LinkArcs links;
        for (const TopoNodeSet& pair : passed) {
            TopoNode* p = *pair.begin();
            TopoNode* q = *pair.rbegin();
            if (used.hits(p->getPoint()) && used.hits(q->getPoint()))
                continue;
            used.insert(p->getPoint());
            used.insert(q->getPoint());
            const TopoArc* templateArc = p->getArcSpokeSize() == 1 ? p->getSpoke(0) : q->getSpoke(0);
            links.add(ArcHookLinks::makeLinkArc(templateArc, p, q));
        }
        const std::size_t made = links.size();
        if (made != 0) {
            Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(links.arcs(), false, kBreakRebuildRatio);
            links.handedOver();
            m_topology->updateArcPostProcess(info);
        }
        return made;
    };

    // Every sweep that goes on linked a pair with a node never linked
    // before, and the break points are finite: the node count bounds the
    // sweeps on any input.
    const std::size_t sweepLimit = m_topology->getTopoNodesSize() + 1;
    for (std::size_t sweep = 0; sweep < sweepLimit; ++sweep) {
        bool found = false;
        runPhase(1, found);
        if (!found)
            break;
        if (runPhase(0, found) == 0)
            break;
    }
    m_topology->dealPsudoNode();
}

} // namespace RefineKernel
} // namespace Vel
