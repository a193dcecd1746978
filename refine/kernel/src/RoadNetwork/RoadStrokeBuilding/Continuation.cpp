// The continuation of a stroke at a node: two-spoke nodes, link-mode
// classes, the deflection limit, the best candidate and the mutual test.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "DualGraphImportance.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Decides which arc, if any, carries a stroke on past a node. cacExtendArc gathers the free
// spokes, narrows them by angle or by link-mode class and lets getBestArc choose; cacExtendArc2
// adds the optional mutual test by asking the same question backwards. The methods read
// m_strokedArcs but do not change it, so marking arcs as taken is up to the caller. Angles are
// measured at the node in radians, with pi meaning straight on.
TopoNode* farEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

} // namespace

// The layer's mode applies to arcs without common FIDs, and the general mode to the rest.
unsigned char RoadStrokeBuilding::linkModeOf(const TopoArc* arc) const
{
    if (arc->getCommonFIDs().empty()) {
        const auto found = m_layerLinkModes.find(arc->getLayerID());
        if (found != m_layerLinkModes.end())
            return found->second;
    }
    return m_linkMode;
}

// Without an arc selection the node's own list is returned; with one, the spokes are filtered into
// scratch. The result may refer to scratch, so scratch must live as long as the result is used.
const RoadArcList& RoadStrokeBuilding::nodeSpokes(const TopoNode* node, RoadArcList& scratch) const
{
    if (m_topoArcs.empty())
        return node->getArcSpokes();
    getNodeArcsInSet(node, m_processArcSet, scratch);
    return scratch;
}

// Measured between the vertices beside the node, so bends further along either arc play no part.
double RoadStrokeBuilding::cacAngle2(const TopoArc* arc, const TopoNode* node, const TopoArc* other) const
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), vertexNextToNode(arc, node), vertexNextToNode(other, node),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

bool RoadStrokeBuilding::withinAngle(const TopoArc* arc, const TopoNode* node, const TopoArc* other) const
{
    // A deflection of exactly angleEpsilon passes.
    return std::fabs(cacAngle2(arc, node, other) - GeometryAlgorithm::GeoALG_PI) <= m_angleEpsilon;
}

// On success both outputs are set; on failure both are null.
bool RoadStrokeBuilding::cacExtendArc(TopoArc* arc, TopoNode* node, TopoArc*& nextArc, TopoNode*& nextNode) const
{
    nextArc = nullptr;
    nextNode = nullptr;
    if (arc == nullptr || node == nullptr)
        return false;
    const unsigned char mode = linkModeOf(arc);
    RoadArcList scratch;
    const RoadArcList& spokes = nodeSpokes(node, scratch);

    // Two spokes always continue, whatever the angle, the mode or the
    // mutual test.
    if (spokes.size() == 2) {
        TopoArc* other = spokes[0] == arc ? spokes[1] : spokes[0];
        // The neighbour is already in a stroke, as when a ring closes, so the stroke ends here.
        if (m_strokedArcs.count(other) != 0)
            return false;
        nextArc = other;
        nextNode = farEnd(other, node);
        if (nextNode == nullptr)
            nextArc = nullptr;
        return nextArc != nullptr;
    }

    if (mode == kLinkModeAngle) {
        RoadArcList possible;
        if (!getPossibleArcs(arc, node, possible))
            return false;
        // The list is not empty here, so the index is valid.
        nextArc = possible[getBestArc(possible, arc, node)];
    } else {
        RoadArcList candidates;
        for (TopoArc* spoke : spokes)
            if (spoke != nullptr && spoke != arc && m_strokedArcs.count(spoke) == 0)
                candidates.push_back(spoke);
        if (candidates.empty())
            return false;
        RoadArcList classes[4];
        classifyLinkArcs(candidates, arc, mode, m_maxAttributeID, classes[0], classes[1], classes[2], classes[3]);
        // The first two classes win whatever their angle: a right-angled arc in class 0 beats a
        // straight one in class 2.
        const RoadArcList* chosen = !classes[0].empty() ? &classes[0] : !classes[1].empty() ? &classes[1] : nullptr;
        if (chosen == nullptr) {
            // The two lower classes compete only within the angle limit.
            for (int c = 2; c < 4; ++c)
                if (!classes[c].empty())
                    cacPossibleArcs(arc, node, classes[c]);
            // The angle filter may have emptied class 2, and class 3 then gets its turn.
            chosen = !classes[2].empty() ? &classes[2] : !classes[3].empty() ? &classes[3] : nullptr;
        }
        if (chosen == nullptr)
            return false;
        nextArc = (*chosen)[getBestArc(*chosen, arc, node)];
    }
    if (nextArc != nullptr)
        nextNode = farEnd(nextArc, node);
    if (nextNode == nullptr)
        nextArc = nullptr;
    return nextArc != nullptr;
}

// With the mutual bit set, the chosen arc must choose this one in return. If A picks C but C would
// rather go on to B, the stroke of A ends at the node. The arc must not be in m_strokedArcs yet,
// because the search back skips such arcs and could not return it.
bool RoadStrokeBuilding::cacExtendArc2(TopoArc* arc, TopoNode* node, TopoArc*& nextArc, TopoNode*& nextNode) const
{
    if (!cacExtendArc(arc, node, nextArc, nextNode))
        return false;
    if ((m_strategyMode & kStrategyMutual) == 0)
        return true;
    TopoArc* back = nullptr;
    TopoNode* backNode = nullptr;
    if (cacExtendArc(nextArc, node, back, backNode) && back == arc)
        return true;
    nextArc = nullptr;
    nextNode = nullptr;
    return false;
}

// Lists the free spokes within the angle limit. A null node returns false and leaves the list as
// it was.
bool RoadStrokeBuilding::getPossibleArcs(TopoArc* arc, TopoNode* node, RoadArcList& list) const
{
    if (node == nullptr)
        return false;
    list.clear();
    RoadArcList scratch;
    for (TopoArc* spoke : nodeSpokes(node, scratch))
        if (spoke != nullptr && spoke != arc && m_strokedArcs.count(spoke) == 0 && withinAngle(arc, node, spoke))
            list.push_back(spoke);
    return !list.empty();
}

// Applies the angle limit to a list already chosen and keeps its order; the result may be empty.
void RoadStrokeBuilding::cacPossibleArcs(const TopoArc* arc, const TopoNode* node, RoadArcList& list) const
{
    RoadArcList kept;
    for (TopoArc* candidate : list)
        if (withinAngle(arc, node, candidate))
            kept.push_back(candidate);
    list = kept;
}

// Returns an index into the list. An empty list also gives 0, so callers check for that first. The
// link mode doubles as the mask of criteria, and 0 means that the angle decides.
std::uint64_t RoadStrokeBuilding::getBestArc(const RoadArcList& list, const TopoArc* arc, const TopoNode* node) const
{
    if (list.size() < 2)
        return 0;
    if (m_geoNodeLinkMode == 0)
        return getBestAngleArc(list, arc, node);
    std::uint64_t best = 0;
    // The arc's address is its key in the dual graph. An arc the graph does not know scores 0.
    double most = cacArcImportance(reinterpret_cast<std::uint64_t>(list[0]), m_geoNodeLinkMode);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const double importance = cacArcImportance(reinterpret_cast<std::uint64_t>(list[i]), m_geoNodeLinkMode);
        // A strict comparison, so the earlier arc wins a tie.
        if (importance > most) {
            most = importance;
            best = i;
        }
    }
    return best;
}

// The greatest angle is the straightest: 2.6, 3.0 and 2.9 give index 1. Equal angles keep the
// earlier arc.
std::uint64_t RoadStrokeBuilding::getBestAngleArc(const RoadArcList& list, const TopoArc* arc,
                                                  const TopoNode* node) const
{
    if (list.size() < 2)
        return 0;
    std::uint64_t best = 0;
    double straightest = cacAngle2(arc, node, list[0]);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const double angle = cacAngle2(arc, node, list[i]);
        if (angle > straightest) {
            straightest = angle;
            best = i;
        }
    }
    return best;
}

double RoadStrokeBuilding::cacArcImportance(std::uint64_t key, unsigned char mask) const
{
    return m_dualGraph->cacImportance(key, mask);
}

} // namespace RefineKernel
} // namespace Vel
