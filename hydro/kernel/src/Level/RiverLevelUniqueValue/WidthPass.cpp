// The width pass: widths laid along main rivers of result arcs, walked
// upstream from the outlets of the result network.

#include <HydroKernel/Level/RiverLevel.h>
#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The distinct arcs of the node that are in the set, by creation serial.
RiverLevelUniqueValue::TopoArcVector widthPassResultSpokes(const TopoNode* node,
                                                           const RiverLevelUniqueValue::TopoArcSet& results)
{
    RiverLevelUniqueValue::TopoArcVector spokes;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && results.count(spoke) != 0)
            spokes.push_back(spoke);
    // unique() drops only neighbouring duplicates, so the sort has to come first. Ordering by
    // serial also makes later choices independent of the order of the spoke list.
    std::sort(spokes.begin(), spokes.end(), Algorithm::TopoSerialLess());
    spokes.erase(std::unique(spokes.begin(), spokes.end()), spokes.end());
    return spokes;
}

// The angle choice of the river level walk: it reads nothing of the object.
const RiverLevel& widthPassAngleChooser()
{
    static const RiverLevel chooser;
    return chooser;
}

} // namespace

// Lays widths on a main river before its tributaries are started. The result set, the walked set
// and the width maps carry over between runs, so reset() has to come before the input of a new run
// is set.
bool RiverLevelUniqueValue::process2()
{
    if (m_topology == nullptr || m_srsArcs.empty() || m_fromWidths.empty() || m_toWidths.empty() ||
        m_resArcs.empty() || m_fromWidths.size() != m_srsArcs.size() || m_toWidths.size() != m_srsArcs.size())
        return false;
    // Source widths enter the map first and later inserts use emplace, so an arc on both lists
    // keeps its source widths.
    buildArcWidthMap();
    for (TopoArc* arc : m_resArcs)
        if (arc != nullptr)
            m_resArcSet.insert(arc);
    setSrsNodeWidth();

    std::vector<TopoNode*> stack;
    for (TopoArc* arc : m_resArcs) {
        if (arc == nullptr || arc->getEndNode() == nullptr)
            continue;
        // An outlet is an end node that a single result arc touches.
        if (widthPassResultSpokes(arc->getEndNode(), m_resArcSet).size() == 1)
            stack.push_back(arc->getEndNode());
    }
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        // The spokes as they stand now: a walk changes no spoke list.
        const TopoArcVector spokes = node->getArcSpokes();
        for (TopoArc* arc : spokes) {
            if (arc == nullptr || m_resArcSet.count(arc) == 0 || m_walkedArcs.count(arc) != 0)
                continue;
            TopoArcVector mainArcs;
            TopoNodeVector mainNodes;
            mainNodes.push_back(node);
            TopoNodeVector confluenceNodes;
            cacMainRiver(RiverArcs::farNode(arc, node), arc, mainArcs, mainNodes, confluenceNodes, m_walkedArcs,
                         m_resArcSet);
            // Widths are laid before the inner nodes are pushed, so that a tributary can start
            // from the width at the node where it joins.
            insertMapNodeWidth(mainArcs, mainNodes);
            m_walkedArcs.insert(mainArcs.begin(), mainArcs.end());
            // The inner nodes are pushed from the far end, so the one nearest the start is popped
            // first: for nodes 0 to 3 the pushes are 2, then 1. The size test keeps the unsigned
            // start value at 1 or more.
            if (mainNodes.size() > 2)
                for (std::size_t k = mainNodes.size() - 2; k >= 1; --k)
                    stack.push_back(mainNodes[k]);
        }
    }
    return true;
}

void RiverLevelUniqueValue::setNodeWidth(TopoNode* node, double width)
{
    if (node == nullptr)
        return;
    // The narrowest width offered wins: 3, then 2, then 5 leaves 2.
    const auto inserted = m_mapNodeWidth.emplace(node, width);
    if (!inserted.second && width < inserted.first->second)
        inserted.first->second = width;
}

void RiverLevelUniqueValue::setSrsNodeWidth()
{
    const std::size_t count = std::min(m_srsArcs.size(), std::min(m_fromWidths.size(), m_toWidths.size()));
    for (std::size_t i = 0; i < count; ++i) {
        const TopoArc* arc = m_srsArcs[i];
        if (arc == nullptr)
            continue;
        // Where arcs meet, the smaller value stays: a to width of 4 and a from width of 3 on the
        // next arc leave the shared node at 3.
        setNodeWidth(arc->getStartNode(), m_fromWidths[i]);
        setNodeWidth(arc->getEndNode(), m_toWidths[i]);
    }
}

// Follows one river upstream, starting with an arc and its far node. It ends at a node with no
// further result arc or when the next arc is already walked, which also stops it on a loop. A node
// where just two result arcs meet is listed as a confluence node too.
void RiverLevelUniqueValue::cacMainRiver(TopoNode* node, TopoArc* arc, TopoArcVector& mainArcs,
                                         TopoNodeVector& mainNodes, TopoNodeVector& confluenceNodes,
                                         TopoArcSet& walked, TopoArcSet& results)
{
    // Every arc walked joins the walked set and the walk ends at one already
    // in it: a walk takes each arc at most once.
    while (arc != nullptr && node != nullptr) {
        mainNodes.push_back(node);
        mainArcs.push_back(arc);
        walked.insert(arc);
        if (widthPassResultSpokes(node, results).size() <= 1)
            return;
        confluenceNodes.push_back(node);
        const Continuation next = getNextResArc(arc, node, results);
        if (next.first == nullptr || walked.count(next.first) != 0)
            return;
        arc = next.first;
        node = next.second;
    }
}

RiverLevelUniqueValue::Continuation RiverLevelUniqueValue::getNextResArc(TopoArc* arc, TopoNode* node,
                                                                         TopoArcSet& results) const
{
    if (arc == nullptr || node == nullptr)
        return Continuation(arc, node);
    // With two result arcs at the node, the other one is taken at once. With more, the candidates
    // are sorted into identity classes against the current arc, one class is kept and the angle
    // decides inside it. With no other arc the current one is returned, which cacMainRiver() finds
    // already walked and so stops.
    TopoArcVector candidates = widthPassResultSpokes(node, results);
    if (candidates.size() == 2) {
        TopoArc* other = candidates[0] != arc ? candidates[0] : candidates[1];
        return Continuation(other, RiverArcs::farNode(other, node));
    }
    candidates.erase(std::remove(candidates.begin(), candidates.end(), arc), candidates.end());
    if (candidates.empty())
        return Continuation(arc, node);
    std::array<RiverArcs::ArcList, RiverArcs::kIdentityClassCount> classes =
        RiverArcs::sortIdentityClasses(arc, candidates);
    RiverArcs::ArcList* chosenClass = RiverArcs::firstIdentityClass(classes);
    // The result is an index into the chosen class, not into the candidates.
    const std::uint64_t best = widthPassAngleChooser().getBestAngleArc(*chosenClass, arc, node);
    TopoArc* chosen = (*chosenClass)[static_cast<std::size_t>(best)];
    return Continuation(chosen, RiverArcs::farNode(chosen, node));
}

double RiverLevelUniqueValue::cacChordAngle(TopoArc* arc, TopoNode* node, TopoArc* other) const
{
    return RiverArcs::chordAngle(arc, node, other);
}

void RiverLevelUniqueValue::insertMapNodeWidth(TopoArcVector& mainArcs, TopoNodeVector& mainNodes)
{
    if (mainArcs.empty() || mainNodes.size() < 2)
        return;
    auto widthAt = [this](TopoNode* node, double fallback) {
        const auto found = m_mapNodeWidth.find(node);
        return found == m_mapNodeWidth.end() ? fallback : found->second;
    };
    const double b = widthAt(mainNodes.front(), m_minWidth);
    // The upstream width is capped by the downstream one, so b - a cannot be negative when the
    // taper is worked out below.
    const double a = std::min(widthAt(mainNodes.back(), m_minWidth), b);
    // Node i is the downstream node of arc i and node i + 1 its upstream
    // node; lists of unequal length are read as far as both go.
    const std::size_t count = std::min(mainArcs.size(), mainNodes.size() - 1);
    if (b != a) {
        // An arc narrows the river by its share of the total length. With b = 10, a = 4, lengths
        // 1, 2 and 3 and no widths yet on the inner nodes, the arcs get (9, 10), (7, 9) and (4,
        // 7).
        double total = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            total += mainArcs[i]->getLineString()->getLength();
        for (std::size_t i = 0; i < count; ++i) {
            const auto down = m_mapNodeWidth.find(mainNodes[i]);
            if (down == m_mapNodeWidth.end())
                continue;
            const double c = down->second;
            // The last arc takes a directly, so rounding along the way does not shift the upstream
            // width.
            if (i + 1 == count) {
                m_mapArcWidth.emplace(mainArcs[i], std::make_pair(a, c));
                break;
            }
            const double share = total > 0.0 ? mainArcs[i]->getLineString()->getLength() / total : 0.0;
            const double d = std::max(c - share * (b - a), a);
            setNodeWidth(mainNodes[i + 1], d);
            m_mapArcWidth.emplace(mainArcs[i], std::make_pair(d, c));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        setNodeWidth(mainArcs[i]->getEndNode(), b);
        setNodeWidth(mainArcs[i]->getStartNode(), a);
        m_mapArcWidth.emplace(mainArcs[i], std::make_pair(a, b));
    }
}

} // namespace HydroKernel
} // namespace Vel
