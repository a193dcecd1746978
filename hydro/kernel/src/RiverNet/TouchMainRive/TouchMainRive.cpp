/*
 * Peels a river network from its loose ends inward and collects the finished rivers as detached
 * arc copies, one name ID per river. Each pass of process() gathers the chains that start at
 * one-spoke nodes, grouped by the far node where they stop, and the number of chains there decides
 * which are finished and which wait. Finished arcs are copied, renamed and deleted from the input
 * topology, so the next pass sees a smaller net. What the passes leave is copied by connected
 * component. The copies wait in m_resultArcs and enter m_resultTopology together at the end.
 */
#include <HydroKernel/RiverNet/TouchMainRive.h>

#include "../../Common/RiverArcs.h"
#include "../RiverChains.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

TouchMainRive::TouchMainRive()
    : m_topology(nullptr), m_resultTopology(Topology::createTopology()), m_lengthEpsilon(0.0), m_angleEpsilon(0.0),
      m_passes(0)
{
}

// m_topology is not destroyed here, so its owner has to free it. m_resultArcs holds just the
// copies not yet handed to the result topology.
TouchMainRive::~TouchMainRive()
{
    for (TopoArc*& arc : m_resultArcs)
        TopoArc::destroyArc(arc);
    Topology::destroyTopology(m_resultTopology);
}

TouchMainRive* TouchMainRive::create()
{
    return new TouchMainRive();
}

// The new object has the constructor's defaults; the topology, the epsilons and the results are
// not carried over.
TouchMainRive* TouchMainRive::clone() const
{
    return new TouchMainRive();
}

// Needs an object made with new, as create() and clone() do, and no use of it afterwards.
void TouchMainRive::dispose()
{
    delete this;
}

void TouchMainRive::getFalseSingleArc(TopoArc* arc, TopoNode* node, TopoArcVector& arcs) const
{
    RiverChains::getFalseSingleArc(arc, node, arcs);
}

double TouchMainRive::getLength(const TopoArcVector& arcs) const
{
    return RiverChains::chainLength(arcs);
}

double TouchMainRive::cacAngle(TopoNode* node, TopoArc* a, TopoArc* b) const
{
    return RiverArcs::chordAngle(a, node, b);
}

// Fills the record for the chain that begins at the dangling node. At least one arc must be
// gathered, since back() and size() - 1 below rely on it.
void TouchMainRive::cacFalseSingleArc(TopoNode* node, TopoArc* arc, SingleArcStr& record) const
{
    record.arcs.clear();
    TopoNode* far = RiverArcs::farNode(arc, node);
    getFalseSingleArc(arc, far, record.arcs);
    record.startNode = node;
    if (record.arcs.size() == 1) {
        record.endNode = far;
    } else {
        // Nodes inside a chain have two spokes, so if the last arc starts at such a node, the
        // chain stops at its other end.
        const TopoArc* last = record.arcs.back();
        record.endNode = last->getStartNode()->getArcSpokeSize() == 2 ? last->getEndNode() : last->getStartNode();
    }
    record.length = getLength(record.arcs);
    // Three arcs of total length 40 have 2 inner nodes and weigh 80; a single arc weighs 0
    // whatever its length.
    record.pseudoNodeCount = record.arcs.size() - 1;
    record.weightedLength = static_cast<double>(record.pseudoNodeCount) * record.length;
}

void TouchMainRive::category(FarNodeChains& chains)
{
    for (TopoNode* node : m_topology->getTopoNodes()) {
        // A lone line with two loose ends is met from both of them and gives two records under
        // different far nodes; finish() then takes just one.
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        SingleArcStr record;
        cacFalseSingleArc(node, node->getSpoke(0), record);
        chains[record.endNode].push_back(std::move(record));
    }
}

void TouchMainRive::finish(const SingleArcStr& chain, TopoArcVector& deletions, RiverGroups& groups)
{
    // One arc already taken in this pass rules out the whole chain, and this is tested before
    // anything is copied, so no half river is left in the groups.
    for (TopoArc* arc : chain.arcs)
        if (m_listed.count(arc) != 0)
            return;
    TopoArcVector group;
    for (TopoArc* arc : chain.arcs) {
        if (!m_listed.insert(arc).second)
            continue; // a chain that runs into itself lists an arc once
        deletions.push_back(arc);
        TopoArc* copy = arc->clone();
        // The copy goes to another topology, so it must not keep pointers to the nodes and
        // polygons of this one.
        copy->setStartNode(nullptr);
        copy->setEndNode(nullptr);
        copy->setLeftPolygon(nullptr);
        copy->setRightPolygon(nullptr);
        group.push_back(copy);
    }
    groups.push_back(group);
}

void TouchMainRive::chooseMainRiver(SingleArcList& chains, TopoArcVector& deletions, RiverGroups& groups)
{
    if (chains.empty())
        return;
    const TopoNode* far = chains.front().endNode;
    const std::size_t spokes = far->getArcSpokeSize();
    switch (chains.size()) {
    // With one spoke at the far node the chain is a whole river by itself. With three,
    // isDealBranchRiver() decides; otherwise the chain waits for a later pass.
    case 1:
        if (spokes == 1 || (spokes == 3 && isDealBranchRiver(chains)))
            finish(chains.front(), deletions, groups);
        return;
    case 2:
        finish(chains[chooseTwoSingle(chains)], deletions, groups);
        return;
    case 3: {
        const std::size_t x = chooseThreeSingle(chains);
        // At a node of exactly three spokes just chain x is finished, and the other two can join
        // into one chain in the next pass. With more spokes it is the reverse: x stays and the
        // other two are finished.
        for (std::size_t i = 0; i < 3; ++i)
            if ((spokes == 3) == (i == x))
                finish(chains[i], deletions, groups);
        return;
    }
    default: {
        const std::size_t kept = chooseMoreSingle(chains);
        for (std::size_t i = 0; i < chains.size(); ++i)
            if (i != kept)
                finish(chains[i], deletions, groups);
        return;
    }
    }
}

void TouchMainRive::updateAddArcsForNewTopogy(RiverGroups& groups)
{
    for (TopoArcVector& group : groups) {
        std::vector<std::pair<int, double> > sums;
        for (const TopoArc* arc : group) {
            std::size_t k = 0;
            while (k < sums.size() && sums[k].first != arc->getNameID())
                ++k;
            if (k == sums.size())
                sums.push_back(std::make_pair(arc->getNameID(), 0.0));
            sums[k].second += arc->getLineString()->getLength();
        }
        // The name ID with the greatest summed length wins: 30 for name 4 against 20 + 15 for name
        // 7 gives 7. On a tie the name met first stays, as the comparison is strict.
        std::size_t best = 0;
        for (std::size_t k = 1; k < sums.size(); ++k)
            if (sums[k].second > sums[best].second)
                best = k;
        for (TopoArc* arc : group) {
            arc->setNameID(sums[best].first);
            m_resultArcs.push_back(arc);
        }
        // The arcs now belong to m_resultArcs, so the group must not keep a second list of them.
        group.clear();
    }
}

void TouchMainRive::remainderGroups(RiverGroups& groups) const
{
    // Arcs are marked when pushed, not when popped, so an arc reached from both of its ends is
    // still copied once.
    std::unordered_set<const TopoArc*> seen;
    for (TopoArc* seed : m_topology->getTopoArcs()) {
        if (seed == nullptr || !seen.insert(seed).second)
            continue;
        TopoArcVector group;
        std::vector<TopoArc*> stack(1, seed);
        while (!stack.empty()) {
            TopoArc* arc = stack.back();
            stack.pop_back();
            TopoArc* copy = arc->clone();
            copy->setStartNode(nullptr);
            copy->setEndNode(nullptr);
            copy->setLeftPolygon(nullptr);
            copy->setRightPolygon(nullptr);
            group.push_back(copy);
            for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                if (end != nullptr)
                    for (TopoArc* spoke : end->getArcSpokes())
                        if (seen.insert(spoke).second)
                            stack.push_back(spoke);
        }
        groups.push_back(group);
    }
}

void TouchMainRive::addResultArcs()
{
    if (!m_resultArcs.empty())
        m_resultTopology->updateAddArc(m_resultArcs, true, 0.2);
    // Once emptied, the list gives the destructor nothing to destroy among the arcs just handed
    // over.
    m_resultArcs.clear();
}

void TouchMainRive::process()
{
    m_passes = 0;
    if (m_topology == nullptr)
        return;
    for (;;) {
        FarNodeChains chains;
        category(chains);
        if (chains.empty())
            break;
        ++m_passes;
        TopoArcVector deletions;
        RiverGroups groups;
        m_listed.clear();
        for (auto& entry : chains)
            chooseMainRiver(entry.second, deletions, groups);
        // The set holds plain pointers, so it is emptied before the arcs behind them are deleted.
        m_listed.clear();
        updateAddArcsForNewTopogy(groups);
        if (deletions.empty())
            break; // a pass that finishes nothing would repeat forever
        // Each pass that gets here removes at least one arc, which is why the loop ends.
        m_topology->updateDeleteArc(deletions, false);
        if (m_topology->getTopoArcsSize() == 0)
            break;
    }
    // Arcs left (a ring, or a pass without progress): each connected
    // remainder joins the result as a river of its own, so that the rivers
    // finished so far are not lost.
    if (m_topology->getTopoArcsSize() != 0) {
        // The remainder is only copied: its original arcs stay in m_topology, unlike those of the
        // finished rivers.
        RiverGroups rest;
        remainderGroups(rest);
        updateAddArcsForNewTopogy(rest);
    }
    addResultArcs();
}

} // namespace HydroKernel
} // namespace Vel
