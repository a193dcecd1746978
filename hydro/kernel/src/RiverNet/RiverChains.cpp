/*
 * Gathers the run of arcs that leads from a node through two-spoke nodes and measures it.
 * cacFalseSingleArc() takes the node's first arc, lets getFalseSingleArc() walk on from that arc's
 * far end, and derives the end node, length and weight from the list gathered. Nothing is kept
 * between calls, and since the walk appends, the record's list is cleared first.
 */
#include "RiverChains.h"

#include "../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <unordered_set>

namespace Vel {
namespace HydroKernel {
namespace RiverChains {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

void getFalseSingleArc(TopoArc* arc, TopoNode* node, RiverHierarchy::TopoArcVector& arcs)
{
    arcs.push_back(arc);
    // The chain's own arcs, looked up in constant time: a chain through
    // tens of thousands of pseudo nodes is walked once, not once per arc.
    std::unordered_set<const TopoArc*> walked{arc};
    TopoArc* current = arc;
    while (node->getArcSpokeSize() == 2) {
        TopoArc* other = nullptr;
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != current)
                other = spoke;
        if (other == nullptr || !walked.insert(other).second)
            break;
        node = RiverArcs::farNode(other, node);
        arcs.push_back(other);
        current = other;
    }
}

double chainLength(const RiverHierarchy::TopoArcVector& arcs)
{
    double length = 0.0;
    for (const TopoArc* arc : arcs)
        length += arc->getLineString()->getLength();
    return length;
}

void cacFalseSingleArc(TopoNode* node, FalseSingleArc& record)
{
    TopoArc* first = node->getSpoke(0);
    record.arcs.clear();
    getFalseSingleArc(first, RiverArcs::farNode(first, node), record.arcs);
    record.startNode = node;
    if (record.arcs.size() == 1) {
        record.endNode = RiverArcs::farNode(first, node);
    } else {
        const TopoArc* last = record.arcs.back();
        // The last arc may be drawn in either direction, so the chain ends at whichever of its
        // nodes isn't a pseudo node.
        record.endNode = last->getStartNode()->getArcSpokeSize() == 2 ? last->getEndNode() : last->getStartNode();
    }
    record.length = chainLength(record.arcs);
    record.pseudoNodeCount = record.arcs.size() - 1;
    // Four arcs of total length 100 have 3 pseudo nodes and weigh 300; a single arc weighs 0.
    record.weightedLength = static_cast<double>(record.pseudoNodeCount) * record.length;
}

} // namespace RiverChains
} // namespace HydroKernel
} // namespace Vel
